// Diagonal tables used to rebuild capture paths from the captured squares.
#pragma once

#include <array>
#include <cstdint>

#include "rules/board.h"

namespace altai {

inline constexpr int kDiagonals = 17;

// The 17 diagonals of two or more squares: nine running down-left from 1-5,
// 15, 25, 35, 45, then eight running down-right from 36, 26, 16, 6, 1-4.
constexpr std::array<uint64_t, kDiagonals> make_diagonals() {
  std::array<uint64_t, kDiagonals> d{};
  const int down_left_starts[9] = {1, 2, 3, 4, 5, 15, 25, 35, 45};
  const int down_right_starts[8] = {36, 26, 16, 6, 1, 2, 3, 4};
  int k = 0;
  auto walk = [&](int number, int dir) {
    uint64_t set = 0;
    int s = square_index(number);
    for (;;) {
      set |= uint64_t{1} << s;
      int n = neighbour[dir][s];
      if (n == s) break;
      s = n;
    }
    d[k++] = set;
  };
  for (int s : down_left_starts) walk(s, kDownLeft);
  for (int s : down_right_starts) walk(s, kDownRight);
  return d;
}
inline constexpr std::array<uint64_t, kDiagonals> kDiagonalSquares = make_diagonals();

// diagonal_mask[s]: bit k set when square s lies on diagonal k.
constexpr std::array<uint32_t, kSquares> make_diagonal_mask() {
  std::array<uint32_t, kSquares> m{};
  for (int s = 0; s < kSquares; ++s)
    for (int k = 0; k < kDiagonals; ++k)
      if (kDiagonalSquares[k] >> s & 1) m[s] |= uint32_t{1} << k;
  return m;
}
inline constexpr std::array<uint32_t, kSquares> diagonal_mask = make_diagonal_mask();

using PairEntry = std::array<uint8_t, 12>;
using PairTable = std::array<std::array<PairEntry, kSquares>, kSquares>;

// pair_table[a][b]: the squares other than a and b lying on a diagonal of a
// and on a diagonal of b, in increasing order; when b lies on a diagonal of a,
// byte 0 becomes the square next to a toward b (0 when b is adjacent) and, two
// or more squares away, byte 1 becomes 0.
constexpr PairTable make_pair_table() {
  PairTable t{};
  auto on_diagonals = [](int s) {
    uint64_t set = 0;
    for (int k = 0; k < kDiagonals; ++k)
      if (diagonal_mask[s] >> k & 1) set |= kDiagonalSquares[k];
    return set;
  };
  for (int a = 0; a < kSquares; ++a)
    for (int b = 0; b < kSquares; ++b) {
      PairEntry e{};
      const uint64_t common =
          on_diagonals(a) & on_diagonals(b) & ~(uint64_t{1} << a) & ~(uint64_t{1} << b);
      int n = 0;
      for (int s = 0; s < kSquares && n < 12; ++s)
        if (common >> s & 1) e[n++] = static_cast<uint8_t>(s);
      if (a != b && (diagonal_mask[a] & diagonal_mask[b])) {
        for (int d = 0; d < 4; ++d) {
          int distance = 0;
          for (int s = a;;) {
            int next = neighbour[d][s];
            if (next == s) break;
            s = next;
            ++distance;
            if (s == b) {
              if (distance == 1) {
                e[0] = 0;
              } else {
                e[0] = neighbour[d][a];
                e[1] = 0;
              }
              break;
            }
          }
        }
      }
      t[a][b] = e;
    }
  return t;
}

}  // namespace altai
