// The learned evaluation's weights file and its checks, the evaluation's
// colour symmetry and its agreement with the features the fit reads, and
// the thinking-time shares on the millisecond clock.
#include <gtest/gtest.h>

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
  const Bad bad[] = {
      {"empty", "", "not a weights file"},
      {"magic", "XFW1" + good.substr(4), "not a weights file"},
      {"version", version, "version 9"},
      {"count", short_count, "bytes, expected"},
      {"truncated", good.substr(0, good.size() - 1), "bytes, expected"},
      {"one weight changed", flipped_weight, "checksum"},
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

TEST(FortEval, ColourSymmetricAndEqualToTheFitsFeatures) {
  fort::Weights w;
  w.w = random_weights(3);
  for (const char* fen : kPositions) {
    const Board b = board_of(fen);
    for (int side : {kWhite, kBlack}) {
      const int s = fort::evaluate(w, b, side);
      EXPECT_EQ(s, -fort::evaluate(w, fort::flipped(b), 1 - side)) << fen;
      // The score the fit computes from the features (same sums, rounded
      // once instead of per side: within one unit).
      const int open = fort::piece_weight(b);
      double total = side == kWhite ? w.w[fort::kToMove] : -w.w[fort::kToMove];
      for (int view = 0; view < 2; ++view) {
        fort::Features f;
        fort::read_features(view == 0 ? b : fort::flipped(b), f);
        const double sign = view == 0 ? 1 : -1;
        double o = 0, e = 0;
        for (int k = 0; k < f.phased_count; ++k) {
          o += f.phased_value[k] * w.w[f.phased_index[k]];
          e += f.phased_value[k] * w.w[f.phased_index[k] + 1u];
        }
        total += sign * (o * open + e * (40 - open)) / 40;
        for (uint16_t p : f.pattern) total += sign * w.w[p];
      }
      EXPECT_NEAR(s, total / fort::kWeightScale, 1.01) << fen;
    }
  }
  // Every window holds four distinct squares.
  for (const auto& q : fort::windows()) {
    EXPECT_TRUE(q[0] != q[1] && q[1] != q[2] && q[2] != q[3] && q[0] != q[3]);
    EXPECT_LT(q[3], kSquares);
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
