// 64-bit square sets over the square indices (bit i = index i) and the
// one-step shift in each direction.
#pragma once

#include <bit>
#include <cstdint>

#include "rules/board.h"

namespace altai::bits {

inline constexpr uint64_t kBoard = (uint64_t{1} << 50) - 1;

constexpr uint64_t make_row_parity(int parity) {
  uint64_t m = 0;
  for (int s = 0; s < 50; ++s)
    if ((s / 5) % 2 == parity) m |= uint64_t{1} << s;
  return m;
}
constexpr uint64_t make_file(int k) {
  uint64_t m = 0;
  for (int s = 0; s < 50; ++s)
    if (s % 5 == k) m |= uint64_t{1} << s;
  return m;
}
inline constexpr uint64_t kEvenRows = make_row_parity(0);
inline constexpr uint64_t kOddRows = make_row_parity(1);
// Squares whose step in a direction stays on the board sideways.
inline constexpr uint64_t kEvenRight = kEvenRows & ~make_file(4);  // even rows, not column 9
inline constexpr uint64_t kOddLeft = kOddRows & ~make_file(0);     // odd rows, not column 0

// The squares reached from x by one step in direction D (off-board steps vanish).
template <int D>
constexpr uint64_t step(uint64_t x) {
  if constexpr (D == kUpRight) return ((x & kEvenRight) >> 4) | ((x & kOddRows) >> 5);
  else if constexpr (D == kUpLeft) return ((x & kEvenRows) >> 5) | ((x & kOddLeft) >> 6);
  else if constexpr (D == kDownRight)
    return (((x & kEvenRight) << 6) | ((x & kOddRows) << 5)) & kBoard;
  else return (((x & kEvenRows) << 5) | ((x & kOddLeft) << 4)) & kBoard;
}

constexpr bool steps_match_neighbour() {
  for (int s = 0; s < 50; ++s) {
    const uint64_t b = uint64_t{1} << s;
    const uint64_t got[4] = {step<0>(b), step<1>(b), step<2>(b), step<3>(b)};
    for (int d = 0; d < 4; ++d) {
      const int n = neighbour[d][s];
      const uint64_t want = n == s ? 0 : uint64_t{1} << n;
      if (got[d] != want) return false;
    }
  }
  return true;
}
static_assert(steps_match_neighbour());

// Two steps in one direction are one shift on every row (9 or 11 squares):
// the squares with two steps on the board that way, and the shift.
constexpr uint64_t make_jump_sources(int d) {
  uint64_t m = 0;
  for (int s = 0; s < kSquares; ++s) {
    const int v = neighbour[d][s];
    if (v != s && neighbour[d][v] != v) m |= uint64_t{1} << s;
  }
  return m;
}
inline constexpr int kJumpShift[4] = {-9, -11, 11, 9};
constexpr bool jump_shifts_match() {
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < kSquares; ++s)
      if ((make_jump_sources(d) >> s & 1) && neighbour[d][neighbour[d][s]] != s + kJumpShift[d])
        return false;
  return true;
}
static_assert(jump_shifts_match());

// The squares two steps from x in direction D (those off the board vanish).
template <int D>
constexpr uint64_t jump(uint64_t x) {
  constexpr uint64_t kSources = make_jump_sources(D);
  constexpr int kShift = kJumpShift[D];
  if constexpr (kShift < 0) return (x & kSources) >> -kShift;
  else return (x & kSources) << kShift;
}

// Squares from which a man jumps in direction D: an enemy piece next to it
// that way with an empty square beyond.
template <int D>
constexpr uint64_t jumpers(uint64_t enemies, uint64_t empty) {
  return step<3 - D>(enemies) & jump<3 - D>(empty);
}

inline int count(uint64_t x) { return std::popcount(x); }
inline int lowest(uint64_t x) { return std::countr_zero(x); }
inline int highest(uint64_t x) { return 63 - std::countl_zero(x); }

}  // namespace altai::bits
