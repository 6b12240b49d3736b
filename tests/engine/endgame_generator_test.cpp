#include "engine/endgame_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "game/altai.h"
#include "rules/fen.h"
#include "tests/engine/data_folder.h"
#include "tests/engine/run_cli.h"

namespace altai {
namespace {

using testing_support::run_cli_in;
using testing_support::TempFolder;
using testing_support::WorkingFolder;

// The nine tables are generated once per test program and written to a
// temporary folder; the tests read them back through the game object.
class EndgameGeneratorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    generator_ = new EndgameGenerator;
    generator_->generate();
    folder_ = new TempFolder;
    std::string error;
    ASSERT_TRUE(generator_->write_files(folder_->path().string(), error)) << error;
  }
  static void TearDownTestSuite() {
    delete generator_;
    delete folder_;
    generator_ = nullptr;
    folder_ = nullptr;
  }

  // A game object that read the generated files from its working folder.
  static std::unique_ptr<HeadlessAltai> loaded_game() {
    WorkingFolder here(folder_->path());
    auto g = std::make_unique<HeadlessAltai>();
    EXPECT_EQ(g->load_endgame_tables(), kEndgameTableCount);
    return g;
  }

  static void set_position(ALTAI& g, const std::string& fen, int& side) {
    Position pos;
    std::string error;
    ASSERT_TRUE(read_fen(fen, pos, error)) << fen << ": " << error;
    g.set_board(pos.board);
    side = pos.side;
  }

  static EndgameGenerator* generator_;
  static TempFolder* folder_;
};

EndgameGenerator* EndgameGeneratorTest::generator_ = nullptr;
TempFolder* EndgameGeneratorTest::folder_ = nullptr;

// A score endgame_probe gives back as the distance for the side to move:
// positive won, negative lost, 0 drawn.
int distance_of(int score, int ply) {
  if (score == 0) return 0;
  return score > 0 ? 20000 - (ply - 1) - score : -(20000 - (ply - 1) + score);
}

// Every entry of every table, as the program reads it, against the moves of
// its position: impossible entries are -128 and only they; a side without a
// move has lost at distance 1; a win at v has a move to a loss of the
// opponent at v - 1 and none to a quicker one; a loss at v has only moves to
// wins of the opponent, the longest at v - 1; a draw has no move to a loss of
// the opponent and one to a draw. The probe's score at ply 1 is the best of
// the scores of the moves at ply 2, ending games scoring 2 - 20000 there, as
// the search scores them; so the distances are the search's mate distances.
TEST_F(EndgameGeneratorTest, EveryEntryAgreesWithItsMoves) {
  auto g = loaded_game();
  int longest = 0;
  for (int t = 0; t < kEndgameTableCount; ++t) {
    SCOPED_TRACE(kEndgameFiles[t].name);
    size_t failures = 0;
    for (size_t i = 0; i < kEndgameFiles[t].size && failures < 5; ++i) {
      const int v = g->endgame_tables.entry(t, i);
      ASSERT_EQ(v, generator_->entry(t, i)) << "the file differs from the generator at " << i;
      EndgamePosition pos;
      ASSERT_TRUE(endgame_position(t, i, pos));
      if (!endgame_entry_possible(pos)) {
        if (v != kEndgameUnknown) ++failures;
        EXPECT_EQ(v, kEndgameUnknown) << "index " << i;
        continue;
      }
      if (v == kEndgameUnknown) {
        ++failures;
        ADD_FAILURE() << "possible position without a result, index " << i;
        continue;
      }
      Board board{};
      for (int k = 0; k < pos.count; ++k) board[pos.squares[k]] = pos.codes[k];
      g->set_board(board);
      const int side = pos.side;
      const int own = side == kWhite ? v : -v;  // for the side to move
      longest = std::max(longest, std::abs(v));

      // The entry the probe reads for this board (the lower of two like
      // squares first) must hold the same value.
      EndgameSlot slot;
      ASSERT_TRUE(endgame_slot(*g, side, slot));
      ASSERT_EQ(slot.table, t);
      ASSERT_FALSE(slot.mirrored);
      EXPECT_EQ(g->endgame_tables.entry(t, slot.index), v)
          << "index " << i << " and " << slot.index;
      int score = 0;
      ASSERT_TRUE(g->endgame_probe(side, 1, score));

      g->ply = 0;
      const int n = g->generate_moves(side);
      const std::vector<Move> moves(g->move_list(0), g->move_list(0) + n);
      int quickest_loss = 1000, longest_win = 0, best = -kInfinity;
      bool draw = false, only_wins = true;
      for (const Move& m : moves) {
        g->make_move(m, side, 0);
        int child;        // distance for the opponent, now to move
        int child_score;  // its score at ply 2, the opponent's view
        if ((side == kWhite ? g->black_count : g->white_count) == 0) {
          child = -1;
          child_score = 2 - kLost;
        } else {
          int s1 = 0;
          ASSERT_TRUE(g->endgame_probe(1 - side, 1, s1));
          ASSERT_TRUE(g->endgame_probe(1 - side, 2, child_score));
          child = distance_of(s1, 1);
        }
        g->unmake_move(m, 0, side);
        best = std::max(best, -child_score);
        if (child < 0) quickest_loss = std::min(quickest_loss, -child);
        if (child == 0) draw = true;
        if (child <= 0) only_wins = false;
        if (child > 0) longest_win = std::max(longest_win, child);
      }
      if (n == 0) best = 1 - kLost;

      bool ok;
      if (n == 0)
        ok = own == -1;
      else if (own > 0)
        ok = quickest_loss == own - 1;
      else if (own < 0)
        ok = only_wins && longest_win == -own - 1;
      else
        ok = quickest_loss == 1000 && draw;
      ok = ok && score == best;
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "index " << i << " value " << v << " moves " << n << " quickest loss "
                      << quickest_loss << " longest win " << longest_win << " draw " << draw
                      << " score " << score << " best " << best;
      }
    }
  }
  // The cap of 127 is never needed.
  EXPECT_LT(longest, kEndgameMaxDistance);
}

// The two orders of two like pieces hold one value.
TEST_F(EndgameGeneratorTest, LikePiecesInEitherOrderAgree) {
  for (int t : {kDDD, kDDP, kPPD, kPPP})
    for (int p = 0; p < 50; ++p)
      for (int q = p + 1; q < 50; ++q)
        for (int rs = 0; rs < 100; ++rs)
          ASSERT_EQ(generator_->entry(t, endgame_index(p, q, 0, 0) + size_t(rs)),
                    generator_->entry(t, endgame_index(q, p, 0, 0) + size_t(rs)))
              << kEndgameFiles[t].name << " " << p << " " << q << " " << rs;
}

// Positions where the slot is computed as the probe computes it, the board
// turned when Black holds the first side.
TEST_F(EndgameGeneratorTest, SlotsFollowTheTableFrame) {
  struct Case {
    const char* fen;
    int table;
    size_t index;
    bool mirrored;
  } const cases[] = {
      {"W:WK1:BK50", kDD, 99, false},
      {"B:W26:BK46", kDP, 449, true},
      {"W:WK25:BK10,K30", kDDD, 40 * 5000 + 20 * 100 + 25 * 2 + 0, true},
      {"B:WK25:BK10,K30", kDDD, 40 * 5000 + 20 * 100 + 25 * 2 + 1, true},
      {"W:W10,K40:BK1", kDPD, 39 * 5000 + 9 * 100 + 0 * 2 + 1, false},
      {"W:W29:B2,24", kPPP, 48 * 5000 + 26 * 100 + 21 * 2 + 0, true},
  };
  HeadlessAltai g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    int side;
    set_position(g, c.fen, side);
    EndgameSlot slot;
    ASSERT_TRUE(endgame_slot(g, side, slot));
    EXPECT_EQ(slot.table, c.table);
    EXPECT_EQ(slot.index, c.index);
    EXPECT_EQ(slot.mirrored, c.mirrored);
  }
  for (const char* fen : {"W:WK1,K2,K3:BK50", "W:WK1,K2:B", "W:W:B", "W:W31,32:B1,2"}) {
    int side;
    set_position(g, fen, side);
    EndgameSlot slot;
    EXPECT_FALSE(endgame_slot(g, side, slot)) << fen;
  }
}

// Endings worked out on the board.
TEST_F(EndgameGeneratorTest, EndingsCheckedByHand) {
  struct Case {
    const char* fen;
    int table;
    int value;  // first side's view
    const char* why;
  } const cases[] = {
      {"B:WK36:B26", kDP, 3,
       "the man's only move 26-31 walks onto the king's diagonal: 26-31 36x(27..4)"},
      {"W:WK36:B26", kDP, 4, "the king waits on its diagonal (not on 31, where 26x37 takes it)"},
      {"W:WK46:B41", kDP, 2, "the king takes the last piece at once"},
      {"B:WK31:B26", kDP, -2, "the man takes the king: 26x37"},
      {"B:W41,47:B36", kPPP, 1, "the lone man is blocked: 36-41 is taken, 36x47 has no landing"},
      {"B:W37,42:B26", kPPP, 3, "two men against one: 26-31 forced, 37x26"},
      {"W:W37,42:B26", kPPP, 4, "White waits with 42-38 or 42-48, then 26-31 37x26"},
      {"W:WK1:BK50", kDD, 0, "two kings far apart: neither can force anything"},
  };
  auto g = loaded_game();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
    int side;
    set_position(*g, c.fen, side);
    EndgameSlot slot;
    ASSERT_TRUE(endgame_slot(*g, side, slot));
    ASSERT_EQ(slot.table, c.table);
    EXPECT_EQ(g->endgame_tables.entry(slot.table, slot.index), c.value);
    int score = 0;
    ASSERT_TRUE(g->endgame_probe(side, 1, score));
    const int first = slot.mirrored ? kBlack : kWhite;
    EXPECT_EQ(side == first ? score : -score, endgame_score(c.value, 1));
  }
}

// The search, without tables, finds the same scores for short ends of game
// as the probe gives.
TEST_F(EndgameGeneratorTest, SearchScoresShortEndsAsTheProbe) {
  TempFolder empty;
  std::unique_ptr<HeadlessAltai> bare;
  {
    WorkingFolder here(empty.path());
    bare = std::make_unique<HeadlessAltai>();
    ASSERT_EQ(bare->load_endgame_tables(), 0);
  }
  bare->max_depth_limit = 8;
  bare->fixed_allocation = 1000000;
  bare->bib_ouvertures = 0;
  auto g = loaded_game();
  for (const char* fen : {"W:WK36:B26", "W:W37,42:B26", "B:W26:BK46", "W:WK46:B41"}) {
    SCOPED_TRACE(fen);
    int side;
    set_position(*g, fen, side);
    int probed = 0;
    ASSERT_TRUE(g->endgame_probe(side, 1, probed));
    set_position(*bare, fen, side);
    bare->machine_move(side);
    EXPECT_EQ(bare->report.score, probed);
  }
}

// The computer plays both sides from the longest win of each table with the
// first side to move; the winner converts with a move that keeps its
// distance falling by one each time, and the game ends in at most v - 1 plies.
TEST_F(EndgameGeneratorTest, EngineConvertsWonEndings) {
  auto g = loaded_game();
  g->fixed_allocation = 1;
  g->bib_ouvertures = 0;
  for (int t = 0; t < kEndgameTableCount; ++t) {
    SCOPED_TRACE(kEndgameFiles[t].name);
    size_t start = 0;
    int v = 0;
    for (size_t i = 1; i < kEndgameFiles[t].size; i += 2)
      if (generator_->entry(t, i) > v) {
        v = generator_->entry(t, i);
        start = i;
      }
    ASSERT_GT(v, 1);
    EndgamePosition pos;
    endgame_position(t, start, pos);
    Board board{};
    for (int k = 0; k < pos.count; ++k) board[pos.squares[k]] = pos.codes[k];
    std::string text = write_position_text(board);
    g->setup_position(3, kWhite, text);
    SCOPED_TRACE(text + " value " + std::to_string(v));

    int side = kWhite, plies = 0, distance = v;  // White's view: its distance to the win
    for (;;) {
      g->ply = 0;
      if (g->generate_moves(side) == 0) break;
      ASSERT_LT(plies, v) << "the game goes on past its distance";
      g->machine_move(side);
      ++plies;
      side = 1 - side;
      EndgameSlot slot;
      if (!endgame_slot(*g, side, slot)) {
        ASSERT_EQ(side, kBlack);  // Black has no piece left
        break;
      }
      int score = 0;
      ASSERT_TRUE(g->endgame_probe(side, 1, score));
      const int now = side == kWhite ? distance_of(score, 1) : -distance_of(score, 1);
      ASSERT_GT(now, 0) << "White let the win go after " << plies << " plies";
      if (side == kBlack)
        EXPECT_EQ(now, distance - 1) << "White's move after " << plies << " plies";
      else
        EXPECT_LE(now, distance - 1);
      distance = now;
    }
    EXPECT_EQ(side, kBlack) << "Black should be the side left without a move";
    EXPECT_LE(plies, v - 1);
  }
}

// altai-cli egdb: the files it writes are the generator's, and probe prints
// the slot and the values of a position in the working folder.
TEST_F(EndgameGeneratorTest, CommandLineGeneratesAndProbes) {
  TempFolder here;
  int status = -1;
  std::string out = run_cli_in(here.path(), "egdb generate", status);
  ASSERT_EQ(status, 0) << out;
  for (int t = 0; t < kEndgameTableCount; ++t) {
    std::ifstream in(here.path() / kEndgameFiles[t].name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kEndgameFiles[t].size) << kEndgameFiles[t].name;
    EXPECT_EQ(0, std::memcmp(bytes.data(), generator_->table_data(t), bytes.size()))
        << kEndgameFiles[t].name;
  }
  out = run_cli_in(here.path(), "egdb probe B:W26:BK46", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "table d_p.fin (board turned)\nindex 449\nvalue 4\nscore 19996\n");
  out = run_cli_in(here.path(), "egdb probe W:WK36:B26", status);
  EXPECT_EQ(out, "table d_p.fin\nindex 3551\nvalue 4\nscore 19996\n");

  struct Bad {
    const char* args;
    int status;
    const char* message;
  } const bad[] = {
      {"egdb", 2, "usage: altai-cli egdb"},
      {"egdb generate no-such-folder", 2, "no folder no-such-folder"},
      {"egdb probe W:WK99:B1", 2, "egdb probe:"},
      {"egdb probe 'W:WK1,K2,K3:BK50,K49'", 1, "no table for this material"},
  };
  for (const Bad& b : bad) {
    out = run_cli_in(here.path(), b.args, status);
    EXPECT_EQ(status, b.status) << b.args;
    EXPECT_NE(out.find(b.message), std::string::npos) << b.args << ": " << out;
  }
}

}  // namespace
}  // namespace altai
