// altai-cli hub driven through its pipes, and our client playing it.
#include <gtest/gtest.h>

#include <memory>

#include "game/altai.h"
#include "hub/engine_process.h"
#include "hub/engine_search.h"
#include "hub/hub_client.h"
#include "hub/hub_text.h"
#include "rules/fen.h"

namespace altai::hub {
namespace {

using std::chrono::seconds;

// The first letter is the side to move, then come the 50 squares from 1 on: 20 black men, 10 empty
// squares, 20 white men.
const std::string kInitial = "Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww";

// The engine and the lines it wrote. A read that takes a minute is a failure:
// the engine hangs.
struct Peer {
  EngineProcess process;
  Peer() {
    std::string error;
    // The opening book is off, so the answers come from a search and bring info lines with them.
    EXPECT_TRUE(process.start({ALTAI_CLI, "hub", "book=false"}, error)) << error;
  }
  void send(const std::string& line) { EXPECT_TRUE(process.send(line)) << line; }
  std::string next() {
    std::string line;
    EXPECT_EQ(process.read_line(line, seconds(60)), EngineProcess::Read::Line);
    return line;
  }
  Line next_parsed() {
    Line line;
    std::string error;
    EXPECT_TRUE(parse_line(next(), line, error)) << error;
    return line;
  }
  // Reads up to the line whose command is wanted; the info lines on the way.
  Line until(const std::string& wanted, std::vector<Line>* infos = nullptr) {
    // The count keeps an engine that sends info lines without end from holding the test forever.
    // Any other command on the way fails the test but reading goes on; an empty command, left by a
    // failed read, ends the loop, as each further read could wait a minute.
    for (int i = 0; i < 10000; ++i) {
      Line line = next_parsed();
      if (line.command == wanted) return line;
      if (line.command == "info" && infos) infos->push_back(line);
      EXPECT_TRUE(line.command == "info") << "unexpected " << line.command;
      if (line.command.empty()) break;
    }
    ADD_FAILURE() << "no " << wanted;
    return {};
  }
};

// The move named by done in the initial position after the moves, or "".
std::string legal_in(const std::string& move, const std::vector<std::string>& before) {
  // The earlier moves are replayed on a board of the test's own, so the engine's answer is judged
  // apart from the process that gave it. An earlier move that is not legal also gives "".
  auto game = std::make_unique<HeadlessAltai>();
  game->set_board(initial_position().board);
  int side = kWhite;
  Move m{};
  std::string error;
  for (const std::string& b : before) {
    if (!find_move(*game, side, b, m, error)) return "";
    game->make_move(m, side, 0);
    side = 1 - side;
  }
  game->set_board(game->terrain);
  return find_move(*game, side, move, m, error) ? hub_move(m) : "";
}

// Follows the protocol in its order: hub is answered by id, the parameters and wait; init by
// ready; after that come the position, the level and go.
TEST(HubEngine, InitialisesThenSearches) {
  Peer peer;
  peer.send("hub");
  const Line id = peer.next_parsed();
  EXPECT_EQ(id.command, "id");
  ASSERT_NE(id.value("name"), nullptr);
  Line line = peer.next_parsed();
  bool book_declared = false, profile_declared = false, threads_declared = false,
       hash_declared = false;
  // The parameters may come in any order and are picked out by name; the first line that is no
  // param must be wait. value returns null for a missing field, so each pointer is tested before
  // it is read.
  while (line.command == "param") {
    if (*line.value("name") == "book") book_declared = line.value("type") && *line.value("type") == "bool";
    if (*line.value("name") == "profile") profile_declared = line.value("value") && *line.value("value") == "standard";
    if (*line.value("name") == "threads")
      threads_declared = line.value("value") && *line.value("value") == "1" && line.value("max") &&
                         *line.value("max") == "64";
    if (*line.value("name") == "hash")
      hash_declared = line.value("value") && *line.value("value") == "64" && line.value("min") &&
                      *line.value("min") == "16" && line.value("max") &&
                      *line.value("max") == "4096";
    line = peer.next_parsed();
  }
  EXPECT_TRUE(book_declared);
  EXPECT_TRUE(profile_declared);
  EXPECT_TRUE(threads_declared);
  EXPECT_TRUE(hash_declared);
  EXPECT_EQ(line.command, "wait");
  peer.send("set-param name=book value=false");
  peer.send("init");
  EXPECT_EQ(peer.next(), "ready");

  // The list of moves contains a space and therefore needs the quotes.
  peer.send("pos pos=" + kInitial + " moves=\"32-28 18-23\"");
  peer.send("level depth=5");
  peer.send("go think");
  std::vector<Line> infos;
  const Line done = peer.until("done", &infos);
  ASSERT_NE(done.value("move"), nullptr);
  EXPECT_NE(legal_in(*done.value("move"), {"32-28", "18-23"}), "") << *done.value("move");
  ASSERT_FALSE(infos.empty());
  const Line& last = infos.back();
  // The last info line must belong to the depth asked for, not to an earlier one.
  EXPECT_EQ(*last.value("depth"), "5");
  for (const char* field : {"score", "nodes", "time", "nps", "pv"}) EXPECT_TRUE(last.has(field)) << field;
  // The line starts with the move played; the expected reply is its second move.
  EXPECT_EQ(last.value("pv")->substr(0, done.value("move")->size()), *done.value("move"));
  ASSERT_NE(done.value("ponder"), nullptr);
  // The expected reply is an answer to the move played, so that move is added before the reply is
  // checked.
  EXPECT_NE(legal_in(*done.value("ponder"), {"32-28", "18-23", *done.value("move")}), "");

  // A forced capture names its captured square.
  peer.send("pos pos=" + kInitial + " moves=\"32-28 19-23\"");
  // No new level is sent, the one of depth 5 still holds.
  peer.send("go think");
  // After 19-23 White must take: the man on 28 jumps 23 and lands on 19. The text gives the start,
  // the landing square, then the man taken.
  EXPECT_EQ(*peer.until("done").value("move"), "28x19x23");
  peer.send("quit");
  std::string rest;
  // quit has to end the process, which shows as a closed pipe rather than a read that times out.
  EXPECT_EQ(peer.process.read_line(rest, seconds(60)), EngineProcess::Read::Closed);
}

TEST(HubEngine, DeadlinesOfATimedLevel) {
  struct Case {
    const char* name;
    int moves;
    double time, inc;
    bool fort;
    double soft, hard;
  };
  // One second is held back in the fort cases. First: 119 / 40 = 2.975, half is 1.4875, three
  // times is 8.925. For the last move 9 seconds are left, a quarter of them soft and half hard. In
  // sudden death 59 / 40 = 1.475 plus nine tenths of the 2 s increment makes 3.275.
  const Case cases[] = {
      // 0.7 and 4 times 120 s over 150 moves.
      {"standard, 2 min / 150 moves", 150, 120, 0, false, 0.56, 3.2},
      // The game flow's share: 119 s over 40 moves ahead, half of it, three times it.
      {"fort, 2 min / 150 moves", 150, 120, 0, true, 1.4875, 8.925},
      {"fort, 10 s for the last move", 1, 10, 0, true, 2.25, 4.5},
      {"fort, sudden death 1 min + 2 s", 0, 60, 2, true, 0.5 * 3.275, 3 * 3.275},
  };
  for (const Case& c : cases) {
    HubLevel level;
    level.timed = true;
    level.moves = c.moves;
    level.time = c.time;
    level.inc = c.inc;
    SearchLimits limits;
    set_deadlines(level, limits, c.fort);
    EXPECT_NEAR(limits.soft, c.soft, 1e-9) << c.name;
    EXPECT_NEAR(limits.hard, c.hard, 1e-9) << c.name;
  }
}

// The engine has to read its input while it searches. ping is answered without ending the search,
// and stop brings done with a legal move although the level sets no limit.
TEST(HubEngine, StopAndPingDuringAnInfiniteSearch) {
  Peer peer;
  peer.send("pos pos=" + kInitial);
  peer.send("level infinite");
  peer.send("go analyze");
  EXPECT_EQ(peer.next_parsed().command, "info");  // the search runs
  peer.send("ping");
  // Info lines may still arrive ahead of the pong, so they are skipped.
  peer.until("pong");
  peer.send("stop");
  const Line done = peer.until("done");
  EXPECT_NE(legal_in(*done.value("move"), {}), "");
}

// The profile, the threads and the hash size are set before init. The second search in the same
// process shows that the stop has left the helpers ready for work: it must reach its full depth of
// 6.
TEST(HubEngine, FortWithThreadsStopsWithItsHelpersAndSearchesAgain) {
  Peer peer;
  peer.send("set-param name=profile value=fort");
  peer.send("set-param name=threads value=3");
  peer.send("set-param name=hash value=32");
  peer.send("init");
  EXPECT_EQ(peer.next(), "ready");
  peer.send("pos pos=" + kInitial);
  peer.send("level infinite");
  peer.send("go analyze");
  EXPECT_EQ(peer.next_parsed().command, "info");
  peer.send("stop");
  EXPECT_NE(legal_in(*peer.until("done").value("move"), {}), "");
  peer.send("pos pos=" + kInitial + " moves=\"32-28\"");
  peer.send("level depth=6");
  peer.send("go think");
  std::vector<Line> infos;
  const Line done = peer.until("done", &infos);
  EXPECT_NE(legal_in(*done.value("move"), {"32-28"}), "");
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(*infos.back().value("depth"), "6");
}

// The engine thinks on the opponent's time and the 0.2 s run only from ponder-hit. The first info
// line is awaited so that the hit meets a search already running.
TEST(HubEngine, PonderingWaitsForTheHit) {
  Peer peer;
  peer.send("pos pos=" + kInitial + " moves=\"32-28\"");
  // Without the hit the move time never starts and the search would go on.
  peer.send("level move-time=0.2");
  peer.send("go ponder");
  EXPECT_EQ(peer.next_parsed().command, "info");
  peer.send("ponder-hit");
  const Line done = peer.until("done");
  EXPECT_NE(legal_in(*done.value("move"), {"32-28"}), "");
}

// Each bad line is answered by one error line and leaves the position and the level of the first
// two lines in force.
TEST(HubEngine, BadLinesGetAnErrorAndChangeNothing) {
  Peer peer;
  peer.send("pos pos=" + kInitial + " moves=\"32-28\"");
  peer.send("level depth=2");
  // Among them are a quote that is never closed, numbers just outside their range (threads 1 to
  // 64, hash 16 to 4096), and a list whose third move is illegal: 28x19 has no man on 23 to take.
  // That list must be refused as a whole, not played up to the bad move.
  const char* bad[] = {
      "pos pos=Wbbb",
      "pos",
      "pos pos=\"" "Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww",
      "pos pos=Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww moves=\"32-28 19-24 28x19\"",
      "level depth=0",
      "level move-time=-1",
      "level time=abc",
      "set-param name=book value=maybe",
      "set-param name=profile value=turbo",
      "set-param name=threads value=0",
      "set-param name=threads value=65",
      "set-param name=threads value=two",
      "set-param name=weights value=/nonexistent/fort.wts",
      "set-param name=hash value=15",
      "set-param name=hash value=4097",
      "set-param name=hash value=99999",
      "set-param name=hash value=",
      "set-param value=true",
      "go",
      "go fast",
  };
  for (const char* line : bad) {
    peer.send(line);
    EXPECT_EQ(peer.next_parsed().command, "error") << line;
  }
  // Unknown commands and arguments are ignored, silently.
  peer.send("frobnicate x=1");
  // pong as the very next line proves that the unknown command before it drew no answer.
  peer.send("ping extra=1");
  EXPECT_EQ(peer.next(), "pong");
  // Still the position after 32-28, still depth 2: Black's reply comes.
  peer.send("go think");
  std::vector<Line> infos;
  const Line done = peer.until("done", &infos);
  EXPECT_NE(legal_in(*done.value("move"), {"32-28"}), "") << *done.value("move");
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(*infos.back().value("depth"), "2");
}

// Plays 16 half-moves, the engine answering for both sides in turn, and checks each answer against
// a board the client does not touch.
TEST(HubClient, PlaysAGameAgainstOurEngine) {
  HubClient client;
  std::string error;
  ASSERT_TRUE(client.start(std::string("'") + ALTAI_CLI + "' hub", error, {{"book", "false"}}))
      << error;
  EXPECT_EQ(client.name, "ALTAI");
  ASSERT_FALSE(client.params.empty());
  // The first object is lent to the client for its work on the rules; the second follows the game
  // for the test.
  auto rules = std::make_unique<HeadlessAltai>();
  auto board = std::make_unique<HeadlessAltai>();
  board->set_board(initial_position().board);
  std::vector<Move> moves;
  int side = kWhite;
  HubLevel level;
  level.depth = 3;
  int infos = 0;
  for (int ply = 0; ply < 16; ++ply) {
    board->ply = 0;
    if (board->generate_moves(side) == 0) break;
    // The client is given the initial position and all moves so far each time, not the current
    // board, so moves must grow by exactly the move just played.
    const HubClient::Result r = client.think(*rules, initial_position().board, kWhite, moves,
                                             level, seconds(60),
                                             [&](const EngineInfo& i) { infos += i.depth > 0; });
    ASSERT_EQ(r.outcome, HubClient::Outcome::Move) << r.error;
    // The move is a legal move of the position reached.
    Move m{};
    ASSERT_TRUE(find_move(*board, side, hub_move(r.move), m, error)) << r.text;
    EXPECT_TRUE(same_move(m, r.move));
    board->make_move(m, side, 0);
    moves.push_back(m);
    side = 1 - side;
  }
  // Leaving the loop early for want of a move would fail here.
  EXPECT_EQ(moves.size(), 16u);
  EXPECT_GT(infos, 0);
  client.quit();
}

// An engine that is silent, ends or cannot be run must make start return false with a text naming
// the cause. One that fails later, during think, is told apart by the outcome.
TEST(HubClient, SilentCrashingAndCheatingEnginesEndInErrors) {
  std::string error;
  {
    HubClient client;
    EXPECT_FALSE(client.start("sleep 30", error, {}, std::chrono::milliseconds(300)));
    EXPECT_NE(error.find("in time"), std::string::npos) << error;
  }
  {
    HubClient client;
    EXPECT_FALSE(client.start("true", error));
    EXPECT_NE(error.find("ended"), std::string::npos) << error;
  }
  {
    HubClient client;
    EXPECT_FALSE(client.start("/no/such/engine hub", error));
    EXPECT_NE(error.find("cannot run"), std::string::npos) << error;
  }
  auto rules = std::make_unique<HeadlessAltai>();
  HubLevel level;
  level.move_time = 0.1;
  struct Case {
    const char* answer;  // what the scripted engine says after go
    HubClient::Outcome outcome;
  };
  // 31-27 is a legal first move. 50-45 has the form of a move, but White's own man stands on 45;
  // banana has not even the form, and the bare done names no move. All three count as BadMove.
  const Case cases[] = {
      {"echo done move=31-27", HubClient::Outcome::Move},
      {"echo done move=50-45", HubClient::Outcome::BadMove},
      {"echo done move=banana", HubClient::Outcome::BadMove},
      {"echo done", HubClient::Outcome::BadMove},
      {"exit 0", HubClient::Outcome::Crashed},
      {"sleep 30", HubClient::Outcome::NoAnswer},
  };
  for (const Case& c : cases) {
    HubClient client;
    // Each read takes one line from the client: the first is answered by wait, the second by
    // ready, and three more are taken before the scripted answer. With fewer reads the answer
    // would come before go.
    const std::string script = std::string("sh -c 'read a; echo wait; read b; echo ready; "
                                           "read c; read d; read e; ") + c.answer + "'";
    ASSERT_TRUE(client.start(script, error)) << error;
    // Only the silent one waits out its time.
    const auto wait = c.outcome == HubClient::Outcome::NoAnswer ? std::chrono::milliseconds(300)
                                                                 : std::chrono::milliseconds(60000);
    const HubClient::Result r =
        client.think(*rules, initial_position().board, kWhite, {}, level, wait);
    EXPECT_EQ(r.outcome, c.outcome) << c.answer << ": " << r.error;
    if (r.outcome != HubClient::Outcome::Move) {
      EXPECT_FALSE(r.error.empty());
    }
  }
}

}  // namespace
}  // namespace altai::hub
