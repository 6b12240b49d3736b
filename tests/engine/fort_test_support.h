// Fixtures shared by the learned-evaluation tests: reproducible random
// weights and a few positions of every kind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/fort_eval.h"
#include "rules/fen.h"

namespace altai::test {

// Equal seeds give equal weights, so a test can call this again for the expected values instead of
// keeping a copy.
inline std::vector<int32_t> random_weights(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> d(-5000, 5000);
  std::vector<int32_t> w(static_cast<size_t>(fort::kWeightCount));
  for (int32_t& v : w) v = d(rng);
  return w;
}

// A FEN that fails to parse marks the test failed but still returns a board; the side to move is
// dropped.
inline Board board_of(const char* fen) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << error;
  return p.board;
}

// Other tests pick entries by index, so append new positions at the end.
inline const char* const kFortPositions[] = {
    "W:W31-50:B1-20",
    "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50:B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24",
    "B:W7,25,28,32,38:B14,15,19,31,41",
    "W:WK24,25,33,12:BK5,15,41,39",
    "B:W6,11,16,21,K48:B30,35,40,45,K3",
};

}  // namespace altai::test
