// The PDN header dialog, the game picker and the two PDN commands of the
// "Fichier" menu, driven on a headless game object.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/board_view.h"
#include "app/form1.h"
#include "app/form_pdn.h"
#include "app/form_sav_pdn.h"
#include "app/pdn_commands.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_texts.h"
#include "pdn/pdn_writer.h"
#include "support/ini_file.h"
#include "support/language.h"
#include "support/settings.h"

#include "tests/app/form1_fixture.h"

using altai::HeadlessGame;
namespace text = altai::pdn_text;

namespace {

// Binary mode keeps the line endings as they are on disk. A file that cannot be opened gives an
// empty string, so a search in the result then finds nothing.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the whole content is on disk
  // before the caller goes on to read the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets up fen (the initial position when empty) and plays the moves; false
// at the first one refused.
bool play(HeadlessGame& g, const char* fen, std::initializer_list<const char*> moves) {
  // The moves must alternate, beginning with the side to move: White from the initial position, or
  // the side ParseFen reports. With "B:W31,32:B12,13." the first move in the list is Black's. A
  // false return leaves the moves before the refused one played.
  std::string position(altai::kInitialPositionText);
  int side = altai::kWhite;
  if (*fen && !altai::ParseFen(fen, position, side)) return false;
  g.setup_position(3, side, position);
  for (const char* m : moves) {
    int from, to;
    altai::ParsePdnSquares(m, from, to);
    if (!altai::PlayPdnMove(g, from, to, side, "PDN.log")) return false;
    side = 1 - side;
  }
  return true;
}

// A game of the test file: its header, start and moves, and the board after them.
struct Sample {
  altai::PdnHeader header;
  const char* fen;
  std::initializer_list<const char*> moves;
};

// The white names are all different, so tests can tell a game by its white player. The values are
// also chosen so that file order, event, date, white, black and result give six different orders.
// Two games share the event "Cup", one of them without a round, and one game starts from a FEN
// with Black to move.
const Sample kSamples[] = {
    {{"Open", "2023.05.17", "Utrecht", "Zeta", "Alpha", "1-0", "10"}, "",
     {"32-28", "19-23", "28x19", "14x23"}},
    {{"Cup", "2021.01.02", "", "Alpha", "Mu", "0-1", "2"}, "", {"33-29", "17-22"}},
    {{"Cup", "2022.12.31", "", "Mu", "Zeta", "1/2-1/2", ""}, "B:W31,32:B12,13.",
     {"13-19", "31-27", "12-18"}},
    {{"Ligue", "2020.06.01", "", "Beta", "Gamma", "*", "A"}, "", {"31-26", "20-25"}},
};

// The texts of the messages shown so far.
QStringList messages(const HeadlessGame& g) {
  // Reads the messages kept in g.screen. Tests that put their own view in g.view look at
  // view.messages instead.
  QStringList out;
  for (const auto& m : g.screen.messages) out << QString::fromStdString(m.text);
  return out;
}

// A view that also keeps the file name the save dialog was offered.
struct RecordingView : altai::HeadlessView {
  std::string offered;
  int save_asked = 0;
  bool ask_save_file(const std::string& title, const std::string& filter,
                     const std::string& extension, std::string& name) override {
    // name goes in as the proposal and comes back as the choice, so it must be copied before the
    // base class call replaces it.
    offered = name;
    ++save_asked;
    return HeadlessView::ask_save_file(title, filter, extension, name);
  }
};

// A double click on a cell as the window system delivers it: press and
// release, then the double click and its release.
void double_click(QTableView* grid, const QModelIndex& index) {
  // visualRect is in viewport coordinates, which is why the mouse events go to the viewport and
  // not to the table. The grid has to be shown first, and the cell in view, for the point to hit
  // it.
  const QPoint at = grid->visualRect(index).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Joins column 2 ("Blancs") from top to bottom, which shows the current sort order in one string,
// such as "Zeta Alpha Mu Beta" for file order.
QString white_column(const TForm_PDN& f) {
  QStringList names;
  const QAbstractItemModel* m = f.StringGrid1->model();
  for (int r = 0; r < m->rowCount(); ++r) names << m->index(r, 2).data().toString();
  return names.join(' ');
}

}  // namespace

// Qt Test runs the slots in declaration order, and the order matters here: initTestCase makes the
// sample file and boards that later tests read, one test reads a file left by an earlier one, and
// the language test comes last. Output goes to one temporary folder, so each test needs its own
// file names or must remove old files first.
class TestPdnDialogs : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string games_file_;                    // the four samples
  // Indexed like kSamples: final_[2] is the board after the moves of kSamples[2]. Filled once in
  // initTestCase, then used as the expected result of loading.
  altai::Board final_[std::size(kSamples)]{};  // each sample's board after its moves

  std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

  // Runs act on the modal dialog of class D once one is shown (polled, as
  // events may run before the dialog opens) and closes it with Rejected if
  // act left it open; *shown tells whether one was. Replaces an act still
  // waiting; none outlives its test function.
  QTimer modal_timer_;
  QMetaObject::Connection modal_act_;
  template <class D>
  void on_modal(std::function<void(D*)> act, bool* shown) {
    drop_modal_act();
    *shown = false;
    // act is copied into the connection, but shown is a plain pointer and act often captures
    // locals by reference. Those variables must live until the act has run or drop_modal_act() has
    // removed it.
    modal_act_ = connect(&modal_timer_, &QTimer::timeout, this, [this, act, shown] {
      // A QPointer because act may close the dialog and so lead to its deletion; it then turns
      // null and the check after act does not touch a dead object.
      QPointer<D> d = qobject_cast<D*>(QApplication::activeModalWidget());
      // No modal window yet, or one of another class: the timer repeats, so the next tick looks
      // again.
      if (!d) return;
      // Must come before act: an act that processes events, as the main window test does, would
      // let the timer fire again and start the same act a second time.
      drop_modal_act();
      *shown = true;
      act(d);
      // A dialog left open would keep the command under test inside its modal loop, and the test
      // would never get control back.
      if (d && d->isVisible()) d->reject();
    });
    modal_timer_.start(5);
  }
  // May be called with nothing waiting: disconnecting an empty or already broken connection just
  // returns false.
  void drop_modal_act() {
    modal_timer_.stop();
    disconnect(modal_act_);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QDir::setCurrent(dir_.path());  // "PDN.log" goes there
    // Directs the settings to a file in the temporary folder, so the tests neither read nor change
    // those of the user.
    altai::set_settings_path(path("altai.ini"));
    games_file_ = path("games.pdn");
    HeadlessGame g;
    for (size_t i = 0; i < std::size(kSamples); ++i) {
      QVERIFY(play(g, kSamples[i].fen, kSamples[i].moves));
      final_[i] = g.terrain;
      // WritePdnGame adds to the end of the file, so the four calls build one file with the games
      // in the order of kSamples. The same g can serve for all of them, as play() sets up a new
      // position each time.
      QVERIFY(altai::WritePdnGame(g, games_file_, kSamples[i].header));
    }
  }

  void cleanupTestCase() { altai::set_settings_path({}); }
  // Qt Test calls this after each test function, also after a failed one. A waiting act may hold
  // references to that function's locals, so it must be gone before the next test runs the event
  // loop.
  void cleanup() { drop_modal_act(); }

  // --- Header dialog --------------------------------------------------------

  void header_dialog_layouts_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("analysis_shown");
    QTest::addColumn<int>("buttons_top");
    QTest::addColumn<QString>("caption");
    QTest::newRow("analysis") << 0 << 412 << true << 368 << "Analyser une partie";
    // Mode 2 expects the same numbers as mode 0: the save layout belongs to the value 1, and
    // another value falls back to the analysis layout.
    QTest::newRow("other value") << 2 << 412 << true << 368 << "Analyser une partie";
    // With GroupBox3 hidden the buttons move up by 82 pixels, from 368 to 286.
    QTest::newRow("save") << 1 << TFormSav_PDN_::kSaveHeight << false << 286
                          << "Sauvegarde de partie PDN";
  }
  void header_dialog_layouts() {
    QFETCH(int, mode);
    QFETCH(int, height);
    QFETCH(bool, analysis_shown);
    QFETCH(int, buttons_top);
    QFETCH(QString, caption);
    TFormSav_PDN_ d;
    d.SetDialogMode(mode);
    // isVisible() is false for a child as long as its window is hidden, so the checks on the group
    // boxes need the dialog shown.
    d.show();
    QCOMPARE(d.size(), QSize(356, height));
    QCOMPARE(d.Bevel1->size(), QSize(356, height));
    QCOMPARE(d.GroupBox3->isVisible(), analysis_shown);
    QVERIFY(d.GroupBox1->isVisible() && d.GroupBox2->isVisible());
    QCOMPARE(d.BtValider->y(), buttons_top);
    QCOMPARE(d.Button1->y(), buttons_top);
    // QRect::bottom() is the last row inside the rectangle, so being less than height means the
    // button fits completely.
    QVERIFY(d.BtValider->geometry().bottom() < height);
    // Nothing visible reaches below the buttons.
    for (QGroupBox* g : {d.GroupBox1, d.GroupBox2, d.GroupBox3})
      if (g->isVisible()) QVERIFY(g->geometry().bottom() < buttons_top);
    QCOMPARE(d.windowTitle(), caption);
  }

  void header_dialog_fields() {
    TFormSav_PDN_ d;
    const std::pair<QLineEdit*, int> limits[] = {{d.Edit_evenement, 100}, {d.Edit_date, 10},
                                                 {d.Edit_site, 80},       {d.Edit_ronde, 50},
                                                 {d.Edit_blancs, 50},     {d.Edit_noirs, 50},
                                                 {d.Edit_temps, 5}};
    for (const auto& [edit, limit] : limits) QCOMPARE(edit->maxLength(), limit);
    QCOMPARE(d.Edit_date->text(), QString::fromStdString(altai::PdnToday()));
    QVERIFY(d.Edit_evenement->text().isEmpty() && d.Edit_blancs->text().isEmpty() &&
            d.Edit_noirs->text().isEmpty() && d.Edit_ronde->text().isEmpty());
    QStringList items;
    for (int i = 0; i < d.ComboBox1->count(); ++i) items << d.ComboBox1->itemText(i);
    QCOMPARE(items, (QStringList{"1-0", "0-1", "1/2-1/2", "*"}));
    QCOMPARE(d.ComboBox1->currentIndex(), 0);
    QVERIFY(d.RadioButton1->isChecked() && !d.RadioButton2->isChecked());

    // Tab order, from the event to Annuler.
    d.show();
    const QList<QWidget*> order = {d.Edit_evenement, d.Edit_date,    d.Edit_site,
                                   d.Edit_ronde,     d.Edit_blancs,  d.Edit_noirs,
                                   d.ComboBox1,      d.RadioButton1, d.Edit_temps,
                                   d.BtValider,      d.Button1};
    // (The two radio buttons are one tab stop: the checked one.)
    for (int i = 0; i + 1 < order.size(); ++i) {
      // The focus chain also holds widgets that Tab skips, such as labels and group boxes. The
      // loop passes over those without tab focus, the hidden ones and the unchecked radio button.
      // Coming back to the start widget ends it, so a missing tab stop fails the comparison
      // instead of looping forever.
      QWidget* next = order[i]->nextInFocusChain();
      while (next != order[i] && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() ||
                                  next == d.RadioButton2))
        next = next->nextInFocusChain();
      QCOMPARE(next, order[i + 1]);
    }

    // Edit_temps takes digits and backspace only.
    d.Edit_temps->setFocus();
    // Sent key by key: the letter, the dash, the space and the comma are refused one at a time,
    // while 1, 2 and 3 get through.
    QTest::keyClicks(d.Edit_temps, QStringLiteral("1a-2 x,3"));
    QCOMPARE(d.Edit_temps->text(), QStringLiteral("123"));
    QTest::keyClick(d.Edit_temps, Qt::Key_Backspace);
    QCOMPARE(d.Edit_temps->text(), QStringLiteral("12"));
    // insert() offers "9z" as one piece, as a paste would. The z makes the whole piece invalid, so
    // the 9 is not taken either and "12" stays.
    d.Edit_temps->insert(QStringLiteral("9z"));
    QCOMPARE(d.Edit_temps->text(), QStringLiteral("12"));
    // The limit of 5 characters cuts this short: "12" takes 3, 4 and 5, and the 6 is dropped.
    QTest::keyClicks(d.Edit_temps, QStringLiteral("3456"));
    QCOMPARE(d.Edit_temps->text(), QStringLiteral("12345"));
    // Other fields take any text.
    QTest::keyClicks(d.Edit_ronde, QStringLiteral("3b"));
    QCOMPARE(d.Edit_ronde->text(), QStringLiteral("3b"));
  }

  // Whatever the layout, the header the fields make is what the reader
  // finds again, quotes and accents included.
  void header_dialog_header_reads_back_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("save layout") << 1;
    QTest::newRow("analysis layout") << 0;
  }
  void header_dialog_header_reads_back() {
    QFETCH(int, mode);
    TFormSav_PDN_ d;
    d.SetDialogMode(mode);
    // Tag values stand between double quotes in the file, so a quote inside a value would end it
    // early if it were written as it is. The accents check that the text keeps its encoding on the
    // way out and back.
    d.Edit_evenement->setText(QStringLiteral("Championnat \"B\" d'Évian"));
    d.Edit_date->setText(QStringLiteral("2024.02.29"));
    d.Edit_site->setText(QStringLiteral("C:\\salle 2"));
    d.Edit_ronde->setText(QStringLiteral("7"));
    d.Edit_blancs->setText(QStringLiteral("Jan \"le Grand\""));
    d.Edit_noirs->setText(QStringLiteral("Piet Zoë"));
    d.ComboBox1->setCurrentIndex(2);
    const altai::PdnHeader h = d.header();
    QCOMPARE(h.result, std::string("1/2-1/2"));

    HeadlessGame g;
    QVERIFY(play(g, "", {"32-28", "19-23", "28x19", "14x23", "37-32"}));
    // One file per data row: writing appends, so with a shared name the second row would find two
    // games instead of one.
    const std::string file = path(mode == 1 ? "header-save.pdn" : "header-analysis.pdn");
    QVERIFY(altai::WritePdnGame(g, file, h));
    // A second game object, so that the moves and the board compared below can only have come from
    // the file.
    HeadlessGame r;
    altai::PdnPicker p(r);
    QCOMPARE(p.Lire_fichier(file), 1);
    const altai::PdnGameEntry& e = p.games()[0];
    QCOMPARE(e.event, h.event);
    QCOMPARE(e.date, h.date);
    QCOMPARE(e.white, h.white);
    QCOMPARE(e.black, h.black);
    QCOMPARE(e.result, h.result);
    QCOMPARE(e.round, h.round);
    QVERIFY(p.charger_partie(0));
    QCOMPARE(r.record.block.move_count, 5);
    QVERIFY(r.terrain == g.terrain);
  }

  // --- Picker -----------------------------------------------------------------

  void picker_lists_the_games() {
    HeadlessGame g;
    TForm_PDN f(g);
    QCOMPARE(f.size(), QSize(688, 432));
    QCOMPARE(f.windowTitle(), QStringLiteral("Lecture fichier PDN"));
    QCOMPARE(f.CBx_tri->count(), 6);
    QCOMPARE(f.CBx_tri->itemText(0), QStringLiteral("Ordre fichier PDN"));
    QCOMPARE(f.CBx_tri->itemText(5), QStringLiteral("Résultat"));
    // No sort key is selected at first. Choosing item 0 is therefore a real change of index and
    // sends the combo box's signal.
    QCOMPARE(f.CBx_tri->currentIndex(), -1);
    QVERIFY(f.BtExtract->isHidden());
    for (int c = 0; c < 5; ++c) QCOMPARE(f.StringGrid1->columnWidth(c), TForm_PDN::kColumnWidths[c]);

    QCOMPARE(f.Lire_fichier(games_file_), 4);
    const QAbstractItemModel* m = f.StringGrid1->model();
    QCOMPARE(m->rowCount(), 4);
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Evénement", "Date", "Blancs", "Noirs", "Résultat"}));
    QStringList first;
    for (int c = 0; c < 5; ++c) first << m->index(0, c).data().toString();
    // The first column joins event and round: "Open" and "10" become "Open - R10".
    QCOMPARE(first, (QStringList{"Open - R10", "2023.05.17", "Zeta", "Alpha", "1-0"}));
    QCOMPARE(m->index(2, 0).data().toString(), QStringLiteral("Cup"));  // no round, no suffix
    QCOMPARE(f.Lbl_nb_PDN->text(), QStringLiteral("4 partie(s) trouvée(s)"));
    QCOMPARE(f.StringGrid1->currentIndex().row(), 0);

    // An edited cell shows its new text; the game behind it is unchanged.
    QVERIFY(const_cast<QAbstractItemModel*>(m)->setData(m->index(0, 2), QStringLiteral("X")));
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("X"));
    QCOMPARE(f.picker().games()[0].white, std::string("Zeta"));
  }

  void picker_sorts_by_each_key_data() {
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QString>("whites");
    QTest::newRow("file order") << QList<int>{0} << "Zeta Alpha Mu Beta";
    // Cup - R (no round) before Cup - R002; Ligue - RA; Open - R010.
    QTest::newRow("event") << QList<int>{1} << "Mu Alpha Beta Zeta";
    // Year, month, day order makes dates sort correctly as text: 2020.06.01 (Beta), 2021.01.02
    // (Alpha), 2022.12.31 (Mu), 2023.05.17 (Zeta).
    QTest::newRow("date") << QList<int>{2} << "Beta Alpha Mu Zeta";
    QTest::newRow("white") << QList<int>{3} << "Alpha Beta Mu Zeta";
    // The row shows the white names, but the order comes from their opponents: Alpha, Gamma, Mu,
    // Zeta.
    QTest::newRow("black") << QList<int>{4} << "Zeta Beta Alpha Mu";
    // Plain character order: "*" comes before "0-1", then "1-0" before "1/2-1/2", because "-"
    // sorts before "/".
    QTest::newRow("result") << QList<int>{5} << "Beta Alpha Zeta Mu";
    // Going back to item 0 after another sort must restore the order of the file, not keep the
    // last one.
    QTest::newRow("date then file order") << QList<int>{2, 0} << "Zeta Alpha Mu Beta";
  }
  void picker_sorts_by_each_key() {
    QFETCH(QList<int>, items);
    QFETCH(QString, whites);
    HeadlessGame g;
    TForm_PDN f(g);
    QCOMPARE(f.Lire_fichier(games_file_), 4);
    for (int item : items) f.CBx_tri->setCurrentIndex(item);
    QCOMPARE(white_column(f), whites);
    // A row is the table entry at its position: loading it loads that game.
    const int row = 3;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    double_click(f.StringGrid1, f.StringGrid1->model()->index(row, 2));
    const QString white = f.StringGrid1->model()->index(row, 2).data().toString();
    int matched = 0;
    for (size_t i = 0; i < std::size(kSamples); ++i)
      if (QString::fromStdString(kSamples[i].header.white) == white) {
        ++matched;
        QVERIFY(g.terrain == final_[i]);
      }
    // Proves that the board comparison in the loop ran, and against one sample only.
    QCOMPARE(matched, 1);
  }

  // A double click shows the game on the board and leaves the picker open;
  // Valider loads the current row and closes it.
  void picker_preview_and_valider() {
    HeadlessGame g;
    TForm_PDN f(g);
    QCOMPARE(f.Lire_fichier(games_file_), 4);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The sample that starts from a FEN with Black to move, so the start side and the position
    // have to come from the file as well as the moves.
    const QModelIndex fen_game = f.StringGrid1->model()->index(2, 1);
    double_click(f.StringGrid1, fen_game);
    QVERIFY(f.isVisible());
    QVERIFY(g.terrain == final_[2]);
    QVERIFY(g.sav_terrain == final_[2]);
    QCOMPARE(g.game_mode, 3);
    QCOMPARE(g.record.block.move_count, 3);
    QCOMPARE(g.record.block.start_side, altai::kBlack);
    QVERIFY(messages(g).isEmpty());
    // The double click is no edit.
    QVERIFY(!f.StringGrid1->viewport()->findChild<QLineEdit*>());

    f.StringGrid1->setCurrentIndex(f.StringGrid1->model()->index(0, 0));
    f.BtValider->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(g.terrain == final_[0]);
    QCOMPARE(g.record.block.move_count, 4);
  }

  // A game with a move that is not legal there: both messages, the moves
  // before it played, and the picker stays open for another choice.
  void picker_refuses_an_illegal_game() {
    const std::string file = path("illegal.pdn");
    // After 32-28 19-23 White can capture with 28x19, and captures are compulsory in draughts. The
    // plain step 28-22 is therefore not among the legal moves, and loading stops with two moves
    // played.
    write_bytes(file,
                "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. 32-28 19-23 2. 28-22 1-0\n\n");
    HeadlessGame g;
    TForm_PDN f(g);
    QCOMPARE(f.Lire_fichier(file), 1);
    f.show();
    f.BtValider->click();
    QVERIFY(f.isVisible());
    QCOMPARE(messages(g), (QStringList{text::kMoveNotInList, text::kLoadFailed}));
    QCOMPARE(g.record.block.move_count, 2);
    // The log is written under a relative name. It is found through path() because initTestCase
    // made the temporary folder the current directory.
    QVERIFY(read_bytes(path("PDN.log")).find("coup : 28-22") != std::string::npos);
  }

  // --- "Charger une partie en PDN" ---------------------------------------------

  void load_command_unreadable_files_data() {
    QTest::addColumn<QString>("content");  // none: the file does not exist
    QTest::addColumn<QStringList>("expected");
    const QString missing = QString::fromStdString(path("missing.pdn"));
    QTest::newRow("missing file")
        << QString() << QStringList{QString::fromUtf8(text::kOpenFailed) + missing, text::kReadError};
    QTest::newRow("words and a comment, no game")
        << "hello world\n{ 1. 32-28 1-0 }\n" << QStringList{text::kReadError};
    QTest::newRow("escape lines only") << "% 1. 32-28\n%[White \"A\"]\n" << QStringList{text::kReadError};
    QTest::newRow("not PDN at all") << "\x01\x02\xff\xfe garbage\n\n\n" << QStringList{text::kReadError};
  }
  void load_command_unreadable_files() {
    QFETCH(QString, content);
    QFETCH(QStringList, expected);
    // A null QString, unlike an empty one, marks the row whose file must not exist.
    const std::string file = path(content.isNull() ? "missing.pdn" : "bad.pdn");
    if (!content.isNull()) write_bytes(file, content.toStdString());
    HeadlessGame g;
    // Gives the game a state of its own, one move played, so the checks at the end can show that a
    // failed load left board and record alone.
    QVERIFY(play(g, "", {"32-28"}));
    const altai::Board before = g.terrain;
    g.screen.open_file = file;
    bool shown = false;
    // The act does nothing, but it is still needed: if a picker opened by mistake, shown would
    // become true and on_modal would close it, so the test would fail rather than hang.
    on_modal<TForm_PDN>([](TForm_PDN*) {}, &shown);
    Lireunepartie1Click(g, nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(messages(g), expected);
    QVERIFY(g.terrain == before);
    QCOMPARE(g.record.block.move_count, 1);
  }

  void load_command_picks_a_game() {
    HeadlessGame g;
    g.screen.open_file = games_file_;
    bool shown = false;
    QString caption;
    // The act runs inside Lireunepartie1Click, from the event loop of the open dialog. That is why
    // it is set up before the call, and why its captures by reference are still alive when it
    // runs.
    on_modal<TForm_PDN>(
        [&](TForm_PDN* f) {
          caption = f->windowTitle();
          f->StringGrid1->setCurrentIndex(f->StringGrid1->model()->index(1, 0));
          f->BtValider->click();
        },
        &shown);
    Lireunepartie1Click(g, nullptr);
    QVERIFY(shown);
    QCOMPARE(caption, QStringLiteral("Lecture du fichier PDN : ") + QString::fromStdString(games_file_));
    QVERIFY(messages(g).isEmpty());
    QVERIFY(g.terrain == final_[1]);
    QCOMPARE(g.record.block.move_count, 2);
  }

  // The file gone between the scan and the choice: both messages, and the
  // picker stays open.
  void load_command_file_gone_before_loading() {
    const std::string file = path("gone.pdn");
    // QFile::copy does not overwrite, so a copy left from before would make it fail.
    QFile::remove(QString::fromStdString(file));
    QVERIFY(QFile::copy(QString::fromStdString(games_file_), QString::fromStdString(file)));
    HeadlessGame g;
    g.screen.open_file = file;
    bool shown = false, still_open = false;
    on_modal<TForm_PDN>(
        [&](TForm_PDN* f) {
          // The picker has scanned the file by now, but Valider has to open it again to load the
          // moves, and this is the open that fails.
          QFile::remove(QString::fromStdString(file));
          f->BtValider->click();
          // Must be read inside the act, since on_modal rejects the dialog as soon as the act
          // returns.
          still_open = f->isVisible();
        },
        &shown);
    Lireunepartie1Click(g, nullptr);
    QVERIFY(shown);
    QVERIFY(still_open);
    QCOMPARE(messages(g), (QStringList{QString::fromUtf8(text::kOpenFailed) + QString::fromStdString(file),
                                       text::kLoadFailed}));
  }

  void load_command_cancelled_or_deferred() {
    HeadlessGame g;
    QVERIFY(play(g, "", {"32-28"}));
    bool shown = false;
    on_modal<TForm_PDN>([](TForm_PDN*) {}, &shown);
    Lireunepartie1Click(g, nullptr);  // no file chosen
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QVERIFY(messages(g).isEmpty());
    QCOMPARE(g.record.block.move_count, 1);

    // While the engine ponders: deferred, its pondering forgotten, no dialog.
    g.screen.open_file = games_file_;
    // With engine_busy set the command does not run: it leaves its number in pending_command and
    // sets stop_requested. A file is ready to be chosen, so the missing dialog is due to the busy
    // engine and not to a cancelled file choice.
    g.engine_busy = 1;
    g.ponder_active = 1;
    on_modal<TForm_PDN>([](TForm_PDN*) {}, &shown);
    Lireunepartie1Click(g, nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(g.pending_command, int32_t(altai::kCmdLoadPdn));
    QCOMPARE(int(g.stop_requested), 1);
    QCOMPARE(int(g.ponder_active), 0);
    QCOMPARE(g.record.block.move_count, 1);
  }

  // --- "Sauvegarder la partie en PDN" ------------------------------------------

  void save_command_writes_the_game_and_the_settings() {
    const std::string file = path("saved.pdn");
    QFile::remove(QString::fromStdString(file));
    QFile::remove(QString::fromStdString(altai::settings_path()));
    // The stored date is an old one on purpose: the dialog must offer event, site and file from
    // the settings, but today's date in place of 2001.01.01.
    QVERIFY(altai::write_pdn_settings("Tournoi d'été", "2001.01.01", "Lyon", path("last.pdn")));

    HeadlessGame g;
    RecordingView view;
    g.view = &view;
    QVERIFY(play(g, "", {"32-28", "19-23", "28x19", "14x23", "37-32", "10-14", "41-37", "05-10",
                         "46-41"}));
    view.save_file = file;
    bool shown = false;
    QStringList seen;
    on_modal<TFormSav_PDN_>(
        [&](TFormSav_PDN_* d) {
          // The fields are read before they are changed, so seen holds what the dialog offered by
          // itself.
          seen << d->windowTitle() << d->Edit_evenement->text() << d->Edit_site->text()
               << d->Edit_date->text() << d->Edit_blancs->text() << d->Edit_noirs->text()
               << d->Edit_ronde->text() << (d->GroupBox3->isVisible() ? "analysis" : "no analysis");
          d->Edit_site->setText(QStringLiteral("Marseille"));
          d->Edit_blancs->setText(QStringLiteral("Jan \"le Grand\""));
          d->Edit_noirs->setText(QStringLiteral("Piet"));
          d->Edit_ronde->setText(QStringLiteral("3"));
          d->ComboBox1->setCurrentIndex(1);
          d->BtValider->click();
        },
        &shown);
    Sauverlapartie2Click(g, nullptr);
    QVERIFY(shown);
    QCOMPARE(view.offered, path("last.pdn"));
    QCOMPARE(seen, (QStringList{"Sauvegarde de partie PDN", "Tournoi d'été", "Lyon",
                                QString::fromStdString(altai::PdnToday()), "", "", "", "no analysis"}));
    QVERIFY(view.messages.empty());

    // The settings take what was in the dialog when it was accepted: the site changed to
    // Marseille, the event kept as offered, and the file just chosen in place of last.pdn.
    const altai::PdnSettings s = altai::read_pdn_settings();
    QCOMPARE(s.evenement, std::string("Tournoi d'été"));
    QCOMPARE(s.site, std::string("Marseille"));
    QCOMPARE(s.dernier_fichier, file);
    QCOMPARE(altai::IniFile(altai::settings_path()).read_string("PDN", "date", ""), altai::PdnToday());

    // Read back through a fresh game and picker, so header, moves and board are checked from the
    // file and not from what is still in memory.
    HeadlessGame r;
    altai::PdnPicker p(r);
    QCOMPARE(p.Lire_fichier(file), 1);
    const altai::PdnGameEntry& e = p.games()[0];
    QCOMPARE(e.event, std::string("Tournoi d'été"));
    QCOMPARE(e.date, altai::PdnToday());
    QCOMPARE(e.white, std::string("Jan \"le Grand\""));
    QCOMPARE(e.black, std::string("Piet"));
    QCOMPARE(e.result, std::string("0-1"));
    QCOMPARE(e.round, std::string("3"));
    QVERIFY(p.charger_partie(0));
    QCOMPARE(r.record.block.move_count, 9);
    QVERIFY(r.terrain == g.terrain);

    // A second save appends; the dialog now offers the file just used.
    on_modal<TFormSav_PDN_>([](TFormSav_PDN_* d) { d->BtValider->click(); }, &shown);
    Sauverlapartie2Click(g, nullptr);
    QVERIFY(shown);
    QCOMPARE(view.offered, file);
    // Two games, not three: reading a file again replaces the picker's list, and the second save
    // was added after the first.
    QCOMPARE(p.Lire_fichier(file), 2);
    QVERIFY(read_bytes(file).find("[Site \"Marseille\"]") != std::string::npos);
    // view is declared after g and so is destroyed first; g must not be left pointing to it.
    g.view = nullptr;
  }

  void save_command_cancelled_or_deferred() {
    const std::string file = path("cancelled.pdn");
    // Both files have to be absent at the start, or the checks that cancelling creates neither
    // would mean nothing.
    QFile::remove(QString::fromStdString(file));
    QFile::remove(QString::fromStdString(altai::settings_path()));
    HeadlessGame g;
    RecordingView view;
    g.view = &view;
    QVERIFY(play(g, "", {"32-28"}));

    bool shown = false;
    on_modal<TFormSav_PDN_>([](TFormSav_PDN_*) {}, &shown);
    Sauverlapartie2Click(g, nullptr);  // no file chosen
    QCoreApplication::processEvents();
    QVERIFY(!shown);

    view.save_file = file;
    on_modal<TFormSav_PDN_>(
        [](TFormSav_PDN_* d) {
          // A changed field makes the cancel a real one: the new event must reach neither the game
          // file nor the settings.
          d->Edit_evenement->setText(QStringLiteral("X"));
          d->Button1->click();
        },
        &shown);
    Sauverlapartie2Click(g, nullptr);
    QVERIFY(shown);
    QVERIFY(!QFile::exists(QString::fromStdString(file)));
    QVERIFY(!QFile::exists(QString::fromStdString(altai::settings_path())));

    // The two calls above asked for a file, so the count restarts here. It must stay 0, as a
    // deferred save does not even open the file dialog.
    view.save_asked = 0;
    g.engine_busy = 1;
    g.ponder_active = 1;
    on_modal<TFormSav_PDN_>([](TFormSav_PDN_*) {}, &shown);
    Sauverlapartie2Click(g, nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(view.save_asked, 0);
    QCOMPARE(g.pending_command, int32_t(altai::kCmdSavePdn));
    QCOMPARE(int(g.stop_requested), 1);
    QCOMPARE(int(g.ponder_active), 1);  // a save leaves the pondering as it is
    QVERIFY(view.messages.empty());
    g.view = nullptr;
  }

  // A file that cannot be written: the message with its name; the settings
  // were written before and stay.
  void save_command_unwritable_file() {
    QFile::remove(QString::fromStdString(altai::settings_path()));
    // Opening a file for writing does not create missing folders, so this name can be chosen but
    // not written.
    const std::string file = path("no-such-folder/game.pdn");
    HeadlessGame g;
    QVERIFY(play(g, "", {"32-28"}));
    g.screen.save_file = file;
    bool shown = false;
    on_modal<TFormSav_PDN_>([](TFormSav_PDN_* d) { d->BtValider->click(); }, &shown);
    Sauverlapartie2Click(g, nullptr);
    QVERIFY(shown);
    QCOMPARE(messages(g), QStringList{QString::fromUtf8(text::kWriteOpenFailed) + QString::fromStdString(file)});
    QCOMPARE(altai::read_pdn_settings().dernier_fichier, file);
  }

  // --- Extraction tool ------------------------------------------------------------

  void extraction_tool_takes_its_files_from_the_settings() {
    QFile::remove(QString::fromStdString(altai::settings_path()));
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("openings")));
    {
      altai::IniFile ini(altai::settings_path());
      // The tool gets its source file and its output folder from these two keys and asks for
      // neither. The folder has been created just before.
      QVERIFY(ini.write_string("PDN", "extraction_source", games_file_));
      QVERIFY(ini.write_string("PDN", "extraction_dossier", path("openings")));
    }
    HeadlessGame g;
    TForm_PDN f(g);
    // illegal.pdn was left by picker_refuses_an_illegal_game, which must have run first. It holds
    // one game, so the four rows at the end can only come from the tool having read the source
    // file.
    QCOMPARE(f.Lire_fichier(path("illegal.pdn")), 1);
    f.BtExtract->click();
    QCOMPARE(messages(g), (QStringList{text::kExtractReading, text::kExtractWriting}));
    // Of the four games only 33-29 17-22 is one of the openings kept.
    QCOMPARE(QDir(QString::fromStdString(path("openings"))).entryList(QDir::Files),
             QStringList{"3329-1722.pdn"});
    HeadlessGame r;
    altai::PdnPicker p(r);
    // The output file is named after the first two moves without their dashes: 33-29 17-22 gives
    // 3329-1722.pdn.
    QCOMPARE(p.Lire_fichier(path("openings/3329-1722.pdn")), 1);
    QCOMPARE(p.games()[0].white, std::string("Alpha"));
    // The picker now lists the source file.
    QCOMPARE(f.StringGrid1->model()->rowCount(), 4);
  }

  // --- From the main window's menu -------------------------------------------

  // The picker over the main window: a double click shows the game on the
  // main board, Valider loads the chosen one.
  void main_window_loads_a_pdn_game() {
    {
      Window w;
      // Starts as "?" so that the empty string expected below proves the file dialog was really
      // asked for.
      std::string asked_name = "?";
      // One callback serves both kinds of file dialog. Returning false means cancelled, so here a
      // save is refused and an open gets the sample file through name.
      w.game().on_file_dialog = [&](bool save, const std::string&, std::string& name) {
        asked_name = name;
        if (save) return false;
        name = games_file_;
        return true;
      };
      bool shown = false;
      QImage square_1, square_19;
      QString white_count;
      altai::Board previewed{};
      on_modal<TForm_PDN>(
          [&](TForm_PDN* f) {
            double_click(f->StringGrid1, f->StringGrid1->model()->index(2, 0));
            QCoreApplication::processEvents();
            // Copied now, because Valider loads another game further down and the preview would be
            // lost.
            previewed = w.game().sav_terrain;
            // The main board's squares 1 (emptied) and 19 (a black man).
            const auto square = [&](int s) {
              // Squares count from 0 here, so square(18) is the board's square 19. square_origin
              // includes the frame, which the canvas does not, hence the subtraction.
              const QPoint at = w.game().square_origin(s) -
                                QPoint(board_geometry::kFrameLeft, board_geometry::kFrameTop);
              return w.form->board->canvas().copy(QRect(at, QSize(72, 70))).convertToFormat(QImage::Format_RGB32);
            };
            square_1 = square(0);
            square_19 = square(18);
            // The previewed game has two white men, on 31 and 32, and its moves 13-19, 31-27 and
            // 12-18 capture nothing, so the label must read 2.
            white_count = w.form->Lbl_PB->text();
            f->StringGrid1->setCurrentIndex(f->StringGrid1->model()->index(1, 0));
            f->BtValider->click();
          },
          &shown);
      w.form->Lireunepartie1->trigger();
      w.settle();
      QVERIFY(shown);
      QCOMPARE(asked_name, std::string());  // no file name offered
      QVERIFY(previewed == final_[2]);
      // Both images are converted to the same format, so the comparison depends on the pixels and
      // not on how each was stored.
      QCOMPARE(square_1, w.game().compose_square(0, 0).convertToFormat(QImage::Format_RGB32));
      QCOMPARE(square_19, w.game().compose_square(altai::kBlackMan, 18).convertToFormat(QImage::Format_RGB32));
      QCOMPARE(white_count, QStringLiteral("2"));
      QVERIFY(w.game().terrain == final_[1]);
      QCOMPARE(w.game().game_mode, 3);
      QCOMPARE(w.moves(), 2);
      QVERIFY(w.messages.empty());
    }
    // Puts the settings file of this class back in force for the tests that follow, once the
    // window is gone.
    altai::set_settings_path(path("altai.ini"));
  }

  void main_window_saves_a_pdn_game() {
    const std::string file = path("from-window.pdn");
    QFile::remove(QString::fromStdString(file));
    {
      Window w;
      // The act below types only the white player. The event "Club" and the file name found at the
      // end must therefore have come from these settings.
      QVERIFY(altai::write_pdn_settings("Club", "", "Lille", file));
      w.position(altai::kInitialPositionText.data(), altai::kWhite);
      w.play(32, 28);
      // A move made through the window is not finished when play() returns, so the test waits for
      // the other side's turn before it goes on.
      QVERIFY(w.wait_person_turn(altai::kBlack));
      w.play(19, 23);
      QVERIFY(w.wait_person_turn(altai::kWhite));
      QCOMPARE(w.moves(), 2);
      std::string offered;
      w.game().on_file_dialog = [&](bool save, const std::string&, std::string& name) {
        offered = name;
        // Accepts a save without touching name, so the file written is the one the program
        // offered; an open dialog would count as cancelled.
        return save;
      };
      bool shown = false;
      on_modal<TFormSav_PDN_>(
          [](TFormSav_PDN_* d) {
            d->Edit_blancs->setText(QStringLiteral("Anna"));
            d->BtValider->click();
          },
          &shown);
      w.form->Sauverlapartie2->trigger();
      w.settle();
      QVERIFY(shown);
      QCOMPARE(offered, file);
      QVERIFY(w.messages.empty());
    }
    altai::set_settings_path(path("altai.ini"));
    HeadlessGame r;
    altai::PdnPicker p(r);
    QCOMPARE(p.Lire_fichier(file), 1);
    QCOMPARE(p.games()[0].event, std::string("Club"));
    QCOMPARE(p.games()[0].white, std::string("Anna"));
    QVERIFY(p.charger_partie(0));
    QCOMPARE(r.record.block.move_count, 2);
  }

  // --- Language file: runs last, as it changes the texts of every window -------

  void texts_go_through_the_language_file() {
    const std::string lang = path("langue.txt");
    // Each line is the French text, "=", then its replacement. Spaces count: the entry for the
    // number of games begins with one on both sides, since the number is put directly in front, as
    // in "4 game(s) found".
    write_bytes(lang,
                "Circonstances=Circumstances\n"
                "Sauvegarde de partie PDN=Saving a PDN game\n"
                "Lecture fichier PDN=Reading a PDN file\n"
                "Joueur Blanc=White player\n"
                "Blancs=White\n"
                " partie(s) trouvée(s)= game(s) found\n"
                "&Valider=&OK\n");
    QVERIFY(altai::LoadLanguageFile(lang));
    {
      // The dialogs are built after the file is loaded, so their constructors already find the new
      // texts. The single entry "Blancs" has to reach both the radio button here and the column
      // title of the picker.
      TFormSav_PDN_ d;
      QCOMPARE(d.GroupBox2->title(), QStringLiteral("Circumstances"));
      QCOMPARE(d.RadioButton1->text(), QStringLiteral("White"));
      QCOMPARE(d.BtValider->text(), QStringLiteral("&OK"));
      d.SetDialogMode(1);
      QCOMPARE(d.windowTitle(), QStringLiteral("Saving a PDN game"));
      HeadlessGame g;
      TForm_PDN f(g);
      QCOMPARE(f.windowTitle(), QStringLiteral("Reading a PDN file"));
      QCOMPARE(f.CBx_tri->itemText(3), QStringLiteral("White player"));
      QCOMPARE(f.StringGrid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("White"));
      QCOMPARE(f.Lire_fichier(games_file_), 4);
      QCOMPARE(f.Lbl_nb_PDN->text(), QStringLiteral("4 game(s) found"));
    }
    // The language lines are shared by the whole program, so they are cleared here and do not stay
    // behind after the test.
    altai::ClearLanguageLines();
  }
};

QTEST_MAIN(TestPdnDialogs)
#include "tst_pdn_dialogs.moc"
