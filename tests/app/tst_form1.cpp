// The main window: a person's game by clicks on the board, the engine's
// replies, "Machine Joue", navigation and replay, the rule for commands that
// arrive while work runs, clocks, switches, the items not built yet.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/form_cadence.h"
#include "app/form_config_moteur.h"
#include "app/form_lancement.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "game/time_control.h"
#include "support/ini_file.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

const std::string kInitial(kInitialPositionText);

Board board_of(const std::string& text) {
  Board b;
  read_position_text(text, b);
  return b;
}

}  // namespace

class TestForm1 : public QObject {
  Q_OBJECT

 private slots:
  // Start-up: a "Joueur / Machine" game from the initial position, White to
  // move by a person, the labels filled.
  void first_game() {
    Window w;
    ALTAIER& g = w.game();
    QCOMPARE(w.form->size(), QSize(971, 815));
    QCOMPARE(g.game_mode, 2);
    QCOMPARE(g.sav_terrain, board_of(kInitial));
    // The designed caption "Trait aux blancs" is a key of the language list
    // from the window's creation on, and keys match whatever their case.
    QCOMPARE(w.form->LblTrait->text().toLower(), QStringLiteral("trait aux blancs"));
    QCOMPARE(w.form->LblNoCoup->text(), QStringLiteral("Coup n° 1"));
    QCOMPARE(w.form->Lbl_PB->text(), QStringLiteral("20"));
    QCOMPARE(w.form->Lbl_PN->text(), QStringLiteral("20"));
    QCOMPARE(w.form->LblTempsBlanc->text().left(6), QStringLiteral("00:00:"));
    QCOMPARE(w.form->CbxTypeMatch->currentIndex(), 0);
    QCOMPARE(w.form->Lbx_ListeCoups->count(), 0);
    QVERIFY(w.messages.empty());
  }

  // Start-up: started from the build folder, which holds the book and the
  // databases, the status strip stays hidden; from a folder without them
  // (the tests' own folder holds none either), it names the missing files
  // and the folders looked in.
  void status_strip_names_missing_data_files() {
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral(ALTAI_BUILD_FOLDER)));
    {
      Window w;
      QVERIFY(w.form->Panel2->isHidden());
    }
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    Window w;
    QDir::setCurrent(before);
    QVERIFY(w.form->Panel2->isVisible());
    const QString text = w.form->Panel2->text();
    QVERIFY2(text.startsWith(QStringLiteral("Fichiers absents : ALTAI.BIB, d_d.fin, d_p.fin")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("(cherchés dans ") +
                           QDir(empty.path()).canonicalPath() + QStringLiteral(", ") +
                           QCoreApplication::applicationDirPath()),
             qPrintable(text));
  }

  // Start-up: the first game is set up behind the splash, before it goes.
  void first_game_ready_when_the_splash_goes() {
    Window w(false);
    TFormLancement splash;
    int64_t now = 0;
    splash.show_until(now, 2000, [&] { return now += 50; });
    QVERIFY(!splash.isVisible());
    ALTAIER& g = w.game();
    QCOMPARE(g.game_mode, 2);
    QVERIFY(g.entry_allowed);
    QCOMPARE(g.human_side, kWhite);
    QCOMPARE(g.sav_terrain, board_of(kInitial));
  }

  // Quiet moves: one click on a man with one move, two clicks on one with
  // two, one click on an empty square only one move reaches; clicks that fit
  // no move change nothing.
  void quiet_moves_by_clicks() {
    Window w;
    ALTAIER& g = w.game();
    w.position(kInitial.c_str(), kWhite);

    // 35 has one move: it goes at once.
    w.click(35);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.moves(), 1);
    QCOMPARE(g.terrain[34], kEmpty);
    QCOMPARE(g.terrain[29], kWhiteMan);
    QCOMPARE(w.move_list(), std::vector<std::string>{"  1 - 35-30       "});

    // 19 has two: both squares are marked, the second click picks one.
    w.click(19);
    QCOMPARE(g.entry_clicks, 1);
    QCOMPARE(int(g.entry_marks[22]), 1);
    QCOMPARE(int(g.entry_marks[23]), 1);
    QCOMPARE(std::count(g.entry_marks.begin(), g.entry_marks.end(), 1), 2L);
    w.click(23);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.move_list(), std::vector<std::string>{"  1 - 35-30  19-23"});
    QCOMPARE(g.sav_terrain, g.terrain);

    // Nothing: an empty square two moves reach (32-28, 33-28), a man that
    // cannot move, a light cell, the frame line, a black man.
    const Board before = g.terrain;
    for (int n : {28, 46, 20}) w.click(n);
    w.click_at(10 + 5, 40 + 5);       // light cell of the top row
    w.click_at(730, 40 + 70 * 6 + 5);  // frame at x = 730
    w.click_at(10 + 72 * 5 + 5, 740);  // frame at y = 740
    QCOMPARE(g.entry_clicks, 0);
    QCOMPARE(w.moves(), 2);
    QCOMPARE(g.terrain, before);

    // The empty square 26 is reached by 31-26 only.
    w.click(26);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.moves(), 3);
    QCOMPARE(g.terrain[25], kWhiteMan);
    QCOMPARE(g.terrain[30], kEmpty);
    QVERIFY(w.messages.empty());  // in particular no "terrain <> sav_terrain"
  }

  // The right button puts back a piece chosen with one click; after the
  // first jump of a capture it does nothing.
  void right_button_cancels() {
    Window w;
    ALTAIER& g = w.game();
    w.position(kInitial.c_str(), kWhite);
    w.click(32);
    QCOMPARE(g.entry_clicks, 1);
    w.click(1, Qt::RightButton);  // anywhere on the board
    QCOMPARE(g.entry_clicks, 0);
    QCOMPARE(std::count(g.entry_marks.begin(), g.entry_marks.end(), 1), 0L);
    w.click(33);
    QCOMPARE(int(g.entry_marks[27]), 1);
    QCOMPARE(int(g.entry_marks[28]), 1);
    w.click(29);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(g.terrain[28], kWhiteMan);
  }

  // 32x12 and 32x14 both jump 28 first: three clicks, the first captured man
  // crossed out and gone from the screen after the second.
  void two_piece_capture_in_three_clicks() {
    Window w;
    ALTAIER& g = w.game();
    w.position(position_text({32}, {28, 18, 19, 3}).c_str(), kWhite);
    w.click(32);
    QCOMPARE(g.entry_clicks, 1);
    QCOMPARE(int(g.entry_marks[22]), 1);  // 23, the common landing square
    w.click(23);
    QCOMPARE(g.entry_clicks, 2);
    QCOMPARE(g.sav_terrain[27], kEmpty);     // 28 taken off the screen
    QCOMPARE(g.terrain[27], kBlackMan);      // the game has not moved yet
    QCOMPARE(g.sav_terrain[22], kWhiteMan);  // the man stands on 23
    QCOMPARE(int(g.entry_marks[11]), 1);
    QCOMPARE(int(g.entry_marks[13]), 1);
    w.click(5, Qt::RightButton);  // no cancel once a jump is entered
    QCOMPARE(g.entry_clicks, 2);
    w.click(12);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.move_list(), std::vector<std::string>{"  1 - 32x12       "});
    QCOMPARE(g.terrain, board_of(position_text({12}, {19, 3})));
    QVERIFY(w.messages.empty());
  }

  // Four men round 27, 18 and 29: the white man on 38 takes all four and
  // comes back to 38 either way round. The destination does not tell the
  // two apart; the first landing square does.
  void ambiguous_capture_resolved_by_landing_square() {
    Window w;
    ALTAIER& g = w.game();
    w.position(position_text({38}, {32, 33, 22, 23, 5}).c_str(), kWhite);
    QCOMPARE(g.entry_count, 2);
    w.click(38);
    QCOMPARE(int(g.entry_marks[26]), 1);  // 27
    QCOMPARE(int(g.entry_marks[28]), 1);  // 29
    w.click(29);
    QCOMPARE(g.sav_terrain[32], kEmpty);  // 33 taken off first
    QCOMPARE(g.sav_terrain[31], kBlackMan);
    QCOMPARE(int(g.entry_marks[17]), 1);  // then 18 only
    for (int n : {18, 27}) w.click(n);
    QCOMPARE(int(g.entry_marks[37]), 1);  // back to 38
    w.click(38);
    QVERIFY(w.wait_person_turn(kBlack));
    const Move& m = g.record.moves[0];
    QCOMPARE(int(m.captured[0]), 32);  // 33, 23, 22, 32 in that order
    QCOMPARE(int(m.captured[1]), 22);
    QCOMPARE(int(m.captured[2]), 21);
    QCOMPARE(int(m.captured[3]), 31);
    QCOMPARE(g.terrain, board_of(position_text({38}, {5})));
    QCOMPARE(g.sav_terrain, g.terrain);
    QVERIFY(w.messages.empty());
  }

  // "Joueur / Machine": the engine answers the person's move; "Machine /
  // Joueur": it opens and the person plays Black.
  void engine_answers_in_modes_1_and_2() {
    Window w;
    ALTAIER& g = w.game();
    w.form->JoueurMachine1->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(g.game_mode, 2);
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.moves(), 2);
    const std::string line = w.move_list().at(0);
    QCOMPARE(line.substr(0, 12), std::string("  1 - 32-28 "));
    QCOMPARE(line.substr(13, 5), move_text(g.record.moves[1]));
    QCOMPARE(w.form->Lbl_coup_joue->text().toStdString(), move_text(g.record.moves[1]));
    QVERIFY(!w.form->Lbl_Prof->text().isEmpty());
    QVERIFY(w.form->Lbx_Eval->count() > 0);
    // The engine played Black: its line starts in the right-hand column.
    QVERIFY(w.form->Lbx_Eval->item(0)->text().startsWith(QStringLiteral("...   ")));
    QCOMPARE(g.sav_terrain, g.terrain);

    w.form->MachineJoueur1->trigger();
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(g.game_mode, 1);
    QCOMPARE(w.moves(), 1);
    QCOMPARE(w.form->LblTrait->text().toLower(), QStringLiteral("trait aux noirs"));
    QVERIFY(!w.form->Lbx_Eval->item(0)->text().startsWith(QStringLiteral("...")));
    QVERIFY(w.messages.empty());
  }

  // "Machine Joue": nothing in a demonstration; one engine move in
  // "Joueur / Joueur", which stays so; in "Joueur / Machine" on White's turn
  // the engine takes White.
  void machine_joue_in_the_three_modes() {
    Window w;
    ALTAIER& g = w.game();
    // Mode 4 set on a person's turn starts nothing, and the button adds nothing.
    w.form->MachineMachine1->trigger();
    QCOMPARE(g.game_mode, 4);
    w.form->SBt_Machine_joue->click();
    w.settle(200);
    QCOMPARE(w.moves(), 0);
    QCOMPARE(g.game_mode, 4);

    w.form->JoueurJoueur2->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    w.form->SBt_Machine_joue->click();
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.moves(), 1);
    QCOMPARE(g.game_mode, 3);

    w.form->JoueurMachine1->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    w.form->SBt_Machine_joue->click();
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(g.game_mode, 1);
    QCOMPARE(w.moves(), 1);
  }

  // Back, forward, start, end and the move list's double click, each
  // showing the position rebuilt from the record.
  void navigation() {
    Window w;
    ALTAIER& g = w.game();
    w.form->JoueurJoueur2->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    std::vector<Board> after{g.terrain};
    const int moves[][2] = {{32, 28}, {19, 23}, {28, 19}, {14, 23}};
    for (const auto& m : moves) {
      const int side = g.human_side;
      if (m[0] == 28) {
        w.click(28);  // the capture 28x19 is the only move of 28
      } else {
        w.play(m[0], m[1]);
      }
      QVERIFY(w.wait_person_turn(1 - side));
      after.push_back(g.terrain);
    }
    QCOMPARE(w.moves(), 4);
    struct Step {
      QToolButton* button;
      int cursor;
    };
    const Step steps[] = {{w.form->SpeedButton3, 3}, {w.form->SpeedButton3, 2},
                          {w.form->SpeedButton4, 3}, {w.form->SpeedButton9, 0},
                          {w.form->SpeedButton10, 4}, {w.form->SpeedButton3, 3}};
    for (const Step& s : steps) {
      s.button->click();
      w.settle();
      QCOMPARE(w.cursor(), s.cursor);
      QCOMPARE(g.sav_terrain, after[static_cast<size_t>(s.cursor)]);
    }
    QCOMPARE(w.moves(), 4);
    // Forward at the end of the record does nothing.
    w.form->SpeedButton10->click();
    w.settle();
    w.form->SpeedButton4->click();
    w.settle();
    QCOMPARE(w.cursor(), 4);
    // After "Position finale" the person to move there has the move.
    QVERIFY(w.wait_person_turn(kWhite));
    w.form->SpeedButton3->click();
    QVERIFY(w.wait_person_turn(kBlack));
    // Double click on line 1 for the person playing Black: before Black's
    // reply of that line.
    w.form->Lbx_ListeCoups->setCurrentRow(0);
    w.form->Lbx_ListeCoupsDblClick();
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(w.cursor(), 1);
    QCOMPARE(g.sav_terrain, after[1]);
    // A new move there cuts the record and the list.
    w.play(20, 24);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.moves(), 2);
    QCOMPARE(w.move_list(), std::vector<std::string>{"  1 - 32-28  20-24"});
  }

  // "Revoir la partie" shows the whole game again; "Arrêter" stops it where
  // it is, with the move to the side to play there.
  void replay_and_its_stop() {
    Window w;
    ALTAIER& g = w.game();
    w.form->JoueurJoueur2->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    std::vector<Board> after{g.terrain};
    const int moves[][2] = {{35, 30}, {16, 21}, {40, 35}, {17, 22}, {45, 40}, {18, 23}};
    for (const auto& m : moves) {
      const int side = g.human_side;
      w.play(m[0], m[1]);
      QVERIFY(w.wait_person_turn(1 - side));
      after.push_back(g.terrain);
    }
    w.form->SpeedButton9->click();
    w.settle();
    QCOMPARE(w.cursor(), 0);

    w.form->SBt_rejouer_auto->click();
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(w.cursor(), 6);
    QCOMPARE(g.sav_terrain, after[6]);

    // With the animation on, stop once two moves have been shown.
    g.animation_percent = 100;
    int shown = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      shown = g.form().Lbl_coup_joue->text() == QStringLiteral("16-21") ? 2 : shown;
      if (shown == 2) w.form->BtArreter->click();
    });
    watch.start(20);
    w.form->SBt_rejouer_auto->click();
    watch.stop();
    w.settle();
    const int k = w.cursor();
    QVERIFY2(k >= 2 && k < 6, qPrintable(QString::number(k)));
    QCOMPARE(g.sav_terrain, after[static_cast<size_t>(k)]);
    QVERIFY(w.wait_person_turn(k % 2 == 0 ? kWhite : kBlack));
    QCOMPARE(w.moves(), 6);
  }

  // A command given while the engine thinks on its own move stops that
  // search; the engine plays what it has and the command runs afterwards:
  // "Reculer" then takes back the person's move and the reply.
  void back_during_the_engines_move() {
    Window w;
    ALTAIER& g = w.game();
    g.fixed_allocation = 30;
    g.max_depth_limit = 0;
    w.play(32, 28);
    QTimer watch;
    bool pressed = false;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!pressed && w.form->working() && !w.form->Lbl_Prof->text().isEmpty()) {
        pressed = true;
        w.form->SpeedButton3->click();
      }
    });
    watch.start(20);
    QVERIFY(w.wait_person_turn(kWhite, 15000));
    QVERIFY(pressed);
    QCOMPARE(w.moves(), 2);
    QCOMPARE(w.cursor(), 0);
    QCOMPARE(g.sav_terrain, board_of(kInitial));
  }

  // While the engine thinks on the person's time, "Reculer" stops that
  // search, and the position then goes back as with the engine idle.
  void back_while_pondering() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    bool pressed = false;
    int busy_when_pressed = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!pressed && g.engine_busy) {
        pressed = true;
        w.form->SpeedButton3->click();
        busy_when_pressed = g.engine_busy;  // the click only asked the search to stop
      }
    });
    watch.start(20);
    w.play(32, 28);  // the engine answers, then thinks on the person's time
    QVERIFY(w.wait_person_turn(kWhite));
    watch.stop();
    QVERIFY2(pressed, "the engine did not think on the person's time");
    QCOMPARE(busy_when_pressed, 1);
    QCOMPARE(int(g.engine_busy), 0);
    QCOMPARE(w.cursor(), 0);
    QCOMPARE(w.moves(), 2);
    QCOMPARE(g.sav_terrain, board_of(kInitial));
    QCOMPARE(g.terrain, board_of(kInitial));
  }

  // A click on the board while the engine thinks on the person's time stops
  // that search and is then played as if the engine had been idle.
  void click_while_pondering() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    bool clicked = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (!clicked && g.engine_busy) {
        clicked = true;
        g.refl_tps_adv = 0;  // no pondering on the next turn
        w.click(35);         // 35-30, its only move
      }
    });
    watch.start(20);
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    watch.stop();
    QVERIFY2(clicked, "the engine did not think on the person's time");
    QCOMPARE(move_text(g.record.moves[2]), std::string("35-30"));
    QCOMPARE(w.moves(), 4);
    QCOMPARE(g.sav_terrain, g.terrain);
  }

  // Closing while the engine searches: the close waits for the search to
  // stop and the move to be played, then the window goes, and nothing runs
  // after it.
  void close_while_the_engine_searches() {
    Window w(false);
    ALTAIER& g = w.game();
    QVERIFY(w.wait_person_turn(kWhite));
    g.fixed_allocation = 30;
    g.max_depth_limit = 0;
    bool first_close = true;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      if (first_close && w.form->working() && !w.form->Lbl_Prof->text().isEmpty()) {
        first_close = w.form->close();  // refused while the search runs
        QVERIFY(!first_close);
      }
    });
    watch.start(20);
    w.form->JoueurJoueur1->trigger();  // demonstration: the engine plays both sides
    QTRY_VERIFY_WITH_TIMEOUT(!w.form->isVisible(), 15000);
    QVERIFY(!first_close);
    QCOMPARE(w.moves(), 1);
    QTest::qWait(300);
    QCOMPARE(w.moves(), 1);
    QVERIFY(!w.form->working());
  }

  // "Quitter" with nothing running closes at once.
  void quit_when_idle() {
    Window w;
    w.form->Quitter1->trigger();
    QVERIFY(!w.form->isVisible());
  }

  // The clocks count the side to move; a person's move charges its time;
  // "Horloges à 0" restarts the running clock from zero.
  void clocks() {
    Window w;
    ALTAIER& g = w.game();
    int64_t now = 1000;
    g.seconds_source = [&] { return now; };
    w.form->JoueurJoueur2->trigger();
    QVERIFY(w.wait_person_turn(kWhite));
    now += 5;
    w.form->Timer1Timer();
    QCOMPARE(w.form->LblTempsBlanc->text(), QStringLiteral("00:00:05"));
    QCOMPARE(w.form->LblTempsNoir->text(), QStringLiteral("00:00:00"));
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kBlack));
    QCOMPARE(g.elapsed[kWhite], 5);
    now += 3725;
    w.form->Timer1Timer();
    QCOMPARE(w.form->LblTempsNoir->text(), QStringLiteral("01:02:05"));
    QCOMPARE(w.form->LblTempsBlanc->text(), QStringLiteral("00:00:05"));
    w.form->Horloges01->trigger();
    QCOMPARE(w.form->LblTempsBlanc->text(), QStringLiteral("00:00:00"));
    QCOMPARE(w.form->LblTempsNoir->text(), QStringLiteral("00:00:00"));
    now += 2;
    w.form->Timer1Timer();
    QCOMPARE(w.form->LblTempsNoir->text(), QStringLiteral("00:00:02"));
    QCOMPARE(g.elapsed[kWhite], 0);
  }

  // "Niveau de jeu": the values go to the game and to the settings file,
  // with the budget recomputed; "Annuler" changes nothing.
  void time_control_dialog() {
    Window w;
    ALTAIER& g = w.game();
    auto answer = [&](const char* moves, const char* minutes, bool confirm) {
      QTimer::singleShot(0, this, [&, moves, minutes, confirm] {
        w.form->Form_Cadence->Ed_nb_cps->setText(QString::fromLatin1(moves));
        w.form->Form_Cadence->Ed_nb_min->setText(QString::fromLatin1(minutes));
        (confirm ? w.form->Form_Cadence->Button1 : w.form->Form_Cadence->Button2)->click();
      });
      w.form->Autre1->trigger();
    };
    answer("40", "10", true);
    QCOMPARE(g.nb_coups, 40);
    QCOMPARE(g.nb_minutes, 10);
    QCOMPARE(g.remaining[kWhite], 550);
    Settings s = read_settings(w.ini_path());
    QCOMPARE(s.nb_coups, 40);
    QCOMPARE(s.nb_minutes, 10);
    answer("25", "1", false);
    QCOMPARE(g.nb_coups, 40);
    s = read_settings(w.ini_path());
    QCOMPARE(s.nb_minutes, 10);
  }

  // "Moteur": the boxes start from the game's switches; Valider writes them
  // and sets them, so that the engine stops pondering from its next turn.
  void engine_dialog() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    bool ticked = false;
    QTimer::singleShot(0, this, [&] {
      TForm_Config_moteur* d = w.form->Form_Config_moteur;
      ticked = d->Chk_Refl_tps_adv->isChecked() && d->Chk_BibF->isChecked();
      d->Chk_Refl_tps_adv->setChecked(false);
      d->Button1->click();
    });
    w.form->Moteur1->trigger();
    QVERIFY(ticked);
    QCOMPARE(int(g.refl_tps_adv), 0);
    const Settings s = read_settings(w.ini_path());
    QCOMPARE(int(s.refl_tps_adv), 0);
    QCOMPARE(int(s.bib_finales), 1);  // shown only, written back as it was
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));  // no pondering: the turn is idle
    QCOMPARE(int(g.engine_busy), 0);
  }

  // The fort profile with threads: Valider writes "moteur" and "threads",
  // the engine searches with them, and a window made later starts so.
  void engine_dialog_threads() {
    Window w;
    ALTAIER& g = w.game();
    QTimer::singleShot(0, this, [&] {
      TForm_Config_moteur* d = w.form->Form_Config_moteur;
      d->Cmb_Moteur->setCurrentIndex(1);
      d->Spin_Threads->setValue(3);
      d->Button1->click();
    });
    w.form->Moteur1->trigger();
    QVERIFY(g.fort.fort());
    QCOMPARE(g.search_threads, 3);
    QCOMPARE(g.helper_count(), 2);
    Settings s = read_settings(w.ini_path());
    QCOMPARE(s.moteur, std::string("fort"));
    QCOMPARE(s.threads, 3);
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));  // the engine answered with its helpers
    QCOMPARE(g.record.block.cursor, 2);

    const std::string ini = w.ini_path();
    w.form.reset();
    set_settings_path(ini);
    {
      TForm1 again;
      QCOMPARE(again.game().search_threads, 3);
      QCOMPARE(again.game().helper_count(), 2);
    }
    // A number out of range in the file reads as one thread.
    IniFile(ini).write_int(kSectionConfig, "threads", 65);
    {
      TForm1 again;
      QCOMPARE(again.game().search_threads, 1);
      QCOMPARE(again.game().helper_count(), 0);
    }
    set_settings_path("");
  }

  // The display switches: ticks, game flags and the settings file.
  void display_switches() {
    Window w;
    ALTAIER& g = w.game();
    QVERIFY(w.form->pions3d1->isChecked());
    QVERIFY(w.form->afficherlanotation1->isChecked());
    const QImage with_3d = g.compose_square(kBlackMan, 0);
    w.form->pions3d1->trigger();
    QCOMPARE(g.pieces_3d, 0);
    QVERIFY(!w.form->pions3d1->isChecked());
    QCOMPARE(read_settings(w.ini_path()).pions_3d, 0);
    QVERIFY(g.compose_square(kBlackMan, 0) != with_3d);
    w.form->pions3d1->trigger();
    QCOMPARE(g.pieces_3d, 1);
    QCOMPARE(read_settings(w.ini_path()).pions_3d, 1);
    QCOMPARE(g.compose_square(kBlackMan, 0), with_3d);

    w.form->afficherlanotation1->trigger();
    QCOMPARE(int(g.show_square_numbers), 0);
    QCOMPARE(int(read_settings(w.ini_path()).aff_num_cases), 0);
    w.form->Beep1->trigger();
    QCOMPARE(int(g.beep_on_move), 1);

    // A window made with those settings starts with them.
    const std::string ini = w.ini_path();
    w.form.reset();
    set_settings_path(ini);
    TForm1 again;
    QVERIFY(!again.afficherlanotation1->isChecked());
    QCOMPARE(int(again.game().show_square_numbers), 0);
    QCOMPARE(int(again.game().beep_on_move), 0);  // not saved
    set_settings_path("");
  }

  // The move list's page and the set-up page: the set-up page holds the
  // notebook until "Annuler", and its clicks edit the displayed board only.
  void setup_page_holds_the_notebook() {
    Window w;
    ALTAIER& g = w.game();
    QTabWidget* tabs = w.form->TabbedNotebook1;
    tabs->setCurrentIndex(1);
    QCOMPARE(tabs->currentIndex(), 1);
    tabs->setCurrentIndex(2);
    QCOMPARE(int(g.setup_mode), 1);
    tabs->setCurrentIndex(0);
    QCOMPARE(tabs->currentIndex(), 2);  // refused
    w.click(25);                        // empty: a white man
    w.click(25);                        // a white king
    w.click(1, Qt::RightButton);        // black man: a black king
    QCOMPARE(g.sav_terrain[24], kWhiteKing);
    QCOMPARE(g.sav_terrain[0], kBlackKing);
    QCOMPARE(g.terrain, board_of(kInitial));
    w.form->BtAnnuler->click();
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(int(g.setup_mode), 0);
    QCOMPARE(g.sav_terrain, board_of(kInitial));
  }

  // A language file replaces the menus' captions, the labels the game
  // writes and the messages.
  void language_file() {
    Window w(true, {"&Fichier=&File", "&Nouvelle Partie=&New game", "Trait aux Blancs=White to move",
                    "Fin de la partie=Game over", "Blancs gagnent=White wins",
                    "Lancer Tests=Run tests", "Reculer=Back"});
    QCOMPARE(w.form->Fichier1->title(), QStringLiteral("&File"));
    QCOMPARE(w.form->NouvellePartie1->title(), QStringLiteral("&New game"));
    QCOMPARE(w.form->Tests1->text(), QStringLiteral("Run tests"));
    QCOMPARE(w.form->SpeedButton3->toolTip(), QStringLiteral("Back"));
    QCOMPARE(w.form->LblTrait->text(), QStringLiteral("White to move"));
    QCOMPARE(w.form->Reculer1->text(), QStringLiteral("&Reculer"));  // a key of its own
    // Black to move without a piece: White has won.
    w.game().setup_position(3, kBlack, position_text({28}));
    w.settle();
    QCOMPARE(w.messages, std::vector<std::string>{"Game over: White wins"});
  }

  // Every command that carries a deferred code, given while the engine
  // "ponders", stops the search with its own code and changes nothing.
  void busy_rule_defers_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("code");
    QTest::newRow("Nouvelle Partie") << "JoueurJoueur2" << int(kCmdNewGame);
    QTest::newRow("Reculer") << "Reculer1" << int(kCmdBack);
    QTest::newRow("Avancer") << "Avancer1" << int(kCmdForward);
    QTest::newRow("Debut") << "Dbutdepartie1" << int(kCmdStartOfGame);
    QTest::newRow("Fin") << "Findepartie1" << int(kCmdEndOfGame);
    QTest::newRow("Charger") << "Chargerunepartie1" << int(kCmdLoadGame);
    QTest::newRow("Sauvegarder") << "Sauverlapartie1" << int(kCmdSaveGame);
    QTest::newRow("Moteur") << "Moteur1" << int(kCmdEngineDialog);
    QTest::newRow("Analyser") << "Analyserlapartie1" << int(kCmdAnalyse);
    QTest::newRow("PDN charger") << "Lireunepartie1" << int(kCmdLoadPdn);
    QTest::newRow("PDN sauvegarder") << "Sauverlapartie2" << int(kCmdSavePdn);
  }
  void busy_rule_defers() {
    QFETCH(QString, item);
    QFETCH(int, code);
    Window w;
    ALTAIER& g = w.game();
    g.engine_busy = 1;
    w.form->findChild<QAction*>(item)->trigger();
    QCOMPARE(g.pending_command, code);
    QCOMPARE(int(g.stop_requested), 1);
    QCOMPARE(g.game_mode, 2);
    QVERIFY(w.messages.empty());
    g.engine_busy = 0;
    g.stop_requested = 0;
    g.pending_command = 0;
  }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
