// The "fort" profile's search: the forced combinations found through the
// computer move at every depth in spite of the reductions, and the draw
// rules scored inside the tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/search_parts.h"
#include "game/altai.h"
#include "rules/fen.h"
#include "tests/engine/combinations.h"

namespace altai {
namespace {

std::unique_ptr<HeadlessAltai> fort_game(const char* fen, int& side) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << error;
  auto g = std::make_unique<HeadlessAltai>();
  // The standard evaluation, whose depths the combinations were timed by.
  EXPECT_EQ(g->set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  g->set_board(p.board);
  g->bib_ouvertures = 0;
  side = p.side;
  return g;
}

// A game in fort or in the standard profile, ready for a call of its search
// or quiescence at ply 1 or below.
std::unique_ptr<HeadlessAltai> ready_game(const char* fen, bool fort, int& side) {
  auto g = fort_game(fen, side);
  if (!fort) {
    EXPECT_EQ(g->set_profile(EngineProfile::kStandard, fort::kNoWeights), "");
  }
  g->prepare_search(side);
  g->time_allocated = 1000;
  g->arm_clock();
  g->compute_key();
  return g;
}

TEST(FortSearchTree, FindsEachCombinationAtEveryDepth) {
  for (const auto& c : test::kCombinations) {
    for (int depth : {6, 9, 12}) {
      int side = 0;
      auto g = fort_game(c.fen, side);
      g->max_depth_limit = depth;
      g->fixed_allocation = 1000000;
      g->machine_move(side);
      ASSERT_EQ(g->record.block.cursor, 1) << c.fen;
      EXPECT_EQ(move_text(g->record.moves[0]), c.first)
          << c.fen << " depth " << depth << " (" << c.line << ")";
      EXPECT_GE(g->report.score, 400) << c.fen << " depth " << depth;
    }
  }
}

TEST(FortSearchTree, MoveCountsEndTheLinesThatReachThem) {
  // Three kings against a king off the long diagonal: far ahead, unless a
  // draw rule ends every line after White's move. (Two plies on, White
  // would escape the count by giving up a king.)
  struct Case {
    int ending_plies;  // plies counted in the class of sixteen moves each
    int king_plies;    // plies of kings only without a capture
    bool draw;
  };
  const Case cases[] = {{0, 0, false}, {31, 0, true}, {20, 0, false}, {0, 49, true}, {0, 40, false}};
  for (const Case& c : cases) {
    int side = 0;
    auto g = fort_game("W:WK46,K38,K43:BK3", side);
    g->prepare_search(side);
    g->time_allocated = 1000;
    g->tt_clear();
    g->node_count = 0;
    g->arm_clock();
    FortState& f = g->fort;
    f.game_key_count = 0;
    f.root_pieces = 4;
    f.root_ending_moves = 16;
    f.root_ending_plies = c.ending_plies;
    f.root_king_plies = c.king_plies;
    PvLine line;
    pv_clear(line);
    const int score = g->fort_search(1, 4, -kInfinity, kInfinity, side, 0, 100, 0, line);
    if (c.draw)
      EXPECT_EQ(score, 0) << c.ending_plies << " " << c.king_plies;
    else
      EXPECT_GT(score, 1000) << c.ending_plies << " " << c.king_plies;
    EXPECT_GT(line.count, 0);
  }
}

TEST(FortSearchTree, QuiescenceStandsPatOnlyWithoutACompulsoryCapture) {
  // White must take 30x19, and 23x03 takes two back: level material before,
  // a man down after. The standard profile stands pat on the level
  // position; fort searches the captures.
  for (const bool fort : {true, false}) {
    int side = 0;
    auto g = ready_game("W:W30,9,47,48:B24,23,28,1", fort, side);
    const int stand = g->evaluate(1, side);
    PvLine line;
    pv_clear(line);
    const int score = g->quiescence(1, -kInfinity, kInfinity, side, line);
    if (fort) {
      EXPECT_LT(score, stand - 300);
      ASSERT_GT(line.count, 1);
      EXPECT_EQ(move_text(line.moves[0]), "30x19");
      EXPECT_EQ(move_text(line.moves[1]), "23x03");
    } else {
      EXPECT_EQ(score, stand);
    }
  }
}

TEST(FortSearchTree, ANodeWhoseMovesAreAllFutileKeepsTheAlphaTheTableRaised) {
  // White, far behind, with no capture and no move into the last rows, at a
  // node off the principal variation one ply from the horizon, called with
  // the window's lowest alpha: a table lower bound raises alpha, then
  // futility prunes every move. The node is worth at most the raised alpha;
  // -kInfinity would read as a won +kInfinity in its parent. Both searches,
  // each at the first ply where it probes the table.
  for (const bool fort : {true, false}) {
    int side = 0;
    auto g = ready_game("W:W46,47:B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", fort, side);
    g->fort.draw_rules = false;
    g->tt_clear();
    const int estimate = g->material_estimate(side);
    const int raised = estimate + 700;  // futile: estimate <= raised - 600
    const int ply = fort ? 2 : 3;
    const int depth = 1;
    g->tt_store(raised, 0, 0, g->game_plies + ply + depth + 10, kBoundLower, side);
    PvLine line;
    pv_clear(line);
    const int score =
        fort ? g->fort_search(ply, depth, -kInfinity, raised + 100, side, 0, 50, 1, line)
             : g->search(ply, depth, -kInfinity, raised + 100, side, 0, 50, 1, line);
    EXPECT_EQ(score, raised) << (fort ? "fort" : "standard");
  }
}

TEST(FortSearchTree, OnlyFortKeepsItsTableForTheGamesNextMove) {
  // A marked entry survives fort's next computer move of the same game; the
  // standard profile, and a move taken back, start from an empty table.
  for (const bool fort : {true, false}) {
    int side = 0;
    auto g = fort_game("W:W31,32,33,34,35,36,37,38,39,40:B11,12,13,14,15,16,17,18,19,20", side);
    if (!fort) {
      EXPECT_EQ(g->set_profile(EngineProfile::kStandard, fort::kNoWeights), "");
    }
    g->max_depth_limit = 4;
    g->fixed_allocation = 1000000;
    const auto at_mark = [&] {
      g->position_key[0] = 0x1234;
      g->position_key[1] = 0xabcdef01;
    };
    const auto mark = [&] {
      at_mark();
      g->tt_store(77, 0, 1, 1000, kBoundExact, kWhite);
      g->compute_key();
    };
    const auto marked = [&] {
      at_mark();
      const TtEntry* e = g->tt_probe(kWhite);
      g->compute_key();
      return e != nullptr && e->value == 77;
    };
    const char* name = fort ? "fort" : "standard";
    g->machine_move(side);
    ASSERT_EQ(g->game_plies, 1) << name;
    mark();
    g->machine_move(1 - side);
    ASSERT_EQ(g->game_plies, 2) << name;
    EXPECT_EQ(marked(), fort) << name;
    mark();
    g->game_plies = 1;  // the last move taken back
    g->machine_move(1 - side);
    EXPECT_FALSE(marked()) << name;
  }
}

}  // namespace
}  // namespace altai
