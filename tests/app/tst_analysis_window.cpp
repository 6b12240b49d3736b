// The main window's "Lancer Tests" on a suite of two positions and its
// "Analyser la partie" on a short game, the dialogs answered by the hooks.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <fstream>
#include <sstream>

#include "analysis/game_analysis.h"
#include "app/analysis_command.h"
#include "app/evaluation_graph.h"
#include "app/form_pdn.h"
#include "app/form_sav_pdn.h"
#include "game/game_flow.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

std::string read_all(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const QString& path, const std::string& text) {
  std::ofstream(path.toStdString(), std::ios::binary) << text;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void trigger(Window& w, const char* name) {
  auto* action = w.form->findChild<QAction*>(QString::fromLatin1(name));
  QVERIFY(action);
  action->trigger();
  w.settle();
}

// A Windows bitmap of width x height pixels.
bool is_bitmap(const QString& path, int width, int height) {
  const std::string b = read_all(path);
  if (b.size() < 26 || b.compare(0, 2, "BM") != 0) return false;
  auto le32 = [&](size_t at) {
    return int(uint8_t(b[at])) | int(uint8_t(b[at + 1])) << 8 | int(uint8_t(b[at + 2])) << 16 |
           int(uint8_t(b[at + 3])) << 24;
  };
  return le32(18) == width && std::abs(le32(22)) == height;
}

}  // namespace

class TestAnalysisWindow : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { analysis_dialog_hooks() = AnalysisDialogHooks{}; }

  // "Lancer Tests" from the menu on the positions file of the settings: the
  // results file beside it, a found test and a missed one, the progress in
  // Panel2 while the suite runs and the strip hidden afterwards.
  void suite_from_the_menu() {
    Window w(false);
    const QString positions = w.dir.filePath(QStringLiteral("deux.txt"));
    write_file(positions,
               "Coup 1: nn....n..........nn........bb....b.....b....bb.... B 29-23\r\n"
               // The expected move is not the shot: missed.
               "Coup 3: ....nn....n.....n....nn........bb..........b....bb N 22-27\r\n");
    write_file(QString::fromStdString(w.ini_path()),
               "[config]\r\nnb_coups=10\r\nnb_minutes=1\r\n[TESTS]\r\nfichier_tests=" +
                   positions.toStdString() + "\r\n");
    // The window reads the settings when it is made.
    w.form.reset();
    w.form = std::make_unique<TForm1>();
    QCOMPARE(w.form->settings().fichier_tests, positions.toStdString());
    ALTAIER& g = w.game();
    g.animation_percent = 0;
    g.bib_ouvertures = 0;
    g.refl_tps_adv = 0;
    g.fixed_allocation = 1000;  // the depth ends each search
    g.max_depth_limit = 6;
    struct Seen {
      std::string text;
      bool panel_visible;
      QString panel;
    };
    std::vector<Seen> seen;
    g.on_message = [&](const std::string&, const std::string& text, MessageIcon) {
      seen.push_back({text, w.form->Panel2->isVisible(), w.form->Panel2->text()});
    };
    w.form->show();
    QVERIFY(w.wait_person_turn(kWhite));
    // The tests' folder holds no book: the strip's start-up note aside.
    w.form->Panel2->hide();

    trigger(w, "Tests1");

    // The results file's name first, the end of the run last, the strip
    // shown with the last progress meanwhile.
    QCOMPARE(seen.size(), size_t(2));
    const QString results = QString::fromStdString(seen[0].text);
    QVERIFY(results.startsWith(positions + QLatin1Char('.')));
    QVERIFY(results.endsWith(QStringLiteral(".txt")));
    QVERIFY(seen[0].panel_visible);
    QCOMPARE(seen[1].text, std::string("La série de tests est terminée\n"));
    QVERIFY(seen[1].panel_visible);
    QCOMPARE(seen[1].panel, QStringLiteral("==> trouvés : 1 sur 2, soit  50.00 %"));
    QVERIFY(w.form->Panel2->isHidden());

    const std::string r = read_all(results);
    QVERIFY2(r.find("\r\nAltai : Série de tests : fichier " + positions.toStdString() +
                    "\r\nCadence 10 cps/1 min\r\n\r\nOptions Moteur : \r\n* Altai Révision : ") !=
                 std::string::npos,
             r.substr(0, 300).c_str());
    QCOMPARE(count_of(r, "TROUVE\r\n"), size_t(1));
    QCOMPARE(count_of(r, "\r\nNON\r\n"), size_t(1));
    QCOMPARE(count_of(r, std::string(70, '-') + "\r\n"), size_t(2));
    QVERIFY(r.find(" n/s : 29-23 ") != std::string::npos);  // the engine's report lines
    const std::string last = "1 trouvés sur 2 tests, soit  50.00 %\r\n";
    QVERIFY(r.size() >= last.size());
    QCOMPARE(r.substr(r.size() - last.size()), last);
    QVERIFY(g.results_file == nullptr);
  }

  // "Analyser la partie" on a game of four moves from a set-up position, an
  // old report in the folder: the overwrite is asked, the report and its
  // pictures are written, the progress bar runs and goes, the game is at its
  // end again; then the graph's page and a click on its points.
  void analysis_from_the_menu() {
    Window w;
    ALTAIER& g = w.game();
    // White's 33-28 hangs a man (23x32); 33-29 would have won one.
    w.position(position_text({33, 34, 46}, {5, 23}).c_str(), kWhite);
    w.play(33, 28);
    QVERIFY(w.wait_person_turn(kBlack));
    w.click(23);  // 23x32, its only move
    QVERIFY(w.wait_person_turn(kWhite));
    w.play(46, 41);
    QVERIFY(w.wait_person_turn(kBlack));
    w.play(5, 10);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.moves(), 4);
    const Board end = g.terrain;

    QTemporaryDir out;
    const QString report = out.filePath(QString::fromLatin1(kReportFileName));
    write_file(report, "old");
    int asked = 0;
    QString opened;
    AnalysisDialogHooks& hooks = analysis_dialog_hooks();
    hooks.choose_folder = [&](QString& folder) {
      folder = out.path();
      return true;
    };
    hooks.confirm_overwrite = [&] {
      ++asked;
      return true;
    };
    hooks.header_dialog = [](TFormSav_PDN_& d) {
      d.Edit_evenement->setText(QStringLiteral("Essai"));
      d.Edit_blancs->setText(QStringLiteral("Blanc"));
      d.Edit_noirs->setText(QStringLiteral("Noir"));
      d.RadioButton1->setChecked(true);
      d.Edit_temps->setText(QStringLiteral("1"));
      return true;
    };
    hooks.open_report = [&](const QString& path) { opened = path; };

    // The bar as the window's events see it during the walk.
    int shown_maximum = -1, shown_value = -1;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
      if (!w.form->ProgressBar1->isVisible()) return;
      shown_maximum = w.form->ProgressBar1->maximum();
      shown_value = std::max(shown_value, w.form->ProgressBar1->value());
    });
    sampler.start(5);
    const int lbx_height = w.form->Lbx_Eval->height();
    trigger(w, "Analyserlapartie1");
    sampler.stop();

    QCOMPARE(asked, 1);
    QCOMPARE(opened, report);
    QVERIFY(!w.messages.empty());
    QVERIFY(QString::fromStdString(w.messages.back()).contains(QStringLiteral("terminée")));
    const std::string html = read_all(report);
    QVERIFY(html.find("<html") != std::string::npos || html.find("<HTML") != std::string::npos);
    QVERIFY(html.find("Essai") != std::string::npos);
    QVERIFY(html.find("33-28") != std::string::npos);
    QVERIFY(is_bitmap(out.filePath(QStringLiteral("damier_debut.bmp")), kPictureSize,
                      kPictureSize));
    // The hanging move is a bad move: its picture.
    const QStringList move_pictures =
        QDir(out.path()).entryList({QStringLiteral("damier-coup*.bmp")}, QDir::Files);
    QVERIFY2(!move_pictures.isEmpty(), html.c_str());
    for (const QString& name : move_pictures)
      QVERIFY(is_bitmap(out.filePath(name), kPictureSize, kPictureSize));
    for (const QString& name : move_pictures)
      QVERIFY(html.find(name.toStdString()) != std::string::npos);

    QCOMPARE(shown_maximum, progress_maximum(g));
    QVERIFY(shown_value >= 1);
    QVERIFY(w.form->ProgressBar1->isHidden());
    QCOMPARE(w.form->Lbx_Eval->height(), lbx_height);
    QCOMPARE(w.cursor(), 4);
    QCOMPARE(w.moves(), 4);
    QVERIFY(g.terrain == end);

    // The graph's own page, shown: a point per move the report scored.
    EvaluationGraph* graph = w.form->Graphique;
    QVERIFY(graph);
    QCOMPARE(w.form->TabbedNotebook1->currentWidget(), graph);
    QCOMPARE(w.form->TabbedNotebook1->tabToolTip(w.form->TabbedNotebook1->indexOf(graph)),
             QStringLiteral("Graphique"));
    QCOMPARE(graph->points().size(), count_of(html, "Evalu\xE9 \xE0 "));
    QCOMPARE(graph->points().size(), size_t(2));  // 33-28 and 46-41
    QVERIFY(html.find("<svg") != std::string::npos);

    // A click on a point shows the position after its move. In "Joueur /
    // Machine" the engine would be to move there: nobody gets the move, the
    // record stays whole.
    Board after_first;
    std::memcpy(after_first.data(), g.record.block.start_position, kSquares);
    after_first[32] = kEmpty;
    after_first[27] = kWhiteMan;
    g.game_mode = kModeEngineBlack;
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, graph->point_position(0));
    w.settle(300);
    QCOMPARE(w.cursor(), 1);
    QCOMPARE(w.moves(), 4);
    QVERIFY(g.terrain == after_first);
    QVERIFY(g.sav_terrain == after_first);
    QCOMPARE(graph->selected(), 0);
    QCOMPARE(w.form->LblTrait->text(), QStringLiteral("Trait aux Noirs"));
    // Between points nothing happens; in "Joueur / Joueur" the person to
    // move after the point's move gets the move.
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    w.settle();
    QCOMPARE(w.cursor(), 1);
    g.game_mode = kModeTwoPersons;
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, graph->point_position(1));
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.cursor(), 3);
    QCOMPARE(w.moves(), 4);

    // Once the game is another one the graph takes no click.
    w.position(std::string(kInitialPositionText).c_str(), kWhite);
    QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, graph->point_position(0));
    w.settle();
    QCOMPARE(w.cursor(), 0);
  }

  // The header dialog comes filled with the names, event, date, result and
  // round of the game loaded from PDN; after a new game, with the names only.
  void header_prefilled_from_the_loaded_game() {
    Window w;
    ALTAIER& g = w.game();
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("parties.pdn"));
    write_file(file,
               "[Event \"Open\"]\n[Date \"2023.05.17\"]\n[White \"Zeta\"]\n[Black \"Alpha\"]\n"
               "[Result \"1-0\"]\n[Round \"3\"]\n\n1. 32-28 19-23 1-0\n\n");
    g.on_file_dialog = [&](bool save, const std::string&, std::string& name) {
      name = file.toStdString();
      return !save;
    };
    // The picker: its first game, Valider.
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TForm_PDN*>(QApplication::activeModalWidget());
      if (d == nullptr || !d->isVisible()) return;
      picker.stop();
      d->StringGrid1->setCurrentIndex(d->StringGrid1->model()->index(0, 0));
      d->BtValider->click();
    });
    picker.start(5);
    trigger(w, "Lireunepartie1");
    QCOMPARE(w.moves(), 2);

    QTemporaryDir out;
    AnalysisDialogHooks& hooks = analysis_dialog_hooks();
    hooks.choose_folder = [&](QString& folder) {
      folder = out.path();
      return true;
    };
    PdnHeader shown;
    hooks.header_dialog = [&](TFormSav_PDN_& d) {
      shown = d.header();
      return false;  // nothing analysed
    };
    trigger(w, "Analyserlapartie1");
    QCOMPARE(QString::fromStdString(shown.white), QStringLiteral("Zeta"));
    QCOMPARE(QString::fromStdString(shown.black), QStringLiteral("Alpha"));
    QCOMPARE(QString::fromStdString(shown.event), QStringLiteral("Open"));
    QCOMPARE(QString::fromStdString(shown.date), QStringLiteral("2023.05.17"));
    QCOMPARE(QString::fromStdString(shown.result), QStringLiteral("1-0"));
    QCOMPARE(QString::fromStdString(shown.round), QStringLiteral("3"));

    w.form->JoueurJoueur2->trigger();
    w.settle();
    shown = PdnHeader{};
    trigger(w, "Analyserlapartie1");
    QCOMPARE(QString::fromStdString(shown.white), QStringLiteral("Zeta"));
    QCOMPARE(QString::fromStdString(shown.black), QStringLiteral("Alpha"));
    QCOMPARE(QString::fromStdString(shown.event), QString());
    QCOMPARE(shown.date, PdnToday());
    QCOMPARE(QString::fromStdString(shown.result), QStringLiteral("1-0"));  // the list's first
  }
};

QTEST_MAIN(TestAnalysisWindow)
#include "tst_analysis_window.moc"
