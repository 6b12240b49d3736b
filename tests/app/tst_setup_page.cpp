// The "Problème" page: clicks on the set-up board, "Effacer", "Remplir",
// "Valider", "Annuler" and the DCP export.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>

#include "game/dcp_file.h"
#include "game/game_flow.h"
#include "support/ini_file.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

Board board_of(std::string_view text) {
  Board b;
  read_position_text(text, b);
  return b;
}

void enter_setup(Window& w) {
  w.form->TabbedNotebook1->setCurrentIndex(2);
  QCOMPARE(int(w.game().setup_mode), 1);
}

}  // namespace

class TestSetupPage : public QObject {
  Q_OBJECT

 private slots:
  // Each row: the square's code before, the clicks (L left, R right), the code after.
  void clicks_cycle_the_codes_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("after");
    QTest::newRow("empty, L") << 25 << "L" << int(kWhiteMan);
    QTest::newRow("empty, LL") << 25 << "LL" << int(kWhiteKing);
    QTest::newRow("empty, LLL") << 25 << "LLL" << int(kEmpty);
    QTest::newRow("empty, RR") << 25 << "RR" << int(kBlackKing);
    QTest::newRow("empty, RRR") << 25 << "RRR" << int(kEmpty);
    QTest::newRow("black man, R") << 1 << "R" << int(kBlackKing);
    QTest::newRow("black man, L") << 1 << "L" << int(kEmpty);
    QTest::newRow("white man, R") << 50 << "R" << int(kEmpty);
    QTest::newRow("white man, L") << 50 << "L" << int(kWhiteKing);
  }
  void clicks_cycle_the_codes() {
    QFETCH(int, number);
    QFETCH(QString, clicks);
    QFETCH(int, after);
    Window w;
    enter_setup(w);
    for (QChar c : clicks) w.click(number, c == QLatin1Char('L') ? Qt::LeftButton : Qt::RightButton);
    ALTAIER& g = w.game();
    QCOMPARE(int(g.sav_terrain[static_cast<size_t>(number - 1)]), after);
    QCOMPARE(g.terrain, board_of(kInitialPositionText));  // the game's board waits for "Valider"
  }

  // With the board flipped a click lands on the square drawn there.
  void clicks_follow_the_flipped_board() {
    Window w;
    w.form->SpeedButton8->click();
    enter_setup(w);
    w.click(25);  // drawn where square 26 is
    QCOMPARE(int(w.game().sav_terrain[24]), int(kWhiteMan));
  }

  // "Remplir" over pieces placed on 21..30 leaves them empty, and "Valider"
  // starts the game from that position with Black to move when unticked.
  void fill_then_validate_for_black() {
    Window w;
    ALTAIER& g = w.game();
    enter_setup(w);
    w.form->BtEffacer->click();
    QCOMPARE(g.terrain, Board{});
    QCOMPARE(g.sav_terrain, Board{});
    for (int n : {21, 25, 28, 30}) w.click(n);
    w.click(23, Qt::RightButton);
    w.form->BtRemplir->click();
    const Board initial = board_of(kInitialPositionText);
    QCOMPARE(g.sav_terrain, initial);
    QCOMPARE(g.terrain, initial);
    w.click(33);
    w.click(33);  // white man: a king, then empty
    w.click(34, Qt::RightButton);  // white man, right: empty
    w.form->ChBx_Blanc_a_le_trait->setChecked(false);
    w.form->CbxTypeMatch->setCurrentIndex(2);  // "Joueur / Joueur"
    w.form->BtValider->click();
    QVERIFY(w.wait_person_turn(kBlack));
    Board expected = initial;
    expected[32] = kEmpty;
    expected[33] = kEmpty;
    QCOMPARE(g.terrain, expected);
    QCOMPARE(std::memcmp(g.record.block.start_position, expected.data(), kSquares), 0);
    QCOMPARE(g.record.block.start_side, int(kBlack));
    QCOMPARE(g.record.block.move_count, 0);
    QCOMPARE(g.game_mode, kModeTwoPersons);
    QCOMPARE(int(g.setup_mode), 0);
    QCOMPARE(w.form->TabbedNotebook1->currentIndex(), 0);
    // The validated position, one digit a square.
    IniFile ini(w.ini_path());
    QCOMPARE(ini.read_string("etude", "position", ""),
             std::string("33333333333333333333") + "0000000000" + "11" + "00" + "1111111111111111");
    // Black moves first: its move opens line 1 in Black's columns.
    w.play(20, 24);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.move_list().size(), size_t{1});
    QVERIFY(w.move_list()[0].find("..-..") != std::string::npos);
    QVERIFY(w.move_list()[0].find("20-24") != std::string::npos);
  }

  // "Machine / Joueur" with White to move: the engine plays White at once.
  void validate_starts_the_engine() {
    Window w;
    ALTAIER& g = w.game();
    enter_setup(w);
    w.form->BtEffacer->click();
    w.click(33);
    w.click(3, Qt::RightButton);
    w.form->ChBx_Blanc_a_le_trait->setChecked(true);
    w.form->CbxTypeMatch->setCurrentIndex(1);
    w.form->BtValider->click();
    QCOMPARE(g.game_mode, kModeEngineWhite);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(g.record.block.move_count, 1);
    QCOMPARE(int(g.record.moves[0].from), 32);  // White's only man moved
    QCOMPARE(g.record.block.start_side, int(kWhite));
  }

  // "Annuler" brings back the game's position from before the set-up, even
  // after "Effacer" emptied both boards.
  void cancel_restores_the_game_position() {
    Window w;
    ALTAIER& g = w.game();
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    const Board before = g.terrain;
    const int moves = g.record.block.move_count;
    enter_setup(w);
    w.form->BtEffacer->click();
    w.click(40);
    w.form->BtAnnuler->click();
    QCOMPARE(g.terrain, before);
    QCOMPARE(g.sav_terrain, before);
    QCOMPARE(g.record.block.move_count, moves);
    QCOMPARE(int(g.setup_mode), 0);
    QCOMPARE(w.form->TabbedNotebook1->currentIndex(), 0);
    QVERIFY(g.entry_allowed);  // the game goes on where it was
  }

  // The DCP export writes the displayed board and side, then opens the file.
  void dcp_export_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("white");
    QTest::newRow("initial, White") << false << true;
    QTest::newRow("empty, Black") << true << false;
  }
  void dcp_export() {
    QFETCH(bool, empty);
    QFETCH(bool, white);
    Window w;
    ALTAIER& g = w.game();
    const std::string path = w.dir.filePath(QStringLiteral("essai.DCP")).toStdString();
    std::vector<std::string> opened;
    std::string filter_seen;
    g.on_file_dialog = [&](bool save, const std::string&, std::string& name) {
      if (!save) return false;
      name = path;
      return true;
    };
    w.form->open_text_file = [&](const QString& p) { opened.push_back(p.toStdString()); };
    enter_setup(w);
    if (empty) w.form->BtEffacer->click();
    w.form->ChBx_Blanc_a_le_trait->setChecked(white);
    w.form->BtSav_DCP->click();
    QCOMPARE(opened, std::vector<std::string>{path});
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    QCOMPARE(text, dcp_text(empty ? Board{} : board_of(kInitialPositionText), white));
    const std::string first_line = empty ? "  ..  ..  ..  ..  ..\r\n" : "  bO  bO  bO  bO  bO\r\n";
    QVERIFY(text.find("# author: XQ\r\n" + first_line) != std::string::npos);
    QVERIFY(text.find(white ? "\r\nW 00-00\r\n" : "\r\nB 00-00\r\n") != std::string::npos);
    QVERIFY(w.messages.empty());
  }

  // A file that cannot be made: the message, no editor, no file; a cancelled
  // dialog does nothing.
  void dcp_export_failures() {
    Window w;
    ALTAIER& g = w.game();
    int opened = 0;
    w.form->open_text_file = [&](const QString&) { ++opened; };
    const std::string path = w.dir.filePath(QStringLiteral("absent/essai.DCP")).toStdString();
    g.on_file_dialog = [&](bool, const std::string&, std::string& name) {
      name = path;
      return true;
    };
    w.form->BtSav_DCP->click();
    QCOMPARE(w.messages, std::vector<std::string>{"Erreur: Pb d'ouverture du fichier"});
    QCOMPARE(opened, 0);
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    g.on_file_dialog = [&](bool, const std::string&, std::string&) { return false; };
    w.form->BtSav_DCP->click();
    QCOMPARE(w.messages.size(), size_t{1});
    QCOMPARE(opened, 0);
  }
};

QTEST_MAIN(TestSetupPage)
#include "tst_setup_page.moc"
