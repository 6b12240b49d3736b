// Printing into PDF files: the move list in columns and pages with the final
// position, the board page, copies, and no printer.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QRegularExpression>

#include "app/printing.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

// The pages of a PDF file written by Qt.
int pdf_pages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(f.readAll());
  return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Printing goes to path with copies; the dialogs are answered.
struct PdfPrinting {
  QString path;
  int copies = 1;
  int dialogs = 0;
  QString doc_name;
  PdfPrinting(const QString& p, int n = 1, bool installed = true) : path(p), copies(n) {
    printers_installed_hook = [installed] { return installed; };
    print_dialog_hook = [this](QPrinter& printer) {
      ++dialogs;
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      printer.setCopyCount(copies);
      doc_name = printer.docName();
      return true;
    };
  }
  ~PdfPrinting() {
    printers_installed_hook = nullptr;
    print_dialog_hook = nullptr;
  }
};

QStringList long_game(int lines) {
  QStringList out;
  for (int i = 1; i <= lines; ++i) out << QStringLiteral("%1 - 32-28  19-23 ").arg(i, 3);
  return out;
}

}  // namespace

class TestPrinting : public QObject {
  Q_OBJECT

 private slots:
  // Columns fill to the bottom margin, the second starts at mid-page at the
  // same top, the third on a new page; the board follows the list or moves
  // to the next column when it does not fit under it.
  void move_list_layout() {
    PageGeometry page;
    page.mm_x = page.mm_y = 10;  // 10 dots a millimetre
    page.width = 2100;
    page.height = 2970;
    const int top = 300, lh = 50;
    // (2970 - 200 - 300) / 50: 49 lines a column.
    MoveListLayout l = layout_move_list(page, top, lh, 120);
    QCOMPARE(l.lines[0].x, 100);
    QCOMPARE(l.lines[0].y, top);
    QCOMPARE(l.lines[48].column, 0);
    QCOMPARE(l.lines[48].y, top + 48 * lh);
    QCOMPARE(l.lines[49].column, 1);
    QCOMPARE(l.lines[49].x, 1050);
    QCOMPARE(l.lines[49].y, top);
    QCOMPARE(l.lines[49].page, 0);
    QCOMPARE(l.lines[98].page, 1);
    QCOMPARE(l.lines[98].column, 0);
    QCOMPARE(l.lines[98].x, 100);
    QCOMPARE(l.board.page, 1);  // 22 lines on page 2 leave room for the board
    QCOMPARE(l.board.y, top + 22 * lh);
    QCOMPARE(l.pages, 2);
    // 45 lines: the 400-dot board does not fit under them, it tops column 2.
    l = layout_move_list(page, top, lh, 45);
    QCOMPARE(l.board.column, 1);
    QCOMPARE(l.board.page, 0);
    QCOMPARE(l.board.y, top);
    // 90 lines end in column 2 without room: the board goes to a new page.
    l = layout_move_list(page, top, lh, 90);
    QCOMPARE(l.board.page, 1);
    QCOMPARE(l.board.column, 0);
    QCOMPARE(l.board.x, 100);
    // No lines: the board right under the header.
    l = layout_move_list(page, top, lh, 0);
    QCOMPARE(l.board.y, top);
    QCOMPARE(l.board.page, 0);
  }

  // A long game's list on A4: two columns on page 1, the rest and the
  // board on page 2; two copies make four pages.
  void move_list_to_pdf() {
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("coups.pdf"));
    {
      PdfPrinting printing(path);
      w.form->Lbx_ListeCoups->clear();
      w.form->Lbx_ListeCoups->addItems(long_game(150));
      w.form->Listedescoups2->trigger();
      QCOMPARE(printing.dialogs, 1);
    }
    QCOMPARE(pdf_pages(path), 2);
    QVERIFY(w.messages.empty());
    {
      PdfPrinting printing(path, 2);
      w.form->Listedescoups2->trigger();
    }
    QCOMPARE(pdf_pages(path), 4);
  }

  void board_to_pdf() {
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("damier.pdf"));
    {
      PdfPrinting printing(path, 3);
      w.form->Ledamier1->trigger();
    }
    QCOMPARE(pdf_pages(path), 3);
  }

  // No printer: no message, the dialog comes set to print into a PDF file;
  // a cancelled dialog prints nothing.
  void no_printer_and_cancel() {
    Window w;
    const QString path = w.dir.filePath(QStringLiteral("rien.pdf"));
    printers_installed_hook = [] { return false; };
    int dialogs = 0, to_pdf = 0;
    print_dialog_hook = [&](QPrinter& printer) {
      ++dialogs;
      if (printer.outputFormat() == QPrinter::PdfFormat) ++to_pdf;
      return false;
    };
    w.form->Ledamier1->trigger();
    w.form->Listedescoups2->trigger();
    printers_installed_hook = nullptr;
    print_dialog_hook = nullptr;
    QVERIFY(w.messages.empty());
    QCOMPARE(dialogs, 2);
    QCOMPARE(to_pdf, 2);
    QVERIFY(!QFile::exists(path));

    // Accepted, the dialog's file is written.
    {
      PdfPrinting printing(path, 1, false);
      w.form->Ledamier1->trigger();
    }
    QCOMPARE(pdf_pages(path), 1);
    QVERIFY(w.messages.empty());
  }
};

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
