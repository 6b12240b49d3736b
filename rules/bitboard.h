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

// Two steps in one direction move every square by the same index distance:
// -9 up-right, -11 up-left, +11 down-right, +9 down-left. kJumpOrigins<D>
// holds the squares whose two steps stay on the board.
template <int D>
inline constexpr int kJumpDistance =
    D == kUpRight ? -9 : D == kUpLeft ? -11 : D == kDownRight ? 11 : 9;
template <int D>
constexpr uint64_t make_jump_origins() {
  uint64_t m = 0;
  for (int s = 0; s < 50; ++s)
    if (step<D>(step<D>(uint64_t{1} << s)) != 0) m |= uint64_t{1} << s;
  return m;
}
template <int D>
inline constexpr uint64_t kJumpOrigins = make_jump_origins<D>();
// The origins of x's squares two steps back against D: the squares whose
// two steps in D land in x.
template <int D>
constexpr uint64_t jump_origins_of(uint64_t x) {
  if constexpr (kJumpDistance<D> < 0) return (x << -kJumpDistance<D>) & kJumpOrigins<D>;
  else return (x >> kJumpDistance<D>) & kJumpOrigins<D>;
}
template <int D>
constexpr bool jumps_are_one_distance() {
  for (int s = 0; s < 50; ++s) {
    const uint64_t b = uint64_t{1} << s;
    const uint64_t two = step<D>(step<D>(b));
    if (two != 0 && two != (kJumpDistance<D> < 0 ? b >> -kJumpDistance<D> : b << kJumpDistance<D>))
      return false;
    if (jump_origins_of<D>(two) != (two != 0 ? b : 0)) return false;
  }
  return true;
}
static_assert(jumps_are_one_distance<0>() && jumps_are_one_distance<1>() &&
              jumps_are_one_distance<2>() && jumps_are_one_distance<3>());

inline int count(uint64_t x) { return std::popcount(x); }
inline int lowest(uint64_t x) { return std::countr_zero(x); }
inline int highest(uint64_t x) { return 63 - std::countl_zero(x); }

}  // namespace altai::bits
