// Long runs through the real game flow and the real DXP link: many engine
// games from varied openings, each move checked against the rules and each
// record replayed; a DXP series between two altai-cli processes; a slave
// whose master leaves in the middle of a game and another that comes back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dxp/headless_dxp.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "tests/dxp/dxp_series.h"
#include "tests/dxp/raw_peer.h"

namespace {

using namespace altai;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using altai::test::fresh_folder;
using altai::test::read_file;

// A rules referee on its own game object: the legal moves of a board and
// the board after one of them.
struct Referee {
  std::unique_ptr<HeadlessGame> game = std::make_unique<HeadlessGame>();

  // The entry of list 0 that is move on board for side, or -1.
  int find(const Board& board, int side, const Move& move) {
    game->set_board(board);
    game->ply = 0;
    const int n = game->generate_moves(side);
    for (int i = 0; i < n; ++i)
      if (same_result(game->move_list(0)[i], move)) return i;
    return -1;
  }
  // Plays entry i of the list find or legal_moves left; the new board.
  Board play(int i, int side) {
    game->make_move(game->move_list(0)[i], side, 0);
    return game->terrain;
  }
  int legal_moves(const Board& board, int side) {
    game->set_board(board);
    game->ply = 0;
    return game->generate_moves(side);
  }
};

// Replays a whole record from its start position with the referee; the
// final board, or a failure naming the first move that is not legal.
::testing::AssertionResult replays_to(Referee& ref, const GameRecord& record, const Board& end) {
  const GameRecordBlock& b = record.block;
  Board board;
  std::copy(b.start_position, b.start_position + kSquares, board.begin());
  int side = b.start_side;
  for (int k = 0; k < b.move_count; ++k) {
    const int i = ref.find(board, side, record.moves[k]);
    if (i < 0) return ::testing::AssertionFailure() << "move " << k + 1 << " is not legal";
    board = ref.play(i, side);
    side = 1 - side;
  }
  if (board != end) return ::testing::AssertionFailure() << "replay ends on another board";
  return ::testing::AssertionSuccess();
}

// One hundred engine games in "Machine / Machine" through the mailbox, each
// from its own opening of two to seven random plies, at a fixed depth.
TEST(Soak, HundredEngineGamesFromVariedOpenings) {
  Referee ref;
  const fs::path file = fs::temp_directory_path() / ("soak_" + std::to_string(getpid()) + ".gmz");
  std::mt19937 random(20240611);
  int decided = 0, moves_played = 0;
  for (int g = 0; g < 100; ++g) {
    SCOPED_TRACE("game " + std::to_string(g + 1));
    // The opening: random legal plies from the initial position.
    Board board;
    read_position_text(kInitialPositionText, board);
    int side = kWhite;
    const int plies = 2 + static_cast<int>(random() % 6);
    for (int p = 0; p < plies; ++p) {
      const int n = ref.legal_moves(board, side);
      ASSERT_GT(n, 0);
      board = ref.play(static_cast<int>(random() % static_cast<unsigned>(n)), side);
      side = 1 - side;
    }

    auto game = std::make_unique<HeadlessGame>();
    D_BAL mailbox(*game);
    game->bib_ouvertures = 0;
    game->max_depth_limit = 2 + g % 3;
    game->fixed_allocation = 1000000;  // the depth alone ends each search
    Board before = board;
    std::vector<Board> boards{board};  // after each recorded move, [0] the start
    int to_move = side, illegal = 0;
    game->on_record = [&](const Move& m, int s, int) {
      if (s != to_move || ref.find(before, s, m) < 0) ++illegal;
      else before = ref.play(ref.find(before, s, m), s);
      boards.push_back(before);
      to_move = 1 - s;
    };
    game->setup_position(kModeDemo, side, write_position_text(board));
    int commands = 0;
    while (mailbox.dispatch_one()) ASSERT_LT(++commands, 5000) << "the game does not end";

    const GameRecordBlock& b = game->record.block;
    EXPECT_EQ(illegal, 0);
    ASSERT_GT(b.move_count, 0);
    EXPECT_EQ(game->terrain, before) << "the board is the one the recorded moves give";
    // The game ended by the rules (no move for the side to move) or at the
    // demonstration's move limit.
    if (game->game_over_count > 0) {
      EXPECT_EQ(ref.legal_moves(game->terrain, to_move), 0);
      ++decided;
    } else {
      EXPECT_EQ(b.move_count, kDemoMoveLimit);
    }
    EXPECT_TRUE(replays_to(ref, game->record, game->terrain));

    // The record through the game's own navigation, two plies a step, and
    // through its file.
    ASSERT_EQ(boards.size(), static_cast<size_t>(b.move_count) + 1);
    while (game->go_back() >= 0)
      ASSERT_EQ(game->terrain, boards[static_cast<size_t>(game->record.block.cursor)]);
    EXPECT_EQ(game->record.block.cursor, b.move_count % 2);
    while (game->go_forward() >= 0)
      ASSERT_EQ(game->terrain, boards[static_cast<size_t>(game->record.block.cursor)]);
    EXPECT_EQ(game->record.block.cursor, b.move_count);
    EXPECT_EQ(game->terrain, before);
    ASSERT_TRUE(game->save_game(file.string())) << game->file_error;
    HeadlessGame copy;
    ASSERT_TRUE(copy.load_game(file.string())) << copy.file_error;
    EXPECT_EQ(copy.terrain, before);
    EXPECT_EQ(copy.game_file_bytes(), game->game_file_bytes());
    moves_played += b.move_count;
  }
  RecordProperty("decided", decided);
  RecordProperty("moves", moves_played);
  EXPECT_GT(decided, 0) << "some games end by the rules";
  fs::remove(file);
}

// Twenty games between our master and our slave, two altai-cli processes.
TEST(Soak, TwentyGameDxpSeries) {
  const fs::path dir = fresh_folder("soak_dxp_series");
  test::DxpSeries series;
  series.games = 20;
  series.seconds = 600;
  series.master_depth = 3;
  const test::DxpLogs logs = test::play_dxp_series(dir, series);
  std::vector<std::string> m, s;
  for (const auto& g : test::games_of(logs.master)) m.push_back(g.moves);
  for (const auto& g : test::games_of(logs.slave)) s.push_back(g.moves);
  ASSERT_EQ(m.size(), 20u) << read_file(dir / "m" / "out");
  EXPECT_EQ(m, s) << "both sides logged the same games";
  const std::string out = read_file(dir / "m" / "out");
  for (int g = 1; g <= 20; ++g)
    EXPECT_NE(out.find("game " + std::to_string(g) + ": "), std::string::npos) << out;
  fs::remove_all(dir);
}

const std::string kPeerName = std::string("Tester") + std::string(26, ' ');

// The wire form of a legal move, captured squares ascending.
std::string wire_move(const Move& m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "M0001%02d%02d%02d", m.from + 1, m.to + 1, captured_count(m));
  std::string s = buf;
  std::vector<int> squares;
  for (int i = 0; i < captured_count(m); ++i) squares.push_back(m.captured[i] + 1);
  std::sort(squares.begin(), squares.end());
  for (int sq : squares) {
    std::snprintf(buf, sizeof buf, "%02d", sq);
    s += buf;
  }
  return s;
}

// A slave whose master leaves in the middle of a game listens again, and a
// master that connects anew gets a new game played to its end.
TEST(Soak, SlaveTakesANewGameAfterItsPeerLeaves) {
  const fs::path dir = fresh_folder("soak_dxp_reconnect");
  int port = 0;
  auto game = test::dxp_slave(dir, 2, port);
  DxpLink& link = game->link;
  ASSERT_TRUE(link.load_dxp_library());
  Referee ref;

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("connection " + std::to_string(round + 1));
    ASSERT_TRUE(link.connect_socket(false));
    altai::test::RawPeer peer;
    ASSERT_TRUE(peer.connect_to(port));
    // We play Black; the peer plays its first legal move each turn.
    peer.send_message("R01" + kPeerName + "Z005075A");
    ASSERT_TRUE(game->run([&] { return link.game_running; }, 5s));
    EXPECT_EQ(peer.read_message(), "AAltai" + std::string(27, ' ') + "0");
    // Moves both ways: the peer plays its first legal move each turn.
    const int exchanges = 4 + 3 * round;
    for (int k = 0; k < exchanges; ++k) {
      ASSERT_TRUE(link.game_running);
      ASSERT_GT(ref.legal_moves(game->terrain, kWhite), 0);
      const int before = game->record.block.move_count;
      peer.send_message(wire_move(ref.game->move_list(0)[0]));
      ASSERT_TRUE(game->run([&] { return game->record.block.move_count == before + 2; }, 10s));
      EXPECT_EQ(peer.read_message(), wire_move(game->record.moves[before + 1]));
    }
    EXPECT_TRUE(replays_to(ref, game->record, game->terrain));
    if (round < 2) {
      // The master leaves in the middle: the slave sees it and closes.
      close(peer.fd);
      peer.fd = -1;
      ASSERT_TRUE(game->run([&] { return link.peer_disconnected; }, 5s));
      EXPECT_FALSE(link.game_running);
    } else {
      // The last master ends its game as the protocol says.
      peer.send_message("E00");
      EXPECT_EQ(peer.read_message(), "E00");
      ASSERT_TRUE(game->run([&] { return !link.game_running; }, 5s));
      EXPECT_FALSE(link.peer_disconnected);
    }
    EXPECT_EQ(game->record.block.move_count, 2 * exchanges);
    link.disconnect();
  }
  // The game played to its end is logged.
  const std::string pdn = read_file(fs::directory_iterator(dir / "DXP")->path());
  EXPECT_EQ(test::games_of(pdn).size(), 1u) << pdn;
  game.reset();
  unsetenv("DXP_LOG_FILE");
  fs::remove_all(dir);
}

}  // namespace
