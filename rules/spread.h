// Square sets spread out by a gap bit after every ten squares (index s at
// bit s + s / 10). A step in a direction is then one shift: up-right >> 5,
// up-left >> 6, down-right << 6, down-left << 5, and a step off the board
// lands on a gap bit or beyond bit 53, never on a square. Counts are the same
// in either form.
#pragma once

#include <cstdint>

#include "rules/bitboard.h"

namespace altai::spread {

// Each addition doubles the bits from a boundary on: one gap bit there.
constexpr uint64_t of(uint64_t x) {
  x += x & ~uint64_t{0} << 10;
  x += x & ~uint64_t{0} << 21;
  x += x & ~uint64_t{0} << 32;
  return x + (x & ~uint64_t{0} << 43);
}
static_assert(of(uint64_t{1} << 9) == uint64_t{1} << 9 &&
              of(uint64_t{1} << 10) == uint64_t{1} << 11 &&
              of(uint64_t{1} << 39) == uint64_t{1} << 42 &&
              of(uint64_t{1} << 49) == uint64_t{1} << 53);
inline constexpr uint64_t kBoard = of(bits::kBoard);

// The bit of square index s.
constexpr uint64_t bit(int s) { return uint64_t{1} << (s + s / 10); }

template <int D>
constexpr uint64_t step(uint64_t x) {
  if constexpr (D == kUpRight) return x >> 5;
  else if constexpr (D == kUpLeft) return x >> 6;
  else if constexpr (D == kDownRight) return x << 6;
  else return x << 5;
}

constexpr bool steps_match_board() {
  for (int s = 0; s < kSquares; ++s) {
    const uint64_t b = uint64_t{1} << s;
    if ((step<0>(of(b)) & kBoard) != of(bits::step<0>(b)) ||
        (step<1>(of(b)) & kBoard) != of(bits::step<1>(b)) ||
        (step<2>(of(b)) & kBoard) != of(bits::step<2>(b)) ||
        (step<3>(of(b)) & kBoard) != of(bits::step<3>(b)))
      return false;
  }
  return true;
}
static_assert(steps_match_board());

}  // namespace altai::spread
