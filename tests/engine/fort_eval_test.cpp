// The learned evaluation's weights file and its checks, the evaluation's
// colour symmetry and its agreement with the features the fit reads, and
// the thinking-time shares on the millisecond clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "engine/fort_eval.h"
#include "engine/fort_time.h"
#include "tests/engine/fort_test_support.h"
#include "rules/fen.h"

namespace altai {
namespace {

using test::board_of;
using test::random_weights;
constexpr const auto& kPositions = test::kFortPositions;

TEST(FortWeights, FileIsCheckedForMagicVersionSizeAndChecksum) {
  const std::string good = fort::encode_weights(random_weights(1));
  fort::Weights w;
  std::string error;
  ASSERT_TRUE(fort::decode_weights(good, w, error)) << error;
  EXPECT_EQ(w.w, random_weights(1));

  struct Bad {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string flipped_weight = good;
  flipped_weight[100] ^= 1;
  std::string version = good;
  version[4] = 9;
  std::string short_count = good;
  short_count[8] ^= 1;
  std::vector<int32_t> wide = random_weights(1);
  wide[fort::pattern_weight(3, 100)] = fort::kPatternLimit + 1;
  const Bad bad[] = {
      {"empty", "", "not a weights file"},
      {"magic", "XFW1" + good.substr(4), "not a weights file"},
      {"version", version, "version 9"},
      {"count", short_count, "bytes, expected"},
      {"truncated", good.substr(0, good.size() - 1), "bytes, expected"},
      {"one weight changed", flipped_weight, "checksum"},
      {"pattern weight too large", fort::encode_weights(wide), "out of range"},
  };
  for (const Bad& b : bad) {
    fort::Weights kept;
    kept.w = {1, 2, 3};
    std::string e;
    EXPECT_FALSE(fort::decode_weights(b.bytes, kept, e)) << b.name;
    EXPECT_NE(e.find(b.message), std::string::npos) << b.name << ": " << e;
    EXPECT_EQ(kept.w, (std::vector<int32_t>{1, 2, 3})) << b.name;
  }
}

// Random positions of every density, men off their promotion row.
std::vector<Board> random_boards(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Board> out;
  for (int n = 0; n < count; ++n) {
    Board b{};
    const int empty_share = 1 + n % 9;  // out of 10
    for (int s = 0; s < kSquares; ++s) {
      if (static_cast<int>(rng() % 10) < empty_share) continue;
      const bool white = rng() % 2 == 0;
      bool king = rng() % 4 == 0;
      if ((white && s < 5) || (!white && s >= 45)) king = true;
      uint8_t c = white ? kWhiteMan : kBlackMan;
      if (king) ++c;
      b[static_cast<size_t>(s)] = c;
    }
    out.push_back(b);
  }
  return out;
}

TEST(FortEval, FromTheSetsAsReadSquareBySquareAndColourSymmetric) {
  fort::Weights w;
  w.w = random_weights(3);
  w.prepare();
  std::vector<Board> boards = random_boards(3000, 5);
  for (const char* fen : kPositions) boards.push_back(board_of(fen));
  for (const Board& b : boards) {
    for (int side : {kWhite, kBlack}) {
      const int s = fort::evaluate(w, b, side);
      ASSERT_EQ(s, fort::evaluate_features(w, b, side)) << write_position_text(b);
      ASSERT_EQ(s, -fort::evaluate(w, fort::flipped(b), 1 - side)) << write_position_text(b);
    }
  }
}

TEST(FortEval, RegionsAndTheirStates) {
  // Eight squares of a four-by-four box each, together every square.
  uint64_t covered = 0;
  for (const auto& q : fort::regions()) {
    uint64_t set = 0;
    for (uint8_t s : q) set |= uint64_t{1} << s;
    EXPECT_EQ(std::popcount(set), 8);
    EXPECT_LE(square_row(q[7]) - square_row(q[0]), 3);
    int low = 9, high = 0;
    for (uint8_t s : q) low = std::min(low, square_column(s)), high = std::max(high, square_column(s));
    EXPECT_LE(high - low, 3);
    covered |= set;
  }
  EXPECT_EQ(covered, (uint64_t{1} << kSquares) - 1);

  struct Case {
    const char* fen;
    int region, state;
  };
  const Case cases[] = {
      {"W:W46:B", 12, 729},           // square 46 is region 12's seventh square
      {"W:W:B5", 3, 6},               // a black man on its second square
      {"W:W1,6:BK2", 0, 1 + 9 * 1},   // a king reads as empty
      {"B:W:B50,44", 15, 2 * 2187 + 2 * 81},
  };
  for (const Case& c : cases) {
    fort::Features f;
    fort::read_features(board_of(c.fen), f);
    EXPECT_EQ(f.pattern[static_cast<size_t>(c.region)], c.state) << c.fen;
  }
}

TEST(FortTime, SharesOnTheMillisecondClock) {
  struct Case {
    const char* name;
    int minutes, moves;
    bool fischer;
    int increment;
    int64_t used_ms;
    int cursor;
    int64_t target, limit;
  };
  const Case cases[] = {
      // 119 s spendable over at most 40 moves ahead.
      {"2 min / 150 moves at the start", 2, 150, false, 0, 0, 0, 2975, 8925},
      {"3 min / 50 at move 49", 3, 50, false, 0, 170000, 98, 4500, 4500},
      {"overspent", 3, 50, false, 0, 200000, 60, 20, 20},
      // 180 + 20 - 100 s, less the reserve, over 40 moves, plus 0.9 of the increment.
      {"Fischer 3 min + 2 s at move 10", 3, 0, true, 2, 100000, 20, 2475 + 1800, 7425 + 5400},
      // After the control: 25 more moves in 1.5 min.
      {"second control", 3, 50, false, 0, 200000, 120, 4600, 13800},
      {"whole game in 1 min", 1, 0, false, 0, 0, 0, 1475, 4425},
  };
  for (const Case& c : cases) {
    const TimeShare t =
        fort_time_share(c.minutes, c.moves, c.fischer, c.increment, c.used_ms, c.cursor);
    EXPECT_EQ(t.target_ms, c.target) << c.name;
    EXPECT_EQ(t.limit_ms, c.limit) << c.name;
  }
  // Spending the whole limit at every move of a game of 100 moves never
  // overruns the control (the reserve pays for the 20 ms floor at the end).
  for (int minutes : {1, 2, 5}) {
    int64_t used = 0;
    for (int ply = 0; ply < 200; ply += 2) {
      used += fort_time_share(minutes, 150, false, 0, used, ply).limit_ms;
      ASSERT_LE(used, int64_t{60000} * minutes) << minutes << " min, ply " << ply;
    }
  }
}

}  // namespace
}  // namespace altai
