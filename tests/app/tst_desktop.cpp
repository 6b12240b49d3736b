// The window as a desktop program: the real file dialogs and their first
// names, Qt's own texts in French, the time-control dialog's focus, the
// window's buttons, the clocks during a set-up, and how fast commands act
// while the engine thinks on the person's time.
#include <clocale>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTime>
#include <QTimer>

#include <functional>

#include "app/application.h"
#include "app/form_cadence.h"
#include "form1_fixture.h"
#include "support/ini_file.h"
#include "support/settings.h"

using namespace altai;

namespace {

// Runs act on the first modal dialog of class D that opens, then closes it
// if act left it open; shown tells whether one opened.
template <class D>
class OnModal {
 public:
  explicit OnModal(std::function<void(D*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QPointer<D> d = qobject_cast<D*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      timer_.stop();
      shown = true;
      act_(d);
      if (d && d->isVisible()) d->reject();
    });
    timer_.start(5);
  }
  bool shown = false;

 private:
  std::function<void(D*)> act_;
  QTimer timer_;
};

// The text of a push button of a dialog that has one among texts.
bool has_button(QWidget* dialog, const QString& text) {
  for (const QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return true;
  return false;
}

// The centre of square number (1..50) on the board widget.
QPoint square_centre(Window& w, int number) {
  return w.game().square_origin(number - 1) + QPoint(36, 35) -
         QPoint(board_geometry::kFrameLeft, board_geometry::kFrameTop);
}

// The piece on from dragged with the left button and dropped on to.
void drag(Window& w, int from, int to) {
  const QPoint a = square_centre(w, from), b = square_centre(w, to);
  QTest::mousePress(w.form->board, Qt::LeftButton, Qt::NoModifier, a);
  QTest::mouseMove(w.form->board, (a + b) / 2);
  QTest::mouseMove(w.form->board, b);
  QTest::mouseRelease(w.form->board, Qt::LeftButton, Qt::NoModifier, b);
}

}  // namespace

class TestDesktop : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(install_qt_translations(*qApp));
    // Qt's widget dialogs, as on a desktop without a portal.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  }

  // Each file dialog comes up with its own first name: "partie1.GMZ" for
  // the game file, the last PDN file for the PDN save (none at first),
  // nothing for the PDN open; Qt's buttons speak French.
  void file_dialogs_first_names() {
    Window w;
    const QString last_pdn = w.dir.filePath(QStringLiteral("derniere.pdn"));
    struct Case {
      const char* name;
      std::function<void()> command;
      QString expected;
      bool remember_pdn;
    };
    const Case cases[] = {
        {"open game", [&] { w.form->Sbt_ChargerClick(); }, QStringLiteral("partie1.GMZ"), false},
        {"save game", [&] { w.form->SbtSauverClick(); }, QStringLiteral("partie1.GMZ"), false},
        {"open PDN", [&] { w.form->Lireunepartie1Click(); }, QString(), false},
        {"save PDN, first", [&] { w.form->Sauverlapartie2Click(); }, QString(), false},
        {"save PDN, again", [&] { w.form->Sauverlapartie2Click(); }, QStringLiteral("derniere.pdn"),
         true},
    };
    for (const Case& c : cases) {
      if (c.remember_pdn) {
        IniFile ini(w.ini_path());
        ini.write_string(kSectionPdn, "dernier_fichier", last_pdn.toStdString());
        QVERIFY(ini.save());
      }
      QString name;
      bool french = false;
      OnModal<QFileDialog> dialog([&](QFileDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
        french = has_button(d, QStringLiteral("Annuler"));
      });
      c.command();
      w.settle();
      QVERIFY2(dialog.shown, c.name);
      QVERIFY2(name == c.expected, qPrintable(QStringLiteral("%1: \"%2\"").arg(c.name, name)));
      QVERIFY2(french, c.name);
    }
    QVERIFY(w.messages.empty());
  }

  // "Niveau de jeu" starts in the number of moves with its text selected,
  // wherever the focus was left last time: typing "10 Tab 30" sets 10 moves
  // in 30 minutes each time.
  void time_control_dialog_starts_in_the_first_field() {
    Window w;
    ALTAIER& g = w.game();
    for (int round = 0; round < 2; ++round) {
      bool selected = false;
      OnModal<TForm_Cadence> dialog([&](TForm_Cadence* d) {
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(d->focusWidget(), d->Ed_nb_cps);
        selected = d->Ed_nb_cps->selectedText() == d->Ed_nb_cps->text();
        QTest::keyClicks(d->Ed_nb_cps, QStringLiteral("10"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        QCOMPARE(d->focusWidget(), d->Ed_nb_min);
        QTest::keyClicks(d->Ed_nb_min, QStringLiteral("30"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
      });
      w.form->Autre1Click();
      QVERIFY(dialog.shown);
      QVERIFY(selected);
      QCOMPARE(g.nb_coups, 10);
      QCOMPARE(g.nb_minutes, 30);
      g.nb_coups = 50;  // the next round starts from other values
      g.nb_minutes = 3;
    }
  }

  // The window has no maximize button; the application sets no display
  // name, which Qt would append to every dialog's title.
  void window_buttons_and_titles() {
    Window w;
    const Qt::WindowFlags f = w.form->windowFlags();
    QVERIFY(f & Qt::CustomizeWindowHint);
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(f & Qt::WindowCloseButtonHint);
    // Qt takes the user's locale for the C library too; numbers written to
    // files, reports and engines keep the full stop.
    std::setlocale(LC_NUMERIC, "C.utf8");
    set_up_application(*qApp);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("altai"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QApplication::applicationName());
    QCOMPARE(std::string(std::setlocale(LC_NUMERIC, nullptr)), std::string("C"));
  }

  // While a position is set up no clock runs; "Annuler" starts the waiting
  // clock again; "Valider" keeps the times and starts the mover's clock.
  void clocks_wait_during_the_setup() {
    Window w;
    ALTAIER& g = w.game();
    QVERIFY(g.clock_running());
    QCOMPARE(int(g.clock_side), kWhite);
    g.elapsed[kBlack] = 42;
    for (QPushButton* leave : {w.form->BtAnnuler, w.form->BtValider}) {
      w.form->TabbedNotebook1->setCurrentIndex(2);
      w.settle();
      QVERIFY(g.setup_mode);
      QVERIFY(!g.clock_running());
      w.form->ChBx_Blanc_a_le_trait->setChecked(true);
      w.form->CbxTypeMatch->setCurrentIndex(2);  // Joueur / Joueur
      leave->click();
      QVERIFY(w.wait_person_turn(kWhite));
      QVERIFY(g.clock_running());
      QCOMPARE(int(g.clock_side), kWhite);
      QCOMPARE(g.elapsed[kBlack], 42);
    }
  }

  // A piece dragged to a square that ends only one of its moves plays that
  // move, a capture included; a square that does not decide counts as a
  // click, and the clicks go on from there.
  void moves_by_drag_and_drop() {
    struct Case {
      const char* name;
      std::string position;
      int from, to;
      int clicks_after;            // the entry's clicks once dropped; 0 played
      std::vector<int> then_click;  // the clicks that finish it
      const char* move;
    };
    const Case cases[] = {
        {"quiet move", position_text({32}, {19}), 32, 28, 0, {}, "  1 - 32-28       "},
        {"capture decided by its landing square", position_text({32}, {28, 18, 19, 3}), 32, 12, 0,
         {}, "  1 - 32x12       "},
        {"capture whose end does not decide", position_text({38}, {32, 33, 22, 23, 5}), 38, 29, 2,
         {18, 27, 38}, "  1 - 38x38       "},
        {"not a square of the piece", position_text({32}, {19}), 32, 22, 1, {28},
         "  1 - 32-28       "},
    };
    for (const Case& c : cases) {
      Window w;
      ALTAIER& g = w.game();
      w.position(c.position.c_str(), kWhite);
      drag(w, c.from, c.to);
      w.settle();
      QVERIFY2(g.entry_clicks == c.clicks_after, c.name);
      for (int n : c.then_click) w.click(n);
      QVERIFY2(w.wait_person_turn(kBlack), c.name);
      QVERIFY2(w.move_list() == std::vector<std::string>{c.move},
               qPrintable(QStringLiteral("%1: %2").arg(c.name).arg(w.move_list().empty() ? QString() : QString::fromStdString(w.move_list()[0]))));
      QCOMPARE(g.sav_terrain, g.terrain);
      QVERIFY(w.messages.empty());
    }
  }

  // "Changer le type de partie" ticks the game's type when it opens.
  void game_type_ticked() {
    Window w;
    ALTAIER& g = w.game();
    QMenu* menu = w.form->Changertypedepartie1;
    const std::pair<int, QAction*> ticks[] = {{2, w.form->JoueurMachine2},
                                              {1, w.form->MachineJoueur2},
                                              {3, w.form->JoueurJoueur3},
                                              {4, w.form->MachineMachine1}};
    for (const auto& [mode, item] : ticks) {
      g.game_mode = mode;
      emit menu->aboutToShow();
      for (QAction* a : menu->actions()) QCOMPARE(a->isChecked(), a == item);
    }
    w.form->JoueurJoueur3->trigger();
    QCOMPARE(g.game_mode, 3);
  }

  // "Lancer Tests" without its positions file asks for one and keeps the
  // choice; cancelled, nothing runs and nothing is kept.
  void test_suite_asks_for_its_file() {
    Window w;
    ALTAIER& g = w.game();
    const QString positions = w.dir.filePath(QStringLiteral("positions.txt"));
    QFile f(positions);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a test position\n");
    f.close();
    int asked = 0;
    std::string answer;
    g.on_file_dialog = [&](bool save, const std::string&, std::string& name) {
      ++asked;
      if (save || answer.empty()) return false;
      name = answer;
      return true;
    };
    w.form->Tests1->trigger();
    w.settle();
    QCOMPARE(asked, 1);
    QVERIFY(w.messages.empty());
    QCOMPARE(IniFile(w.ini_path()).read_string(kSectionTests, "fichier_tests", "none"),
             std::string("none"));

    answer = positions.toStdString();
    w.form->Tests1->trigger();
    w.settle();
    QCOMPARE(asked, 2);
    QCOMPARE(w.form->settings().fichier_tests, answer);
    QCOMPARE(IniFile(w.ini_path()).read_string(kSectionTests, "fichier_tests", ""), answer);
    w.form->Tests1->trigger();  // the file is known now
    w.settle();
    QCOMPARE(asked, 2);
  }

  // After a correctly predicted reply the report's time includes the
  // pondering that searched its nodes: the speed is theirs, not the nodes
  // over the instant the move took.
  void speed_after_a_predicted_reply() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    g.max_depth_limit = 30;
    QElapsedTimer busy;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!g.engine_busy) return;
      if (!busy.isValid()) busy.start();
      if (busy.elapsed() > 2500) g.stop_requested = 1;  // two seconds and more of pondering
    });
    watch.start(5);
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    QTRY_VERIFY_WITH_TIMEOUT(busy.isValid() && !g.engine_busy, 20000);
    watch.stop();
    QVERIFY(g.ponder_active);
    const Move expected = g.expected_move;
    if (captured_count(expected) > 0) QSKIP("the predicted reply is a capture");
    QVERIFY(g.ponder_time >= 2);
    const int pondered = g.ponder_time;
    g.refl_tps_adv = 0;  // no new pondering over the report
    w.play(expected.from + 1, expected.to + 1);
    QVERIFY(w.wait_person_turn(kWhite));
    const QTime shown = QTime::fromString(w.form->Lbl_TempsC->text(), QStringLiteral("hh:mm:ss"));
    QVERIFY(shown.isValid());
    const int seconds = QTime(0, 0).secsTo(shown);
    QVERIFY2(seconds >= pondered, qPrintable(w.form->Lbl_TempsC->text()));
    const qulonglong nodes = w.form->Lbl_Noeuds->text().toULongLong();
    const qulonglong speed = w.form->Lbl_Vitesse->text().toULongLong();
    QVERIFY(nodes > 0);
    QVERIFY2(speed <= nodes / static_cast<qulonglong>(pondered),
             qPrintable(w.form->Lbl_Vitesse->text() + QStringLiteral(" n/s for ") +
                        w.form->Lbl_Noeuds->text()));
  }

  // Commands act quickly while the engine thinks on the person's time; the
  // bound is far above the goal of a quarter of a second, the figures are
  // printed.
  void commands_while_pondering_act_at_once() {
    struct Case {
      const char* name;
      std::function<void(Window&)> command;
      std::function<bool(Window&)> done;
    };
    const Case cases[] = {
        {"Reculer", [](Window& w) { w.form->Reculer1->trigger(); },
         [](Window& w) { return w.cursor() == 0; }},
        {"Fin de partie", [](Window& w) { w.form->Findepartie1->trigger(); },
         [](Window& w) { return w.game().mailbox->empty(); }},
        {"Nouvelle Partie", [](Window& w) { w.form->JoueurJoueur2->trigger(); },
         [](Window& w) { return w.moves() == 0 && w.game().game_mode == 3; }},  // Joueur / Joueur
    };
    for (const Case& c : cases) {
      Window w;
      ALTAIER& g = w.game();
      g.refl_tps_adv = 1;
      g.max_depth_limit = 30;  // the pondering itself has no depth limit
      // The watch runs between the events the pondering search lets through.
      QElapsedTimer busy, t;
      qint64 ms = -1;
      bool posted = false;
      QTimer watch;
      connect(&watch, &QTimer::timeout, this, [&] {
        if (!t.isValid()) {
          if (!g.engine_busy) return;
          if (!busy.isValid()) busy.start();
          if (busy.elapsed() < 300) return;  // well into the pondering
          t.start();
          c.command(w);
          // The search posts the deferred command when it has stopped.
          const std::function<void()> schedule = g.mailbox->on_post;
          g.mailbox->on_post = [&posted, schedule] {
            posted = true;
            schedule();
          };
        } else if (ms < 0) {
          // The deferred command was posted once the search stopped, and has run.
          if (posted && c.done(w)) {
            ms = t.elapsed();
            g.refl_tps_adv = 0;  // no further pondering to wait for
            g.stop_requested = 1;
          }
        }
      });
      watch.start(1);
      w.play(32, 28);
      QElapsedTimer wait;
      wait.start();
      while (ms < 0 && wait.elapsed() < 30000) QTest::qWait(5);
      watch.stop();
      QVERIFY2(t.isValid(), "the engine did not think on the person's time");
      qInfo("%s while pondering: %lld ms", c.name, static_cast<long long>(ms));
      QVERIFY2(ms >= 0, c.name);
      QVERIFY2(ms < 2000, c.name);
    }
  }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
