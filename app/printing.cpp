/*
 * A print job starts in begin_job, which shows the dialog, names the job and opens the painter;
 * only then is the page measured, since the dialog can change the paper. The same painter then
 * serves every page and every copy, with newPage between them. For the move list, layout_move_list
 * first works out all positions as plain numbers and PrintMoveList walks through them in order,
 * opening pages as they come. PrintBoard needs one page per copy and no layout.
 */
#include "app/printing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "app/altaier.h"
#include "app/board_painter.h"
#include "app/form1.h"
#include "support/language.h"

std::function<bool()> printers_installed_hook;
std::function<bool(QPrinter&)> print_dialog_hook;

namespace {

constexpr double kMargin = 10;        // mm, left and top
constexpr double kBottomMargin = 20;  // mm

QString tr_text(const char* text) {
  return QString::fromStdString(altai::TranslateString(text));
}

// y is the top of the text here, whereas drawText expects the baseline; the ascent makes up the
// difference.
void draw_text_at(QPainter& p, int x, int y, const QString& text) {
  p.drawText(x, y + p.fontMetrics().ascent(), text);
}

void set_font(QPainter& p, const char* family, int points) {
  QFont f(QString::fromLatin1(family));
  f.setPointSize(points);
  p.setFont(f);
}

void begin_page(QPainter& p) {
  p.setPen(Qt::black);
  p.setBackground(Qt::white);
  p.setBackgroundMode(Qt::TransparentMode);
}

// The print dialog, then the job named and its painter begun: the number of
// copies, 0 when nothing is printed. repaint: the window's events run once
// the dialog has closed.
int begin_job(TForm1& form, QPrinter& printer, QPainter& p, const QString& title,
              const QString& subtitle, bool repaint) {
  // Coordinates then start at the paper's edge, not at the printable area, so the margins are real
  // distances from the edge.
  printer.setFullPage(true);
  const int copies = PreparePrinter(form, printer);
  if (repaint) QCoreApplication::processEvents();
  if (copies == 0) return 0;
  printer.setDocName(title + QStringLiteral(" - ") + subtitle);
  // The document name and the dialog's settings must be in place before this, as the job starts
  // here. A failed start returns 0, which callers treat like a cancelled dialog.
  if (!p.begin(&printer)) return 0;
  begin_page(p);
  return copies;
}

}  // namespace

PageGeometry page_geometry(const QPrinter& printer) {
  PageGeometry g;
  g.width = printer.width();
  g.height = printer.height();
  // With 4960 dots over 210 mm this gives about 23.6 dots per mm, so a 10 mm margin becomes 236
  // dots. Across and down are kept apart because their resolutions may differ.
  g.mm_x = static_cast<double>(g.width) / printer.widthMM();
  g.mm_y = static_cast<double>(g.height) / printer.heightMM();
  return g;
}

MoveListLayout layout_move_list(const PageGeometry& page, int content_top, int line_height,
                                int lines) {
  MoveListLayout out;
  const int bottom = page.dy(kBottomMargin);
  PlacedItem at{0, 0, page.dx(kMargin), content_top};
  auto next_column = [&] {
    if (at.column == 0) {
      at.column = 1;
      at.x = page.width / 2;
    } else {
      ++at.page;
      at.column = 0;
      at.x = page.dx(kMargin);
    }
    at.y = content_top;
  };
  for (int i = 0; i < lines; ++i) {
    if (at.y + bottom + line_height > page.height) next_column();
    out.lines.push_back(at);
    at.y += line_height;
  }
  // The board of 4 mm squares and its caption.
  if (at.y + bottom + 10 * page.dy(4) + line_height > page.height) next_column();
  // The board is never split: in the example above it needs 400 dots plus a 40-dot gap over it, so
  // it stays in this column only while y is at most 2330.
  out.board = at;
  // The board is placed last, so its page is the last one.
  out.pages = at.page + 1;
  return out;
}

int PreparePrinter(TForm1& form, QPrinter& printer) {
  const bool installed = printers_installed_hook ? printers_installed_hook()
                                                 : !QPrinterInfo::availablePrinters().isEmpty();
  if (!installed) {
    // Without a printer the dialog offers printing into a PDF file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Only a first proposal: the dialog gets the same printer object and can change it.
    printer.setOutputFileName(QDir::home().filePath(QStringLiteral("ALTAI.pdf")));
  }
  printer.setPageOrientation(QPageLayout::Portrait);
  bool accepted = false;
  if (print_dialog_hook) {
    accepted = print_dialog_hook(printer);
  } else {
    QPrintDialog dialog(&printer, &form);
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (!accepted) return 0;
  // The copies are printed one after the other by the program.
  const int copies = printer.copyCount();
  // Left at 3, the printer could repeat each of the three copies the callers already print, giving
  // nine.
  printer.setCopyCount(1);
  // An accepted dialog must not return 0, which means "nothing to print", so an odd count becomes
  // one copy.
  return copies > 0 ? copies : 1;
}

int PrintPageHeader(QPainter& painter, const PageGeometry& page, const QString& title,
                    const QString& subtitle) {
  const int left = page.dx(kMargin), top = page.dy(kMargin);
  const QFont saved = painter.font();
  set_font(painter, "Arial", 12);
  // The title's height and width are measured while its font is still set; the subtitle is placed
  // from them after the font has changed.
  const int th = painter.fontMetrics().height();
  const int tw = painter.fontMetrics().horizontalAdvance(title);
  draw_text_at(painter, left, top, title);
  const int rule = top + th + page.dy(2);
  painter.setPen(QPen(Qt::black, page.dy(0.5)));
  // The length leaves out 20 mm, so the rule ends 10 mm from the right edge, matching the left
  // margin.
  painter.drawLine(left, rule, left + page.width - page.dx(20), rule);
  set_font(painter, "Arial", 10);
  const int sh = painter.fontMetrics().height();
  painter.setPen(Qt::black);
  // Subtracting the smaller font's height from the title's bottom puts both texts on the same
  // bottom line.
  draw_text_at(painter, left + tw + page.dx(5), top + th - sh, subtitle);
  // PrintMoveList can call this in the middle of its list, and the lines after it must keep the
  // font their height was measured with.
  painter.setFont(saved);
  return rule + page.dy(5);
}

// v is the thickness of the upright lines and hz that of the level ones; the callers derive them
// from the across and down scales, so both look alike on paper.
void DrawPrintFrame(QPainter& painter, int x, int y, int w, int h, int v, int hz) {
  painter.setPen(QPen(Qt::black, hz));
  painter.drawLine(x - v, y - hz + 1, x + w, y - hz + 1);
  painter.drawLine(x - v, y + h, x + w, y + h);
  painter.setPen(QPen(Qt::black, v));
  painter.drawLine(x - v + 1, y - hz, x - v + 1, y + h);
  painter.drawLine(x + w, y - hz, x + w, y + h);
}

void PrintMoveList(TForm1& form, const QString& title, const QString& subtitle,
                   const QStringList& lines) {
  QPrinter printer(QPrinter::HighResolution);
  QPainter p;
  const int copies = begin_job(form, printer, p, title, subtitle, false);
  if (copies == 0) return;
  const PageGeometry page = page_geometry(printer);
  ALTAIER& g = form.game();
  // Done only once the job has started, so cancelling the dialog leaves the displayed position
  // alone. The board drawn below is read from sav_terrain after this call.
  g.go_end(true);

  set_font(p, "Courier New", 10);
  const int line_height = p.fontMetrics().height();
  for (int copy = 0; copy < copies; ++copy) {
    // Starting the painter already gives the first page; a newPage there would put a blank sheet
    // in front.
    if (copy > 0) printer.newPage();
    const int top = PrintPageHeader(p, page, title, subtitle);
    // Page numbers in the layout start at 0 for each copy, as does current_page.
    const MoveListLayout layout = layout_move_list(page, top, line_height, lines.size());
    int current_page = 0, current_column = 0;
    // Brings the printer to an item's page and column before it is drawn. It can only go forward,
    // which suffices because the layout never goes back to an earlier page.
    auto reach = [&](const PlacedItem& at) {
      while (current_page < at.page) {
        printer.newPage();
        ++current_page;
        // Without this, a new page's left column would count as a change from the right one and
        // the header would be drawn twice.
        current_column = 0;
        PrintPageHeader(p, page, title, subtitle);
      }
      if (at.column != current_column) {
        current_column = at.column;
        PrintPageHeader(p, page, title, subtitle);  // again, at the same place
      }
    };
    set_font(p, "Courier New", 10);
    for (int i = 0; i < lines.size(); ++i) {
      const PlacedItem& at = layout.lines[static_cast<size_t>(i)];
      reach(at);
      p.setPen(Qt::black);
      draw_text_at(p, at.x, at.y, lines[i]);
    }
    const PlacedItem& b = layout.board;
    // The board may have been moved to a column or page that holds no lines, so it needs the same
    // step as they do.
    reach(b);
    const int sx = page.dx(4), sy = page.dy(4);
    // b.y is the top of the gap, so the board, its frame and its caption all start from one line
    // lower.
    DrawBoard(p, g.board_flipped != 0, sx, sy, b.x, b.y + line_height, g.sav_terrain);
    DrawPrintFrame(p, b.x, b.y + line_height, 10 * sx, 10 * sy, page.dx(0.2), page.dy(0.2));
    const QFont list_font = p.font();
    set_font(p, "Arial", 8);
    p.setPen(Qt::black);
    draw_text_at(p, b.x, b.y + line_height + 10 * sy, tr_text("Position finale"));
    p.setFont(list_font);
  }
  p.end();
}

void PrintBoard(TForm1& form, const QString& title, const QString& subtitle) {
  QPrinter printer(QPrinter::HighResolution);
  QPainter p;
  const int copies = begin_job(form, printer, p, title, subtitle, true);
  if (copies == 0) return;
  const PageGeometry page = page_geometry(printer);
  ALTAIER& g = form.game();
  const int sx = page.dx(15), sy = page.dy(15);
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0) printer.newPage();
    const int y = PrintPageHeader(p, page, title, subtitle);
    // Centred across: at 10 dots per mm on a page 2100 wide, the ten 15 mm squares take 1500 and
    // left is 300.
    const int top = y + page.dy(20), left = (page.width - 10 * sx) / 2;
    DrawBoard(p, g.board_flipped != 0, sx, sy, left, top, g.sav_terrain);
    DrawPrintFrame(p, left, top, 10 * sx, 10 * sy, page.dx(0.5), page.dy(0.5));
  }
  p.end();
}

void TForm1::Listedescoups2Click() {
  QStringList lines;
  // The texts are copied out before PrintMoveList calls go_end, so what is printed is the list as
  // it stood at the click.
  for (int i = 0; i < Lbx_ListeCoups->count(); ++i) lines << Lbx_ListeCoups->item(i)->text();
  PrintMoveList(*this, QStringLiteral("ALTAI"), tr_text("Liste des coups joués"), lines);
}

// Unlike the move list, this does not go to the end of the game: the position now displayed is
// printed, turned round if the board is.
void TForm1::Ledamier1Click() {
  PrintBoard(*this, QStringLiteral("ALTAI"), tr_text("Damier"));
}
