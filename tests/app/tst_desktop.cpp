// The window as a desktop program: the real file dialogs and their first
// names, Qt's own texts in French, the time-control dialog's focus, the
// window's buttons, the clocks during a set-up, and how fast commands act
// while the engine thinks on the person's time.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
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
    set_up_application(*qApp);
    QCOMPARE(QApplication::applicationName(), QStringLiteral("altai"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QApplication::applicationName());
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
