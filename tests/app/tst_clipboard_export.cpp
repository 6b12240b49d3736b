// The clipboard items of PopupPP: the lists as text, the screen board and
// the small drawn board as pictures. The board's keys: the game copied as
// PDN and the position as FEN, a pasted position or game.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cstring>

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

// A key pressed with the board focused.
void board_key(Window& w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  w.form->board->setFocus();
  QTest::keyClick(w.form->board, key, modifiers);
  w.settle();
}

// text put on the clipboard and pasted on the board.
void paste(Window& w, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  board_key(w, Qt::Key_V, Qt::ControlModifier);
}

Board board_of(const std::string& position_text) {
  Board b;
  read_position_text(position_text, b);
  return b;
}

bool same_record(const GameRecord& a, const GameRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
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

  // Ctrl+C copies the game as PDN, its set-up position as a FEN tag; after
  // a new game, Ctrl+V brings the same game back, as from a PDN file.
  void game_round_trip() {
    Window w;
    ALTAIER& g = w.game();
    std::string start(kInitialPositionText);
    start[0] = 'e';  // no black man on 1
    w.position(start.c_str(), kWhite);
    int side = kWhite;
    for (const auto& [from, to] : {std::pair{32, 28}, {19, 23}, {28, 19}, {14, 23}, {37, 32}}) {
      QVERIFY(w.wait_person_turn(side));
      w.play(from, to);
      side = 1 - side;
    }
    QCOMPARE(w.moves(), 5);
    const GameRecord before = g.record;
    board_key(w, Qt::Key_C, Qt::ControlModifier);
    const QString text = QGuiApplication::clipboard()->text();
    QVERIFY2(text.startsWith(QStringLiteral("[Event \"\"]\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("[SetUp \"1\"]\n[FEN \"W:W31,32,33,34,35,36,37,38,39,40,"
                                         "41,42,43,44,45,46,47,48,49,50:B2,3,4,5,6,7,8,9,10,11,"
                                         "12,13,14,15,16,17,18,19,20.\"]\n")));
    QVERIFY2(text.contains(QStringLiteral("1. 32-28 19-23 2. 28x19 14x23 3. 37-32 *\n")), qPrintable(text));

    w.form->JoueurJoueur2->trigger();
    w.settle();
    QCOMPARE(w.moves(), 0);
    paste(w, text);
    QVERIFY(w.messages.empty());
    QCOMPARE(w.moves(), 5);
    QCOMPARE(g.game_mode, 3);
    QVERIFY(std::memcmp(g.record.block.start_position, before.block.start_position, kSquares) == 0);
    for (int i = 0; i < 5; ++i) QVERIFY(same_move(g.record.moves[i], before.moves[i]));
    QVERIFY(w.wait_person_turn(kBlack));
  }

  // A FEN value, bare or in its tag, sets the position up as "Valider"
  // would, the game's type kept; Ctrl+Shift+C copies the position shown.
  // During a set-up the FEN goes on the set-up board, and a game is refused.
  void fen_paste_sets_the_position() {
    Window w;  // "Joueur / Machine"
    ALTAIER& g = w.game();
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    const std::pair<const char*, const char*> cases[] = {
        {"W:W31,32,K45:B1,2.", "W:W31,32,K45:B1,2."},
        {"  [FEN \"W:W28,K45:B1-3\"]\n", "W:W28,K45:B1,2,3."},
    };
    for (const auto& [pasted, copied] : cases) {
      paste(w, QString::fromLatin1(pasted));
      QVERIFY(w.messages.empty());
      QVERIFY(w.wait_person_turn(kWhite));
      QCOMPARE(g.game_mode, 2);
      QCOMPARE(w.moves(), 0);
      QCOMPARE(g.record.block.start_side, kWhite);
      std::string text;
      int side;
      QVERIFY(ParseFen(copied, text, side));
      QVERIFY(g.terrain == board_of(text));
      QVERIFY(g.sav_terrain == g.terrain);
      QVERIFY(std::memcmp(g.record.block.start_position, g.terrain.data(), kSquares) == 0);
      board_key(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
      QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(copied));
    }
    // The board as a person sees it after the paste.
    QVERIFY(w.form->grab().save(QStringLiteral("/tmp/altai_fen_paste.png")));

    w.form->TabbedNotebook1->setCurrentIndex(2);
    QVERIFY(g.setup_mode);
    const GameRecord before = g.record;
    paste(w, QStringLiteral("B:W40:B10."));
    QVERIFY(w.messages.empty());
    QVERIFY(g.sav_terrain == board_of(position_text({40}, {10})));
    QVERIFY(!w.form->ChBx_Blanc_a_le_trait->isChecked());
    QVERIFY(same_record(g.record, before));
    board_key(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B:W40:B10."));
    paste(w, QStringLiteral("1. 32-28 *"));
    QCOMPARE(w.messages.size(), size_t{1});
    QVERIFY(w.messages[0].find("Valider ou Annuler") != std::string::npos);
    QVERIFY(g.setup_mode);
    QVERIFY(same_record(g.record, before));
  }

  // Text that is no position, or no game that loads whole, gets its message
  // and leaves the game as it was.
  void bad_text_changes_nothing() {
    Window w;
    ALTAIER& g = w.game();
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    const std::pair<const char*, const char*> cases[] = {
        {"", "ALTAI: Le presse-papiers ne contient ni position FEN ni partie PDN."},
        {"bonjour", "ALTAI: Le presse-papiers ne contient ni position FEN ni partie PDN."},
        {"W:W31,60:B1.", "ALTAI: Position FEN refusée : W:W31,60:B1."},
        {"[FEN \"W:W31\"]", "ALTAI: Position FEN refusée : W:W31"},
        {"1. 32-28 19-23 2. 28-22 *", "ALTAI: Partie 1, coup 2. : 28-22 n'est pas légal"},
        {"[GameType \"21\"]\n\n1. 22-18 *", "ALTAI: Partie 1 : autre jeu que les dames internationales"},
    };
    for (const auto& [text, message] : cases) {
      const GameRecord before = g.record;
      const Board board = g.terrain;
      w.messages.clear();
      paste(w, QString::fromUtf8(text));
      QCOMPARE(w.messages.size(), size_t{1});
      QVERIFY2(w.messages[0].rfind(message, 0) == 0, w.messages[0].c_str());
      QVERIFY2(same_record(g.record, before), text);
      QVERIFY(g.terrain == board);
      QCOMPARE(g.game_mode, 2);
      QVERIFY(w.wait_person_turn(kWhite));
    }
  }

  // Ctrl+V while the engine thinks on the person's time stops that search
  // and pastes once it has returned.
  void paste_while_pondering_waits_for_the_search() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    g.max_depth_limit = 30;  // the pondering has no depth limit
    int moves_at_key = -1, pending_at_key = -1;
    QElapsedTimer busy;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (moves_at_key >= 0 || !g.engine_busy) return;
      if (!busy.isValid()) busy.start();
      if (busy.elapsed() < 200) return;
      QGuiApplication::clipboard()->setText(QStringLiteral("W:W35:B5."));
      QTest::keyClick(w.form->board, Qt::Key_V, Qt::ControlModifier);
      moves_at_key = w.moves();
      pending_at_key = g.pending_command;
      g.refl_tps_adv = 0;
    });
    watch.start(1);
    w.play(32, 28);
    QElapsedTimer t;
    t.start();
    while ((moves_at_key < 0 || w.moves() != 0) && t.elapsed() < 20000) QTest::qWait(5);
    watch.stop();
    QVERIFY2(moves_at_key >= 0, "the engine did not think on the person's time");
    QCOMPARE(moves_at_key, 2);  // nothing pasted inside the search
    QCOMPARE(pending_at_key, int(kCmdPaste));
    QVERIFY(w.wait_person_turn(kWhite));
    QVERIFY(g.terrain == board_of(position_text({35}, {5})));
    QVERIFY(w.messages.empty());
  }
};

QTEST_MAIN(TestClipboardExport)
#include "tst_clipboard_export.moc"
