// The clipboard items of PopupPP: the lists as text, the screen board and
// the small drawn board as pictures.
#include <QAction>
#include <QClipboard>
#include <QListWidget>
#include <QToolButton>

#include "app/clipboard_export.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

void trigger(Window& w, const char* name) {
  auto* action = w.form->findChild<QAction*>(QString::fromLatin1(name));
  QVERIFY(action);
  action->trigger();
  w.settle();
}

// How light a pixel is, 0..255.
int lightness(const QImage& image, QPoint at) { return qGray(image.pixel(at)); }

}  // namespace

class TestClipboardExport : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // The move list after two moves, each line ended by CR LF; the evaluation
  // list as it stands, empty when it is empty.
  void lists_as_text() {
    Window w;
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));  // the engine has replied
    w.play(37, 32);
    QVERIFY(w.wait_person_turn(kWhite));
    const std::vector<std::string> lines = w.move_list();
    QCOMPARE(lines.size(), size_t{2});
    trigger(w, "Listedescoups1");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromStdString(lines[0] + "\r\n" + lines[1] + "\r\n"));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("  1 - 32-28")));

    w.form->Lbx_Eval->clear();
    w.form->Lbx_Eval->addItems({QStringLiteral("Prof 1  +0.00"), QStringLiteral("Prof 2  -1.00")});
    trigger(w, "Evaluation1");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Prof 1  +0.00\r\nProf 2  -1.00\r\n"));
    w.form->Lbx_Eval->clear();
    trigger(w, "Evaluation1");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
  }

  // A text longer than 3999 characters is cut there.
  void long_text_is_cut() {
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
      lines << QStringLiteral("%1 - 32-28  19-23 ").arg(i, 3);
    const QString all = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QVERIFY(all.size() > kClipboardTextLimit);
    const QString cut = clipboard_text(lines);
    QCOMPARE(cut.size(), kClipboardTextLimit);
    QCOMPARE(cut, all.left(kClipboardTextLimit));
    QCOMPARE(clipboard_text({QStringLiteral("abc")}), QStringLiteral("abc\r\n"));

    Window w;
    w.form->Lbx_ListeCoups->clear();
    w.form->Lbx_ListeCoups->addItems(lines);
    trigger(w, "Listedescoups1");
    QCOMPARE(QGuiApplication::clipboard()->text(), all.left(kClipboardTextLimit));
  }

  // "Damier": the screen's board area, 722 x 702, pixel for pixel, without
  // the last move's frames; flipped, White's men are at the top.
  void screen_board() {
    Window w;
    ALTAIER& g = w.game();
    g.montrer_coup = 1;
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    QVERIFY(g.last_move_from >= 0);  // the engine's reply is framed
    trigger(w, "Damier1");
    QCOMPARE(g.last_move_from, -1);
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(722, 702));
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
             w.form->board->canvas().convertToFormat(QImage::Format_RGB32));
    // The frame line at the left and the centre of square 1's man (black).
    QVERIFY(lightness(copied, QPoint(0, 300)) < 40);
    const QPoint square1 = g.square_origin(0) + QPoint(36, 35) - QPoint(9, 39);
    QVERIFY(lightness(copied, square1) < 100);

    w.form->SpeedButton8->click();
    trigger(w, "Damier1");
    const QImage flipped = QGuiApplication::clipboard()->image();
    QCOMPARE(flipped.size(), QSize(722, 702));
    // Square 50's white man is drawn where square 1 was.
    QVERIFY(lightness(flipped, square1) > 160);
  }

  // "Damier (Petit)": the game's position drawn at 20 pixels a square in its
  // frame, not the screen; flipped, upside down.
  void small_board() {
    Window w;
    ALTAIER& g = w.game();
    trigger(w, "DamierPetit1");
    QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(copied.size(), QSize(204, 204));
    QCOMPARE(copied, small_board_picture(g.terrain, false));
    QVERIFY(lightness(copied, QPoint(0, 100)) < 40);     // frame
    QVERIFY(lightness(copied, QPoint(12, 12)) > 240);    // light cell, top left
    QVERIFY(lightness(copied, QPoint(32, 11)) < 40);     // square 1: black man
    QVERIFY(lightness(copied, QPoint(190, 191)) > 240);  // square 50: white man's face
    QVERIFY(lightness(copied, QPoint(32, 191)) > 240);   // square 46: white man

    w.form->SpeedButton8->click();
    trigger(w, "DamierPetit1");
    copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    QVERIFY(lightness(copied, QPoint(32, 11)) > 240);  // square 50's white man on top
    QVERIFY(lightness(copied, QPoint(12, 191)) < 40);  // square 5's black man at the bottom left
  }
};

QTEST_MAIN(TestClipboardExport)
#include "tst_clipboard_export.moc"
