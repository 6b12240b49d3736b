// The bench: fixed positions searched to a fixed nominal depth. Its node
// total is a signature of the search and the evaluation: any change of their
// behaviour changes it.
#pragma once

#include <cstdint>

#include "game/altai.h"

namespace altai {

struct BenchPosition {
  const char* name;
  const char* fen;
};

extern const BenchPosition kBenchPositions[];
extern const int kBenchPositionCount;
inline constexpr int kBenchDepth = 9;

struct BenchResult {
  uint64_t nodes = 0;
  double seconds = 0;  // steady clock
};

// Plays machine_move once in each bench position on game, without book and
// time limit, the deepening ending after depth. Positions that do not parse
// are skipped (they are fixed in the code and all parse).
BenchResult run_bench(ALTAI& game, int depth = kBenchDepth);

}  // namespace altai
