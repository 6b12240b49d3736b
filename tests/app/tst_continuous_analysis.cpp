// "Analyse continue": the engine searches the position on the screen without
// end, follows the board as the person navigates or moves, never plays a
// move itself, gives way to commands and to the close.
//
// The analysis runs inside a window event and lets the others through, so
// the tests act from a timer between those events: a script of steps, each
// polled until it holds, under one bound for the whole script.
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "form1_fixture.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "rules/board_state.h"
#include "rules/move.h"

using namespace altai;

namespace {

class Script {
 public:
  using Step = std::pair<const char*, std::function<bool()>>;

  // Runs the steps in order; false (with the step in failed) when the bound
  // passes first. Then the analysis is stopped, so that the events return.
  bool run(Window& w, std::vector<Step> steps, int bound_ms = 60000) {
    steps_ = std::move(steps);
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (at_ >= steps_.size() || timed_out_) return;
      if (clock.elapsed() > bound_ms) {
        timed_out_ = true;
        ALTAIER& g = w.game();
        qInfo("busy %d analysis %d mode %d cursor %d moves %d entry %d/%d human %d row '%s' depth %d msgs %zu",
              g.engine_busy, g.continuous_analysis, g.game_mode, g.record.block.cursor,
              g.record.block.move_count, g.entry_allowed, g.entry_clicks, g.human_side,
              w.form->Lbx_Eval->count() ? qPrintable(w.form->Lbx_Eval->item(0)->text()) : "",
              w.form->Lbl_Prof->text().toInt(), w.messages.size());
        g.continuous_analysis = 0;
        g.refl_tps_adv = 0;
        g.stop_requested = 1;
        return;
      }
      if (steps_[at_].second()) ++at_;
    });
    timer.start(5);
    while (at_ < steps_.size() && !timed_out_) QTest::qWait(5);
    timer.stop();
    return !timed_out_;
  }
  const char* failed() const { return at_ < steps_.size() ? steps_[at_].first : ""; }

 private:
  std::vector<Step> steps_;
  size_t at_ = 0;
  bool timed_out_ = false;
};

// The first move of the line in the search report ("...   " before it when
// Black moves first).
std::string first_reported_move(Window& w) {
  if (w.form->Lbx_Eval->count() == 0) return {};
  QString row = w.form->Lbx_Eval->item(0)->text();
  if (row.startsWith(QStringLiteral("..."))) row = row.mid(3);
  return row.trimmed().section(QLatin1Char(' '), 0, 0).toStdString();
}

// The report's line starts with a legal move of side on the board shown.
bool line_is_for(Window& w, int side) {
  const std::string first = first_reported_move(w);
  if (first.empty()) return false;
  const bool black_row = w.form->Lbx_Eval->item(0)->text().startsWith(QStringLiteral("..."));
  if (black_row != (side == kBlack)) return false;
  BoardState referee;
  referee.set_board(w.game().sav_terrain);
  referee.ply = 0;
  const int n = referee.generate_moves(side);
  for (int i = 0; i < n; ++i)
    if (move_text(referee.move_list(0)[i]) == first) return true;
  return false;
}

int depth_shown(Window& w) { return w.form->Lbl_Prof->text().toInt(); }

bool analysing(Window& w) {
  ALTAIER& g = w.game();
  return g.engine_busy && g.continuous_analysis && g.game_mode == kModeTwoPersons;
}

bool idle(Window& w) {
  return !w.form->working() && !w.game().engine_busy && w.game().mailbox->empty();
}

}  // namespace

class TestContinuousAnalysis : public QObject {
  Q_OBJECT

 private slots:
  // Switched on while the engine ponders in "Joueur / Machine": the game
  // goes between persons and the position shown is searched deeper and
  // deeper; Reculer searches the position before; Arrêter rests; a person's
  // move is searched next; unticked, the game is "Joueur / Machine" again
  // and the engine ponders on the person's time as before. Meanwhile the
  // engine plays no move.
  void follows_the_board() {
    Window w;
    ALTAIER& g = w.game();
    g.refl_tps_adv = 1;
    w.play(32, 28);
    std::vector<int> depths;
    std::string first_line;
    QElapsedTimer running, back, rest, last_poll;
    qint64 back_ms = -1, stop_ms = -1, longest_gap = 0;
    // The events wait for the search's next pump: the longest gap between
    // two polls during an analysis is how long a command may wait.
    const auto poll_gap = [&] {
      if (analysing(w) && last_poll.isValid())
        longest_gap = std::max(longest_gap, last_poll.restart());
      else
        last_poll.invalidate();
      if (analysing(w) && !last_poll.isValid()) last_poll.start();
    };
    Script s;
    const bool done = s.run(w, {
        {"pondering after the engine's reply",
         [&] { return g.engine_busy && !g.continuous_analysis && w.cursor() == 2; }},
        {"switched on",
         [&] {
           w.form->Analysecontinue1->trigger();
           running.start();
           return true;
         }},
        {"deepening on the position shown",
         [&] {
           poll_gap();
           if (!analysing(w) || !line_is_for(w, kWhite)) return false;
           // The labels follow the line: none yet before the first iteration.
           if (depth_shown(w) > 0 && (depths.empty() || depths.back() != depth_shown(w)))
             depths.push_back(depth_shown(w));
           // Long enough for the pump's pace to be measured on the analysis itself.
           return depth_shown(w) >= 7 && running.elapsed() > 1500;
         }},
        {"no move of its own, nothing expected",
         [&] {
           first_line = first_reported_move(w);
           return w.moves() == 2 && w.cursor() == 2 && w.form->Lbl_coup_attendu->text().isEmpty() &&
                  w.form->Analysecontinue1->isChecked();
         }},
        {"Reculer",
         [&] {
           back.start();
           w.form->Reculer1->trigger();
           return true;
         }},
        {"the position before searched",
         [&] {
           poll_gap();
           if (back_ms < 0 && w.cursor() == 1) back_ms = back.elapsed();
           return analysing(w) && w.cursor() == 1 && line_is_for(w, kBlack) &&
                  depth_shown(w) >= 5 && back.elapsed() > 1000;
         }},
        {"Arrêter",
         [&] {
           w.form->BtArreter->click();
           rest.start();
           return true;
         }},
        {"at rest, still on",
         [&] {
           if (!idle(w)) return false;
           if (stop_ms < 0) stop_ms = rest.elapsed();
           if (rest.elapsed() < stop_ms + 300) return false;
           return g.continuous_analysis_on() && w.cursor() == 1 && w.moves() == 2;
         }},
        {"a person's move",
         [&] {
           w.play(20, 24);
           return true;
         }},
        {"the new position searched",
         [&] {
           return analysing(w) && w.cursor() == 2 && w.moves() == 2 &&
                  move_text(g.record.moves[1]) == "20-24" &&
                  line_is_for(w, kWhite) && depth_shown(w) >= 5;
         }},
        {"unticked",
         [&] {
           w.form->Analysecontinue1->trigger();
           return true;
         }},
        {"the game's own type, pondering again",
         [&] {
           return g.engine_busy && !g.continuous_analysis && g.game_mode == kModeEngineBlack &&
                  !w.form->Analysecontinue1->isChecked() && g.ponder_active;
         }},
        {"pondering stopped",
         [&] {
           g.refl_tps_adv = 0;
           g.stop_requested = 1;
           return idle(w);
         }},
    });
    QVERIFY2(done, s.failed());
    // The bounds are far above the goal of a quarter of a second; the figures are printed.
    qInfo("while analysing: events wait up to %lld ms; from the event, Reculer %lld ms, Arrêter %lld ms",
          static_cast<long long>(longest_gap), static_cast<long long>(back_ms),
          static_cast<long long>(stop_ms));
    QVERIFY(longest_gap < 2000);
    QVERIFY(back_ms >= 0 && back_ms < 2000);
    QVERIFY(stop_ms >= 0 && stop_ms < 2000);
    QVERIFY(depths.size() >= 3);
    QVERIFY(std::is_sorted(depths.begin(), depths.end()));
    QVERIFY(!first_line.empty());
    QCOMPARE(w.moves(), 2);
    QVERIFY(g.entry_allowed && g.human_side == kWhite);
    QVERIFY(w.messages.empty());
  }

  // A command that keeps the position (a save, given up here) stops the
  // analysis, runs with the engine idle, and the analysis goes on; one that
  // chooses another type of game ends it.
  void gives_way_to_commands() {
    Window w;
    ALTAIER& g = w.game();
    bool saved_idle = false;
    g.on_file_dialog = [&](bool save, const std::string&, std::string&) {
      saved_idle = save && !g.engine_busy;
      return false;
    };
    Script s;
    const bool done = s.run(w, {
        {"switched on",
         [&] {
           w.form->Analysecontinue1->trigger();
           return true;
         }},
        {"searching", [&] { return analysing(w) && depth_shown(w) >= 4; }},
        {"Sauvegarder la partie",
         [&] {
           w.form->Sauverlapartie1->trigger();
           return true;
         }},
        {"searching again after the save",
         [&] { return saved_idle && analysing(w) && line_is_for(w, kWhite); }},
        {"Joueur - Machine",
         [&] {
           w.form->JoueurMachine2->trigger();
           return true;
         }},
        {"ended", [&] { return idle(w) && !g.continuous_analysis_on(); }},
    });
    QVERIFY2(done, s.failed());
    QCOMPARE(g.game_mode, kModeEngineBlack);
    QCOMPARE(w.moves(), 0);
  }

  // A position with one legal move is shown forced ("X") and the analysis
  // ends there: nothing starts it again until the board changes.
  void forced_move_ends_the_search() {
    Window w;
    w.position(position_text({28, 45}, {23, 5}).c_str(), kWhite, kModeEngineBlack);
    ALTAIER& g = w.game();
    w.form->Analysecontinue1->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(w.form->Lbl_Note->text() == QStringLiteral("X"), 10000);
    w.settle(300);
    QVERIFY(idle(w));
    QVERIFY(g.continuous_analysis_on());
    QCOMPARE(first_reported_move(w), std::string("28x19"));
    QCOMPARE(w.moves(), 0);
  }

  // Closing while the analysis runs: the search stops, the window goes and
  // nothing runs after it.
  void close_while_analysing() {
    Window w;
    bool first_close = true;
    Script s;
    const bool done = s.run(w, {
        {"switched on",
         [&] {
           w.form->Analysecontinue1->trigger();
           return true;
         }},
        {"searching", [&] { return analysing(w) && depth_shown(w) >= 4; }},
        {"closed",
         [&] {
           first_close = w.form->close();  // refused while the search runs
           return true;
         }},
        {"gone", [&] { return !w.form->isVisible(); }},
    });
    QVERIFY2(done, s.failed());
    QVERIFY(!first_close);
    QTest::qWait(300);
    QVERIFY(!w.form->working());
    QVERIFY(!w.game().engine_busy);
    QCOMPARE(w.moves(), 0);
  }
};

QTEST_MAIN(TestContinuousAnalysis)
#include "tst_continuous_analysis.moc"
