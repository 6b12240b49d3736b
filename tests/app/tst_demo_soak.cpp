// The main window playing "Machine / Machine" demonstrations while a person
// clicks "Arrêter", goes back and forward, to the start and the end, and
// starts new demonstrations at random moments; the last one is left to play
// to its end. After every action, once no work runs, the displayed board is
// the game's board and the record replays legally from its start to it.
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "game/game_flow.h"
#include "game/mailbox.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

// Replays the record of g from its start with a rules referee: every move
// must be legal for the side to move, and the first cursor moves must lead
// to the board on the screen. An empty text when all holds.
std::string record_fault(ALTAIER& g, HeadlessGame& referee) {
  const GameRecordBlock& b = g.record.block;
  if (b.move_count < 0 || b.move_count > kMaxGameMoves || b.cursor < 0 || b.cursor > b.move_count)
    return "cursor " + std::to_string(b.cursor) + " of " + std::to_string(b.move_count) + " moves";
  Board board;
  std::copy(b.start_position, b.start_position + kSquares, board.begin());
  int side = b.start_side;
  for (int k = 0; k <= b.move_count; ++k) {
    if (k == b.cursor && board != g.sav_terrain)
      return "the screen is not the record's position after " + std::to_string(k) + " moves";
    if (k == b.move_count) break;
    referee.set_board(board);
    referee.ply = 0;
    const int n = referee.generate_moves(side);
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
      if (same_result(referee.move_list(0)[i], g.record.moves[k])) found = i;
    if (found < 0) return "move " + std::to_string(k + 1) + " (" + move_text(g.record.moves[k]) + ") is not legal";
    referee.make_move(referee.move_list(0)[found], side, 0);
    board = referee.terrain;
    side = 1 - side;
  }
  return {};
}

bool is_result(const std::string& message) {
  return message.rfind("Fin de la partie: ", 0) == 0;
}

}  // namespace

class TestDemoSoak : public QObject {
  Q_OBJECT

 private slots:
  void demos_with_interruptions_then_one_to_its_end() {
    Window w;
    ALTAIER& g = w.game();
    TForm1& f = *w.form;
    HeadlessGame referee;
    const char* seed_text = std::getenv("ALTAI_SOAK_SEED");
    const unsigned seed = seed_text != nullptr ? unsigned(std::strtoul(seed_text, nullptr, 10)) : 20240923u;
    std::mt19937 random(seed);
    qInfo("seed %u", seed);

    // A watchdog: the game must move on (a move, an action, a message) within
    // the bound while anything runs or waits, and the whole run within its own.
    QElapsedTimer run_time;
    run_time.start();
    QElapsedTimer since_progress;
    since_progress.start();
    QString stalled;
    int actions = 0;
    auto progress = [&] {
      return std::to_string(g.record.block.move_count) + "/" + std::to_string(g.record.block.cursor) +
             "/" + std::to_string(actions) + "/" + std::to_string(w.messages.size());
    };
    std::string last_progress = progress();
    QTimer watchdog;
    connect(&watchdog, &QTimer::timeout, this, [&] {
      const std::string now = progress();
      const bool busy = f.working() || !g.mailbox->empty();
      if (now != last_progress || !busy) {
        last_progress = now;
        since_progress.restart();
      }
      if (stalled.isEmpty() && (since_progress.elapsed() > 20000 || run_time.elapsed() > 150000)) {
        stalled = QStringLiteral("no progress for %1 ms at %2 after %3 ms (working %4)")
                      .arg(since_progress.elapsed())
                      .arg(QString::fromStdString(now))
                      .arg(run_time.elapsed())
                      .arg(f.working());
        // Let the running work unwind: no more engine moves.
        g.game_mode = 3;
        g.user_stop = 1;
        g.stop_requested = 1;
      }
    });
    watchdog.start(200);

    // The person's actions, fired from a timer: inside the engine's search
    // (the window's events run there) or between two moves.
    struct Counts {
      int stop = 0, back = 0, forward = 0, start = 0, end = 0, new_game = 0;
      int during_work = 0;
    } counts;
    std::uniform_int_distribution<int> delay(40, 700);
    std::uniform_int_distribution<int> pick(0, 99);
    bool driving = false;
    bool want_new_game = false;
    std::string trace;  // the actions so far, for a failure's message
    QTimer person;
    person.setSingleShot(true);
    connect(&person, &QTimer::timeout, this, [&] {
      if (!driving) return;
      if (f.working()) ++counts.during_work;
      trace += std::to_string(g.record.block.cursor) + "/" + std::to_string(g.record.block.move_count) +
               (f.working() ? "* " : " ");
      const int p = want_new_game ? -1 : pick(random);
      if (p < 0) {
        want_new_game = false;
        trace += "demo; ";
        ++counts.new_game;
        f.JoueurJoueur1->trigger();  // "Machine / Machine (Démo)"
      } else if (p < 35) {
        trace += "stop; ";
        ++counts.stop;
        f.BtArreter->click();
      } else if (p < 60) {
        trace += "back; ";
        ++counts.back;
        f.Reculer1->trigger();
      } else if (p < 75) {
        trace += "forward; ";
        ++counts.forward;
        f.Avancer1->trigger();
      } else if (p < 87) {
        trace += "start; ";
        ++counts.start;
        f.Dbutdepartie1->trigger();
      } else {
        trace += "end; ";
        ++counts.end;
        f.Findepartie1->trigger();
      }
      ++actions;
      person.start(delay(random));
    });

    // Between events, with no work running: the board and the record agree.
    int checks = 0;
    auto check = [&]() -> std::string {
      if (f.working()) return {};
      ++checks;
      if (g.terrain != g.sav_terrain) return "terrain <> sav_terrain";
      return record_fault(g, referee);
    };
    auto run_until = [&](const std::function<bool()>& done) -> std::string {
      while (!done()) {
        QTest::qWait(5);
        if (!stalled.isEmpty()) return stalled.toStdString();
        const std::string fault = check();
        if (!fault.empty()) return fault + " after the actions (cursor/moves, * inside work): " + trace;
      }
      return {};
    };
    auto idle = [&] { return !f.working() && g.mailbox->empty(); };

    // Three demonstrations on a one-second clock, each cut short after a
    // random number of actions by a new one.
    g.max_depth_limit = 0;
    g.fixed_allocation = 1;
    for (int demo = 0; demo < 3; ++demo) {
      const int before = actions;
      const int count = std::uniform_int_distribution<int>(6, 12)(random);
      if (demo == 0) {
        f.JoueurJoueur1->trigger();
        ++counts.new_game;
      }
      driving = true;
      person.start(delay(random));
      const std::string fault = run_until([&] { return actions - before >= count; });
      QVERIFY2(fault.empty(), fault.c_str());
      QCOMPARE(g.game_mode, 4);
      want_new_game = true;  // the next action starts the next demonstration
      const int asked = counts.new_game;
      const std::string fault2 = run_until([&] { return counts.new_game > asked; });
      QVERIFY2(fault2.empty(), fault2.c_str());
    }
    driving = false;
    person.stop();

    // The last one, begun by the last action, plays to its end at depth 3.
    g.max_depth_limit = 3;
    const size_t results_before = w.messages.size();
    QElapsedTimer quiet;
    quiet.start();
    const std::string fault = run_until([&] {
      if (!idle()) quiet.restart();
      return quiet.elapsed() > 300;
    });
    QVERIFY2(fault.empty(), fault.c_str());
    const std::string last = check();
    QVERIFY2(last.empty(), last.c_str());
    QCOMPARE(g.game_mode, 4);
    const int cursor = g.record.block.cursor;
    QCOMPARE(cursor, g.record.block.move_count);
    const bool announced = w.messages.size() > results_before;
    if (announced) {
      QVERIFY2(is_result(w.messages.back()), w.messages.back().c_str());
      // Lost for want of a move: the side to move has none.
      if (w.messages.back() != "Fin de la partie: Match Nul") {
        referee.set_board(g.terrain);
        referee.ply = 0;
        QCOMPARE(referee.generate_moves(g.side_after(cursor)), 0);
      }
    } else {
      QVERIFY2(cursor >= kDemoMoveLimit, qPrintable(QString::number(cursor)));
    }
    for (const std::string& m : w.messages) QVERIFY2(is_result(m), m.c_str());

    qInfo("%d actions (Arrêter %d, Reculer %d, Avancer %d, Début %d, Fin %d, new demos %d), "
          "%d of them inside work, %d checks, last demo %d moves (%s), %lld ms",
          actions, counts.stop, counts.back, counts.forward, counts.start, counts.end,
          counts.new_game, counts.during_work, checks, cursor,
          announced ? w.messages.back().c_str() : "move limit", run_time.elapsed());
    QVERIFY(counts.during_work > 0);  // some actions did land inside a search
    watchdog.stop();
  }
};

QTEST_MAIN(TestDemoSoak)
#include "tst_demo_soak.moc"
