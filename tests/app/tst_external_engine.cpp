// "Moteur externe (Hub)...": the engine dialog's choice, an engine program
// playing the engine's side in the window with its report, and programs
// that fail without harm to the window or the game.
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/form_config_moteur.h"
#include "form1_fixture.h"

using namespace altai;

// The first test works on the dialog alone. The others play in a full window with a command set as
// the external engine, and the person plays White, so the program is asked for Black's reply.
class TestExternalEngine : public QObject {
  Q_OBJECT

 private slots:
  void dialog_chooses_the_command() {
    TForm_Config_moteur d;
    QCOMPARE(d.size(), QSize(233, 254));  // with the threads row
    QCOMPARE(d.Btn_Hub->text(), QStringLiteral("Moteur externe (Hub)..."));
    QVERIFY(d.rect().contains(d.Btn_Hub->geometry()));
    d.fill({true, true, false, false, "old hub"});
    std::string offered;
    // The callback receives the current command and returns an optional: no value means cancelled,
    // while an empty string is a real choice that clears the command.
    d.choose_command = [&](const std::string& current) -> std::optional<std::string> {
      offered = current;
      return std::string("/opt/engine hub");
    };
    d.show();
    QTest::mouseClick(d.Btn_Hub, Qt::LeftButton);
    QCOMPARE(offered, std::string("old hub"));
    QCOMPARE(d.values().hub_command, std::string("/opt/engine hub"));
    QCOMPARE(d.Btn_Hub->toolTip(), QStringLiteral("/opt/engine hub"));
    // Cancelled: the command stays; chosen empty: our own engine.
    d.choose_command = [](const std::string&) { return std::optional<std::string>(); };
    QTest::mouseClick(d.Btn_Hub, Qt::LeftButton);
    QCOMPARE(d.values().hub_command, std::string("/opt/engine hub"));
    d.choose_command = [](const std::string&) { return std::optional<std::string>(""); };
    QTest::mouseClick(d.Btn_Hub, Qt::LeftButton);
    QCOMPARE(d.values().hub_command, std::string());
    QCOMPARE(d.values().refl_tps_adv, false);
  }

  void engine_program_plays_the_engine_side() {
    Window w;
    ALTAIER& g = w.game();
    // The inner quotes keep the program's path in one piece should it contain blanks.
    const std::string command = std::string("'") + ALTAI_CLI + "' hub book=false";
    g.external_engine.set_command(command);
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.moves(), 2);
    QCOMPARE(w.form->Lbl_coup_joue->text().toStdString(), move_text(g.record.moves[1]));
    QVERIFY(w.form->Lbx_Eval->count() > 0);  // its info lines
    // The leading dots put the line in Black's column, the side the program plays.
    QVERIFY(w.form->Lbx_Eval->item(0)->text().startsWith(QStringLiteral("...   ")));
    QCOMPARE(g.sav_terrain, g.terrain);
    QVERIFY(w.messages.empty());
    // The dialog shows the command and takes it away: our own engine again.
    w.form->Form_Config_moteur->choose_command = [](const std::string&) {
      return std::optional<std::string>("");
    };
    std::string shown;
    // Triggering Moteur1 blocks while the dialog is open, so the clicks are queued first and run
    // from the dialog's own event loop. The command is read before Btn_Hub clears it, and Button1
    // then confirms the change.
    QTimer::singleShot(0, [&] {
      TForm_Config_moteur* d = w.form->Form_Config_moteur;
      shown = d->values().hub_command;
      d->Btn_Hub->click();
      d->Button1->click();
    });
    w.form->Moteur1->trigger();
    QCOMPARE(shown, command);
    QVERIFY(!g.external_engine.active());
  }

  void failing_programs_leave_the_move_to_our_engine() {
    // Each command fails at a later stage: it cannot be started, it exits without answering, it
    // quits with code 3 after the opening exchange, or it answers with a move Black cannot make,
    // since 50 holds a white man.
    const char* commands[] = {
        "/no/such/engine hub",
        "true",
        "sh -c 'read a; echo wait; read b; echo ready; read c; read d; read e; read f; exit 3'",
        "sh -c 'read a; echo wait; read b; echo ready; read c; read d; read e; read f; "
        "echo done move=50-45'",
    };
    // A new window for each command starts with no moves and no messages, so the counts below
    // belong to that program alone.
    for (const char* command : commands) {
      Window w;
      ALTAIER& g = w.game();
      g.external_engine.set_command(command);
      w.play(32, 28);
      QVERIFY2(w.wait_person_turn(kWhite), command);
      QCOMPARE(w.moves(), 2);  // our engine played Black's move
      QCOMPARE(g.sav_terrain, g.terrain);
      QCOMPARE(int(w.messages.size()), 1);
      // rfind with position 0 can match only at the start, so this checks the prefix.
      QVERIFY2(w.messages[0].rfind("Moteur externe (Hub): ", 0) == 0, w.messages[0].c_str());
      QVERIFY(w.form->isVisible());
    }
  }
};

QTEST_MAIN(TestExternalEngine)
#include "tst_external_engine.moc"
