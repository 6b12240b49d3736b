#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/evaluation_tables.h"
#include "game/altai.h"
#include "rules/fen.h"

namespace altai {
namespace {

constexpr int sq(int number) { return number - 1; }

Board board_of(const std::string& fen, int* side = nullptr) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << fen << ": " << error;
  if (side) *side = p.side;
  return p.board;
}

// The preparation of a search root.
void prepare(ALTAI& game, const Board& board) {
  game.set_board(board);
  game.load_tempo_tables();
  game.count_pieces();
  game.set_phase();
  game.load_square_tables();
  game.reset_runaway_cache();
}

std::unique_ptr<HeadlessAltai> prepared(const std::string& fen, int* side = nullptr) {
  auto game = std::make_unique<HeadlessAltai>();
  prepare(*game, board_of(fen, side));
  return game;
}

// The board turned half a turn with the colours exchanged.
Board mirrored(const Board& b) {
  constexpr uint8_t swap[5] = {kEmpty, kBlackMan, kBlackKing, kWhiteMan, kWhiteKing};
  Board m{};
  for (int i = 0; i < kSquares; ++i) m[49 - i] = swap[b[i]];
  return m;
}

// Plays seeded random games from the initial position; visit(board, side)
// sees every position before its move.
template <typename Visit>
void random_positions(int games, int max_plies, Visit visit) {
  std::mt19937 rng(20240601);
  auto game = std::make_unique<HeadlessAltai>();
  for (int g = 0; g < games; ++g) {
    game->set_board(initial_position().board);
    int side = kWhite;
    for (int p = 0; p < max_plies; ++p) {
      visit(game->terrain, side);
      game->ply = 0;
      const int n = game->generate_moves(side);
      if (n == 0) break;
      game->make_move(game->move_list(0)[std::uniform_int_distribution<int>(0, n - 1)(rng)], side, 0);
      side = 1 - side;
    }
  }
}

TEST(Evaluation, SetPhaseThresholds) {
  struct Case {
    int pieces, phase, tempo_weight;
  };
  const Case cases[] = {
      {40, 0, 3},  {39, 0, 3},  {38, 1, 3},  {35, 1, 3},  {34, 1, 2},  {33, 1, 2},  {32, 1, 1},
      {31, 1, 1},  {30, 1, 0},  {29, 1, 0},  {28, 1, -1}, {25, 1, -1}, {24, 2, -2}, {21, 2, -2},
      {20, 2, -3}, {16, 2, -3}, {15, 3, -3}, {11, 3, -3}, {10, 3, -4}, {2, 3, -4},
  };
  HeadlessAltai game;
  for (const Case& c : cases) {
    // Written straight onto terrain: set_phase must recount.
    game.set_board(initial_position().board);
    for (int i = 0; i < kSquares; ++i)
      game.terrain[i] = i < c.pieces ? (i % 2 ? kBlackMan : kWhiteKing) : kEmpty;
    game.set_phase();
    EXPECT_EQ(game.white_count + game.black_count, c.pieces);
    EXPECT_EQ(game.phase, c.phase) << c.pieces << " pieces";
    EXPECT_EQ(game.tempo_weight, c.tempo_weight) << c.pieces << " pieces";
  }
}

TEST(Evaluation, InitialPositionIsLevel) {
  HeadlessAltai game;
  prepare(game, initial_position().board);
  EXPECT_EQ(game.phase, 0);
  EXPECT_EQ(game.evaluate(0, kWhite), -game.evaluate(0, kBlack));
  EXPECT_EQ(game.evaluate(0, kWhite), 0);  // the position is its own mirror image
}

// A position and its mirror image score the same for the side to move,
// except where a term is not mirrored: four pairs of runaway paths and the
// square 33 that the fourth fixed formation counts and the second does not.
TEST(Evaluation, MirrorSymmetry) {
  auto game = std::make_unique<HeadlessAltai>();
  auto mirror = std::make_unique<HeadlessAltai>();
  int tested[4] = {}, skipped = 0;
  random_positions(300, 160, [&](const Board& board, int side) {
    prepare(*game, board);
    prepare(*mirror, mirrored(board));
    // A path is read for a man on its square, and in phases 2-3 for 16, 20,
    // 31 and 35 in any case.
    const auto read = [&](int number, uint8_t man) {
      return board[sq(number)] == man ||
             (game->phase >= 2 && (number == 16 || number == 20 || number == 31 || number == 35));
    };
    bool odd = false;
    for (int w : {14, 16, 18, 20}) {
      const int b = 51 - w;
      odd = odd || (read(w, kWhiteMan) &&
                    game->runaway_free(sq(w), kWhite) != mirror->runaway_free(sq(b), kBlack));
      odd = odd || (read(b, kBlackMan) &&
                    game->runaway_free(sq(b), kBlack) != mirror->runaway_free(sq(w), kWhite));
    }
    const uint64_t wm = game->piece_sets[kWhiteMan], bm = game->piece_sets[kBlackMan];
    const auto all = [](uint64_t set, uint64_t pattern) { return (set & pattern) == pattern; };
    odd = odd || (all(wm, eval::kF2White) && all(bm, eval::kF2Black)) ||
          (all(bm, eval::kF4Black) && all(wm, eval::kF4White));
    if (odd) {
      ++skipped;
      return;
    }
    ++tested[game->phase];
    ASSERT_EQ(game->evaluate(0, side), mirror->evaluate(0, 1 - side))
        << write_fen({board, side}) << " against " << write_fen({mirrored(board), 1 - side});
    ASSERT_EQ(game->evaluate(0, 1 - side), mirror->evaluate(0, side)) << write_fen({board, side});
  });
  for (int p = 0; p < 4; ++p) EXPECT_GT(tested[p], 500) << "phase " << p;
  EXPECT_LT(skipped, tested[0] + tested[1] + tested[2] + tested[3]);
}

// Along a game the evaluation reads only the summaries make/unmake keep and
// a cache that never changes an answer: at every node, and after every move
// tried and taken back, it agrees with a fresh preparation of the same board
// under the root's phase.
TEST(Evaluation, IncrementalStateAgreesWithFreshPreparation) {
  auto fresh = std::make_unique<HeadlessAltai>();
  const auto expect_fresh = [&](ALTAI& game, int p, int side) {
    fresh->set_board(game.terrain);
    fresh->phase = game.phase;
    fresh->tempo_weight = game.tempo_weight;
    fresh->load_square_tables();
    fresh->reset_runaway_cache();
    EXPECT_EQ(game.evaluate(p, side), fresh->evaluate(p, side))
        << "ply " << p << ": " << write_fen({game.terrain, side});
    EXPECT_EQ(game.runaway_score(side), fresh->runaway_score(side));
    return !testing::Test::HasFailure();
  };
  std::mt19937 rng(77);
  const char* const roots[] = {
      "W:W31-50:B1-20",
      "B:W25,27,28,30,32,33,34,35,37,38:B12,13,14,16,18,19,21,23,24,26",
      "W:W28,32,33,38,K46:B8,13,17,18,19",
  };
  for (const char* root : roots)
    for (int g = 0; g < 20; ++g) {
      int side = kWhite;
      auto game = prepared(root, &side);
      for (int p = 1; p < kPlies; ++p) {
        ASSERT_TRUE(expect_fresh(*game, p, side)) << root;
        game->ply = p;
        const int n = game->generate_moves(side);
        if (n == 0) break;
        const Move* list = game->move_list(p);
        for (int m = 0; m < n; ++m) {
          game->make_move(list[m], side, p);
          game->evaluate(p + 1, 1 - side);
          game->unmake_move(list[m], p, side);
        }
        ASSERT_TRUE(expect_fresh(*game, p, side)) << root << " after trying every move";
        game->make_move(list[std::uniform_int_distribution<int>(0, n - 1)(rng)], side, p);
        side = 1 - side;
      }
    }
}

TEST(Evaluation, RunawayBonus) {
  struct Case {
    const char* fen;
    int white_score;
  };
  const Case cases[] = {
      {"W:W8:B1,4", 720},         // nothing on 2 or 3
      {"W:W8:B2", 0},             // a man on the path
      {"W:W8:BK3", 0},            // a king blocks as well
      {"W:W13:B1", 690},          // two rows from promotion
      {"W:W17:B4,5,9,10", 660},   // black men only outside the path
      {"W:W17:B12", 0},
      {"W:W21:B45", -720},        // 21 is never tested; black 45 runs to 50
      {"W:W31:B41", -720},        // nothing on 46 or 47
      {"W:W47:B41", 0},
      {"W:WK50:B45", 0},
      {"W:W16:B6", 0},            // 16's path reaches 6 ...
      {"W:W45:B35", -660},        // ... while 35's path leaves out its mirror 45
      {"W:W7,12:B34,44", 720 + 690 - 660 - 720},
  };
  for (const Case& c : cases) {
    auto game = prepared(c.fen);
    EXPECT_EQ(game->runaway_score(kWhite), c.white_score) << c.fen;
    EXPECT_EQ(game->runaway_score(kBlack), -c.white_score) << c.fen;
  }
}

TEST(Evaluation, RunawayCacheRemembersTheFirstBlocker) {
  auto game = prepared("W:W18:B2,12");
  // The path of 18 is 17, 19, 12, 13, 7, 8, 9, 1, 2, 3, 4: 12 blocks first.
  EXPECT_EQ(game->runaway_cache[sq(18)], sq(12));
  EXPECT_FALSE(game->runaway_free(sq(18), kWhite));
  game->terrain[sq(12)] = kEmpty;  // the remembered blocker has gone: walk again
  EXPECT_FALSE(game->runaway_free(sq(18), kWhite));
  EXPECT_EQ(game->runaway_cache[sq(18)], sq(2));
  EXPECT_EQ(game->runaway_cache[50], sq(18));
  game->terrain[sq(2)] = kWhiteMan;  // own pieces never block
  EXPECT_TRUE(game->runaway_free(sq(18), kWhite));
  EXPECT_EQ(game->runaway_cache[sq(18)], -1);
}

TEST(Evaluation, ManSafetyPerMan) {
  // White 31 faces 27 with nothing behind; 32 and 27 look along the line
  // 21-27-32-38 with a man of their own behind them.
  auto game = prepared("W:W31,32,38:B13,14,20,21,27");
  struct Case {
    int square, colour, value;
  };
  const Case cases[] = {
      {31, kWhite, -20 - 52 - 20},  // 36 empty, 27 black; 37 empty
      {32, kWhite, -20 + 10 * (2 - 1 - 1)},  // 37 empty; 38 occupied: two black, one white
      {38, kWhite, -40},
      {13, kBlack, -40},
      {14, kBlack, -40},
      {20, kBlack, -20},  // 14 occupied, nothing in front on 25; 15 empty
      {21, kBlack, -40},
      {27, kBlack, 10 * (2 - 1 - 1) - 20 - 52},  // 21 occupied: 32 and 38 against 21; 22 empty, 31 white
  };
  int sum = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(game->man_safety(sq(c.square), c.colour), c.value) << c.square;
    sum += c.colour == kWhite ? c.value : -c.value;
  }
  EXPECT_EQ(game->man_safety_sum(), sum);

  // On the edge the square behind is off the board: the line in front
  // counts, with no own men behind, but only on squares 11-40.
  struct EdgeCase {
    const char* fen;
    int square, colour, value;
  };
  const EdgeCase edges[] = {
      {"W:W26:B21,17", 26, kWhite, 10 * (2 - 1 - 0) - 20},  // 21 and 17 in front; 31 empty
      {"W:W30,34,39:B25,20", 25, kBlack, 10 * (3 - 1 - 0)},  // 20 behind is occupied
      {"W:W36:B31,27", 36, kWhite, 10 * (2 - 1 - 0) - 20},  // 41 empty
      {"W:W11,17:B6", 6, kBlack, -20},                       // 6 is outside 11-40
      {"W:W45:B40,34", 45, kWhite, -20},                     // and so is 45
  };
  for (const EdgeCase& c : edges) {
    auto edge = prepared(c.fen);
    EXPECT_EQ(edge->man_safety(sq(c.square), c.colour), c.value) << c.fen;
  }
}

// The set-wise sum equals the square-by-square one on many positions.
TEST(Evaluation, ManSafetySumMatchesEachMan) {
  auto game = std::make_unique<HeadlessAltai>();
  int nonzero = 0;
  random_positions(100, 160, [&](const Board& board, int) {
    game->set_board(board);
    int sum = 0;
    for (int s = sq(6); s <= sq(45); ++s) {
      if (board[s] == kWhiteMan) sum += game->man_safety(s, kWhite);
      if (board[s] == kBlackMan) sum -= game->man_safety(s, kBlack);
    }
    nonzero += sum != 0;
    ASSERT_EQ(game->man_safety_sum(), sum) << write_fen({board, kWhite});
  });
  EXPECT_GT(nonzero, 1000);
}

// chain_score reads the table as lines of three; row by row it sums the same.
TEST(Evaluation, ChainScoreMatchesTheRows) {
  auto game = std::make_unique<HeadlessAltai>();
  int nonzero = 0;
  random_positions(100, 160, [&](const Board& board, int) {
    game->set_board(board);
    const uint64_t wm = game->piece_sets[kWhiteMan], bm = game->piece_sets[kBlackMan];
    int rows = 0;
    for (const eval::ChainRow& row : eval::kChainTable) {
      const bool white = row.side == kWhite;
      if (((white ? wm : bm) & row.own) != row.own) continue;
      const int v = row.bonus + (((white ? bm : wm) & row.enemy) ? row.extra : 0);
      rows += white ? v : -v;
    }
    nonzero += rows != 0;
    ASSERT_EQ(game->chain_score(), rows) << write_fen({board, kWhite});
  });
  EXPECT_GT(nonzero, 1000);
}

// Whole evaluations worked out term by term.
TEST(Evaluation, WorkedPositions) {
  struct Case {
    const char* fen;
    int forced_phase;  // -1: the phase set_phase gives
    int white_score;   // evaluate for White; Black gets the negation
  };
  const Case cases[] = {
      // A lone white king against three black men, phase 3 (4 pieces, no
      // database): balance 18 - 18, road 35 free -30, tempo -4 x -20,
      // squares 1 + 120 + 121 + 120, kings against three men +600/3,
      // material -1800 + 1800.
      {"W:WK46:B2,3,4", -1, 612},
      // King and two men against a king, scaled: balance 18 - 63, tempo
      // -4 x 15, squares 1 - 30 - 59 - 1, men +1200: 1006, then a quarter
      // truncated toward zero: 251 for White, -251 (not -252) for Black.
      {"W:WK46,33,38:BK5", -1, 251},
      // King and three men on each side: four pieces each, not scaled.
      // Balance 36 - 36, wings -40 + 40, tempo -4 x 1, squares -241 + 240.
      {"W:WK46,42,43,44:BK10,7,8,9", -1, -5},
      // Three white men against two: the chain 32-37-41 facing 21 (+10) is
      // left out. Balance 18 - 81, wing -40, roads +30 -30, tempo -4 x 8,
      // squares -181 + 153, men +600: 437.
      {"W:W32,37,41:B21,3", -1, 437},
      // A third black man on 5 brings the chain in: balance 81 - 81, wing
      // -40, road 35 -30, tempo -4 x -2, squares 92, chain +10: 40.
      {"W:W32,37,41:B21,3,5", -1, 40},
      // The middlegame terms, phase forced to 1 (tempo weight stays -4):
      // safety -152 + 212, balance 0 - 80, wing -40, back men -5 + 5, the
      // man on 20 +12 +10, the man on 31 -12 -10, corners +30 -30, black
      // on 14 +12, tempo -4 x -12, squares 61 - 113, men -1200.
      {"W:W31,32,38:B13,14,20,21,27", 1, -1252},
  };
  for (const Case& c : cases) {
    auto game = prepared(c.fen);
    if (c.forced_phase >= 0) {
      game->phase = c.forced_phase;
      game->load_square_tables();
    }
    EXPECT_EQ(game->evaluate(0, kWhite), c.white_score) << c.fen;
    EXPECT_EQ(game->evaluate(0, kBlack), -c.white_score) << c.fen;
  }
  auto chain = prepared("W:W32,37,41:B21,3");
  EXPECT_EQ(chain->chain_score(), 10);
}

// Whatever the material, the evaluation stays inside the ordinary band, far
// from the decided scores, and more material still scores more.
TEST(Evaluation, StaysInTheOrdinaryBand) {
  const char* positions[] = {
      "W:WK46:BK1-45,47-50",  // one king against forty-nine, the board full
      "W:WK1:BK10-49",        // one king against forty
      "W:WK1-15:B36",         // fifteen kings against one man
      "W:W15:BK36-50",
      "W:W26-50:B1-25",       // fifty men
      "W:WK1-50:B",           // fifty kings and nothing against them
      "W:W6-50:BK1",
  };
  for (const char* fen : positions) {
    for (int side : {kWhite, kBlack}) {
      auto game = prepared(fen);
      const int v = game->evaluate(0, side);
      EXPECT_LE(v, kEvalLimit) << fen << " side " << side;
      EXPECT_GE(v, -kEvalLimit) << fen << " side " << side;
    }
  }
  // One king more is still worth something, beyond the point where the sum
  // is compressed.
  for (int kings = 14; kings < 40; ++kings) {
    const std::string fewer = "W:WK1-" + std::to_string(kings) + ":B46";
    const std::string more = "W:WK1-" + std::to_string(kings + 1) + ":B46";
    EXPECT_LT(prepared(fewer)->evaluate(0, kWhite), prepared(more)->evaluate(0, kWhite)) << more;
    EXPECT_GT(prepared(fewer)->evaluate(0, kBlack), prepared(more)->evaluate(0, kBlack)) << more;
  }
  // The scale: the sum itself up to the knee, never decreasing, odd, and
  // bounded by the limit up to the largest sums.
  int last = ordinary_score(-200000);
  for (int sum = -200000; sum <= 200000; ++sum) {
    const int v = ordinary_score(sum);
    ASSERT_GE(v, last) << sum;
    ASSERT_LE(std::abs(v), kEvalLimit) << sum;
    ASSERT_EQ(ordinary_score(-sum), -v) << sum;
    if (std::abs(sum) <= kEvalKnee) {
      ASSERT_EQ(v, sum);
    }
    last = v;
  }
}

// Phase 2 adds the safety of the men, phase 3 leaves it out; with the
// square tables held fixed nothing else differs here (no kings, no
// database for eight pieces).
TEST(Evaluation, ManSafetyOnlyBeforeTheFinalPhase) {
  auto game = prepared("W:W31,32,38:B13,14,20,21,27");
  game->phase = 2;
  game->load_square_tables();
  const int with_safety = game->evaluate(0, kWhite);
  game->phase = 3;
  const int without = game->evaluate(0, kWhite);
  EXPECT_EQ(game->man_safety_sum(), 60);
  EXPECT_EQ(with_safety - without, 60);
}

TEST(Evaluation, FormationsAndChains) {
  struct Case {
    const char* fen;
    int formation, chain;
  };
  const Case cases[] = {
      // First fixed formation: 4 black men on its squares, 40 x 4 - 120;
      // table row 10 (white 25 against 14 and 20): 5 x (2 - 1).
      {"W:W25,30,35:B14,19,20,24", 40 + 5, 0},
      // All seven counted: 40 x 7 - 120, row 10 5 x (5 - 1); chains
      // 15-20-24 facing 35 and 10-14-19 facing 30 for Black.
      {"W:W25,30,35:B5,10,14,15,19,20,24", 160 + 20, -(7 + 5) - (5 + 5)},
      // The mirror image of the first case: the third formation and row 5.
      {"W:W27,31,32,37:B16,21,26", -40 - 5, 0},
      // Second: no guards, 2 black men counted: min(40 x 2, 600); the chain
      // 27-31-36 facing 16.
      {"W:W26,27,31,36:B16,18,22", 80, 7 + 5},
      // Three guards: min(15 x (9 - 3), 600); chains on both sides.
      {"W:W26,27,31,36,32,37,41:B16,18,22,1,6,7,11,12,17,21", 90,
       (5 + 5) + (7 + 5) - (5 + 5) - (5 + 5) - (7 + 5) - (7 + 5)},
      // Fourth: its own man on 33 counts too, 3 white men: -min(40 x 3, 600);
      // the black chain 15-20-24 facing 35.
      {"W:W29,33,35:B15,20,24,25", -120, -(7 + 5)},
      // Table row 5 (black 26 against 31 and 37): -5 x (3 - 1).
      {"W:W31,37,41:B26", -10, 0},
      // Row 10: +5 x (3 - 1).
      {"W:W25:B14,20,15", 10, 0},
      // Chains with and without the extra.
      {"W:W32,37,41,26:B6,11,17", 0, 5 - (5 + 5)},
      {"W:W32,37,41:B6,11,17,21", 0, (5 + 5) - 5},
  };

  for (const Case& c : cases) {
    auto game = prepared(c.fen);
    EXPECT_EQ(game->formation_score(), c.formation) << c.fen;
    EXPECT_EQ(game->chain_score(), c.chain) << c.fen;
  }
}

#ifdef ALTAI_CLI
// Runs altai-cli eval with one argument; returns its exit status, with what
// it wrote on stdout and stderr in out.
int run_eval(const std::string& argument, std::string& out) {
  const std::string command = "'" ALTAI_CLI "' eval '" + argument + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  out.clear();
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Evaluation, EvalCommand) {
  for (const char* fen : {"W:W31-50:B1-20", "B:WK46,33,38:BK5", "W:W31,32,38:B13,14,20,21,27",
                          "B:W25,27,28,30,32,33,34,35,37,38:B12,13,14,16,18,19,21,23,24,26"}) {
    int side = kWhite;
    auto game = prepared(fen, &side);
    std::string out;
    EXPECT_EQ(run_eval(fen, out), 0) << fen;
    EXPECT_EQ(out, std::to_string(game->evaluate(0, side)) + "\n") << fen;
  }
  std::string out;
  EXPECT_EQ(run_eval("W:W31,32:X5", out), 2);
  EXPECT_NE(out.find("altai-cli: bad FEN"), std::string::npos) << out;
}
#endif

}  // namespace
}  // namespace altai
