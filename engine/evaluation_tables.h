// Constant pattern tables of the evaluation, written with square numbers
// 1..50 as they are printed and turned into index masks at compile time.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "rules/board.h"

namespace altai::eval {

// The set of squares given by their numbers 1..50.
constexpr uint64_t squares(std::initializer_list<int> numbers) {
  uint64_t m = 0;
  for (int n : numbers) m |= uint64_t{1} << (n - 1);
  return m;
}

// The square of number 1..50 as a set.
constexpr uint64_t bit_of(int number) { return uint64_t{1} << (number - 1); }

// Squares 1..50 from first to last number.
constexpr uint64_t square_range(int first, int last) {
  uint64_t m = 0;
  for (int n = first; n <= last; ++n) m |= uint64_t{1} << (n - 1);
  return m;
}

// The mirror of a set: index i <-> 49 - i.
constexpr uint64_t mirror(uint64_t set) {
  uint64_t m = 0;
  for (int i = 0; i < kSquares; ++i)
    if (set >> i & 1) m |= uint64_t{1} << (kSquares - 1 - i);
  return m;
}

// ---- Runaway paths --------------------------------------------------------
// The squares that must hold no enemy piece for a man to run free to the far
// row, in the order they are examined. White men are tested on squares 6-20,
// black men on 31-45; every other list is empty.
struct RunawayPath {
  uint8_t length = 0;
  uint8_t squares[11] = {};  // indices
  uint64_t mask = 0;
};

using RunawayPaths = std::array<RunawayPath, kSquares>;

constexpr RunawayPaths make_runaway_paths() {
  struct Row {
    int square;
    std::initializer_list<int> path;
  };
  const Row rows[] = {
      {6, {1}},
      {7, {1, 2}},
      {8, {2, 3}},
      {9, {3, 4}},
      {10, {4, 5}},
      {11, {6, 7, 1}},
      {12, {11, 13, 7, 8, 1, 2, 3}},
      {13, {12, 14, 8, 9, 2, 3, 4}},
      {14, {13, 15, 9, 10, 3, 4}},
      {15, {14, 10, 4, 5}},
      {16, {17, 11, 6, 7, 1, 2}},
      {17, {16, 18, 11, 12, 7, 8, 1, 2, 3}},
      {18, {17, 19, 12, 13, 7, 8, 9, 1, 2, 3, 4}},
      {19, {18, 20, 13, 14, 8, 9, 10, 2, 3, 4}},
      {20, {19, 14, 15, 9, 10, 4, 5}},
      {31, {32, 37, 36, 42, 41, 48, 47, 46}},
      {32, {33, 31, 38, 37, 43, 42, 41, 49, 48, 47}},
      {33, {34, 32, 39, 38, 44, 43, 42, 50, 49, 48}},
      {34, {35, 33, 40, 39, 44, 43, 50, 49, 48}},
      {35, {34, 40, 50}},
      {36, {37, 41, 47, 46}},
      {37, {38, 36, 42, 41, 48, 47, 46}},
      {38, {39, 37, 43, 42, 49, 48, 47}},
      {39, {40, 38, 44, 43, 50, 49, 48}},
      {40, {45, 44, 50}},
      {41, {47, 46}},
      {42, {48, 47}},
      {43, {49, 48}},
      {44, {50, 49}},
      {45, {50}},
  };
  RunawayPaths t{};
  for (const Row& row : rows) {
    RunawayPath& p = t[static_cast<std::size_t>(row.square - 1)];
    for (int n : row.path) {
      p.squares[p.length++] = static_cast<uint8_t>(n - 1);
      p.mask |= uint64_t{1} << (n - 1);
    }
  }
  return t;
}

inline constexpr RunawayPaths kRunawayPaths = make_runaway_paths();

// The paths are mirror images of each other (square s of one colour against
// 51 - s of the other) except for four pairs.
constexpr bool runaway_paths_mirrored_except(std::initializer_list<int> odd_white_squares) {
  for (int n = 6; n <= 20; ++n) {
    bool odd = false;
    for (int w : odd_white_squares) odd = odd || w == n;
    const bool same = mirror(kRunawayPaths[n - 1].mask) == kRunawayPaths[50 - n].mask;
    if (same == odd) return false;
  }
  return true;
}
static_assert(runaway_paths_mirrored_except({14, 16, 18, 20}));

// ---- Formation table ------------------------------------------------------
// A row applies when its own-men squares hold men of its side and its
// enemy-men squares men of the other side; it then adds 5 x (enemy men on the
// enemy-counted squares - own men on the own-counted squares) for its side.
struct FormationRow {
  int side;
  uint64_t own;
  uint64_t enemy;
  uint64_t enemy_counted;
  uint64_t own_counted;
};

inline constexpr std::array<FormationRow, 10> kFormationTable = {{
    {kBlack, squares({21, 22, 27}), squares({31, 32, 36, 38}),
     squares({31, 32, 36, 37, 38, 41, 42, 46, 47}), squares({17, 21, 22, 27})},
    {kBlack, squares({22, 23, 28}), squares({32, 33, 37, 39}),
     squares({32, 33, 37, 38, 39, 42, 43, 48}), squares({18, 22, 23, 28})},
    {kBlack, squares({23, 24, 29}), squares({33, 34, 38, 40}),
     squares({33, 34, 38, 39, 40, 43, 44, 49}), squares({19, 23, 24, 29})},
    {kBlack, squares({24, 25, 30}), squares({34, 35, 39}),
     squares({34, 35, 39, 40, 44, 45, 50}), squares({15, 20, 24, 25, 30})},
    {kBlack, squares({26}), squares({31, 37}), squares({31, 36, 37, 41, 46}), squares({26})},
    {kWhite, squares({21, 26, 27}), squares({12, 16, 17}),
     squares({1, 6, 7, 11, 12, 16, 17}), squares({21, 26, 27, 31, 36})},
    {kWhite, squares({22, 27, 28}), squares({11, 13, 17, 18}),
     squares({2, 7, 8, 11, 12, 13, 17, 18}), squares({22, 27, 28, 32})},
    {kWhite, squares({23, 28, 29}), squares({12, 14, 18, 19}),
     squares({3, 8, 9, 12, 13, 14, 18, 19}), squares({23, 28, 29, 33})},
    {kWhite, squares({24, 29, 30}), squares({13, 15, 19, 20}),
     squares({4, 5, 9, 10, 13, 14, 15, 19, 20}), squares({24, 29, 30, 34})},
    {kWhite, squares({25}), squares({14, 20}), squares({5, 10, 14, 15, 20}), squares({25})},
}};

// ---- Chain table ----------------------------------------------------------
// Three men of one side on a diagonal earn the bonus; an enemy man on the
// facing square adds the extra.
struct ChainRow {
  int side;
  uint64_t own;
  int bonus;
  uint64_t enemy;
  int extra;
};

inline constexpr std::array<ChainRow, 26> kChainTable = {{
    {kBlack, squares({6, 11, 17}), 5, squares({26}), 5},
    {kBlack, squares({7, 12, 18}), 5, squares({27}), 5},
    {kBlack, squares({8, 13, 19}), 5, squares({28}), 5},
    {kBlack, squares({8, 12, 17}), 5, squares({28}), 5},
    {kBlack, squares({9, 13, 18}), 5, squares({29}), 5},
    {kBlack, squares({10, 14, 19}), 5, squares({30}), 5},
    {kBlack, squares({11, 17, 22}), 7, squares({31}), 5},
    {kBlack, squares({12, 18, 23}), 7, squares({32}), 5},
    {kBlack, squares({13, 19, 24}), 7, squares({33}), 5},
    {kBlack, squares({14, 19, 23}), 7, squares({34}), 5},
    {kBlack, squares({15, 20, 24}), 7, squares({35}), 5},
    {kBlack, squares({12, 17, 21}), 7, squares({32}), 5},
    {kBlack, squares({13, 18, 22}), 7, squares({33}), 5},
    {kWhite, squares({32, 37, 41}), 5, squares({21}), 5},
    {kWhite, squares({33, 38, 42}), 5, squares({22}), 5},
    {kWhite, squares({32, 38, 43}), 5, squares({23}), 5},
    {kWhite, squares({34, 39, 43}), 5, squares({23}), 5},
    {kWhite, squares({33, 39, 44}), 5, squares({24}), 5},
    {kWhite, squares({34, 40, 45}), 5, squares({25}), 5},
    {kWhite, squares({27, 31, 36}), 7, squares({16}), 5},
    {kWhite, squares({28, 32, 37}), 7, squares({17}), 5},
    {kWhite, squares({29, 33, 38}), 7, squares({18}), 5},
    {kWhite, squares({30, 34, 39}), 7, squares({19}), 5},
    {kWhite, squares({29, 34, 40}), 7, squares({20}), 5},
    {kWhite, squares({28, 33, 39}), 7, squares({19}), 5},
    {kWhite, squares({27, 32, 38}), 7, squares({18}), 5},
}};

// The chain table read as lines: every row is three men on one diagonal,
// starting from an anchor (the end nearest its side's own back row) and going
// forward, and it faces the square four rows ahead of the anchor. Grouped by
// side and forward direction, the anchors of the rows become masks.
inline constexpr int kChainBonus = 5;      // the rows anchored on the second row
inline constexpr int kChainLongBonus = 7;  // on the third
inline constexpr int kChainExtra = 5;

struct ChainLines {
  // [side][0 forward right, 1 forward left]: the anchors, and among them
  // those of rows with the long bonus.
  uint64_t anchors[2][2] = {};
  uint64_t long_bonus[2][2] = {};
  bool valid = true;  // every row fits the description above
};

constexpr ChainLines make_chain_lines() {
  ChainLines lines{};
  for (const ChainRow& row : kChainTable) {
    const int white = row.side == kWhite;
    const int forward[2] = {white ? kUpRight : kDownRight, white ? kUpLeft : kDownLeft};
    int found = 0;
    for (int k = 0; k < 2; ++k)
      for (int a = 0; a < kSquares; ++a) {
        const int b = neighbour[forward[k]][a];
        const int c = neighbour[forward[k]][b];
        if (b == a || c == b) continue;
        const uint64_t anchor = uint64_t{1} << a;
        if ((anchor | uint64_t{1} << b | uint64_t{1} << c) != row.own) continue;
        ++found;
        const int facing = white ? a - 20 : a + 20;
        if (facing < 0 || facing >= kSquares || row.enemy != uint64_t{1} << facing ||
            row.extra != kChainExtra || (lines.anchors[white][k] & anchor) ||
            (row.bonus != kChainBonus && row.bonus != kChainLongBonus))
          lines.valid = false;
        lines.anchors[white][k] |= anchor;
        if (row.bonus == kChainLongBonus) lines.long_bonus[white][k] |= anchor;
      }
    if (found != 1) lines.valid = false;
  }
  return lines;
}

inline constexpr ChainLines kChainLines = make_chain_lines();
static_assert(kChainLines.valid);

// Every row of a pattern table has its mirror image, colours exchanged.
template <typename Rows, typename Same>
constexpr bool rows_mirrored(const Rows& rows, Same same) {
  for (const auto& a : rows) {
    bool found = false;
    for (const auto& b : rows) found = found || (b.side != a.side && same(a, b));
    if (!found) return false;
  }
  return true;
}
static_assert(rows_mirrored(kFormationTable, [](const FormationRow& a, const FormationRow& b) {
  return mirror(a.own) == b.own && mirror(a.enemy) == b.enemy &&
         mirror(a.enemy_counted) == b.enemy_counted && mirror(a.own_counted) == b.own_counted;
}));
static_assert(rows_mirrored(kChainTable, [](const ChainRow& a, const ChainRow& b) {
  return mirror(a.own) == b.own && mirror(a.enemy) == b.enemy && a.bonus == b.bonus &&
         a.extra == b.extra;
}));

// ---- Single patterns of evaluate -------------------------------------------
inline constexpr uint64_t kWhiteRunawayZone = square_range(1, 20);  // white men tested
inline constexpr uint64_t kBlackRunawayZone = square_range(31, 50);
inline constexpr uint64_t kSafetyZone = square_range(6, 45);   // men with a safety score
inline constexpr uint64_t kSafetyLineZone = square_range(11, 40);  // where lines are counted

// Four fixed formations.
inline constexpr uint64_t kF1White = squares({25, 30, 35});
inline constexpr uint64_t kF1Black = squares({14, 19, 20, 24});
inline constexpr uint64_t kF1Counted = squares({5, 10, 14, 15, 19, 20, 24});
inline constexpr uint64_t kF2White = squares({26, 27, 31, 36});
inline constexpr uint64_t kF2Black = squares({16, 18, 22});
inline constexpr uint64_t kF2Guards = squares({32, 37, 41, 46});
inline constexpr uint64_t kF2Counted = squares({1, 6, 7, 11, 12, 16, 17, 21, 22});
inline constexpr uint64_t kF3Black = squares({16, 21, 26});
inline constexpr uint64_t kF3White = squares({27, 31, 32, 37});
inline constexpr uint64_t kF3Counted = squares({27, 31, 32, 36, 37, 41, 46});
inline constexpr uint64_t kF4Black = squares({15, 20, 24, 25});
inline constexpr uint64_t kF4White = squares({29, 33, 35});
inline constexpr uint64_t kF4Guards = squares({5, 10, 14, 19});
inline constexpr uint64_t kF4Counted = squares({29, 30, 33, 34, 35, 39, 40, 44, 45, 50});
static_assert(mirror(kF1White) == kF3Black && mirror(kF1Black) == kF3White &&
              mirror(kF1Counted) == kF3Counted);
// The fourth formation counts its own pattern man on 33 as well; its mirror
// image, 18, is not counted by the second.
static_assert(mirror(kF2White) == kF4Black && mirror(kF2Black) == kF4White &&
              mirror(kF2Guards) == kF4Guards && (mirror(kF2Counted) | bit_of(33)) == kF4Counted);

// Opening and middlegame terms.
inline constexpr uint64_t kBlackBackMen = squares({2, 3, 4, 8, 9, 13});
inline constexpr uint64_t kWhiteBackMen = squares({38, 42, 43, 47, 48, 49});
inline constexpr uint64_t kSq4_5_10 = squares({4, 5, 10});
inline constexpr uint64_t kSq41_46_47 = squares({41, 46, 47});
inline constexpr uint64_t kSq31_37_41 = squares({31, 37, 41});
inline constexpr uint64_t kSq10_14_20 = squares({10, 14, 20});
inline constexpr uint64_t kSq1_6 = squares({1, 6});
inline constexpr uint64_t kSq45_50 = squares({45, 50});
inline constexpr uint64_t kSq5_10_14 = squares({5, 10, 14});
inline constexpr uint64_t kSq46_41_37 = squares({46, 41, 37});
static_assert(mirror(kBlackBackMen) == kWhiteBackMen && mirror(kSq4_5_10) == kSq41_46_47 &&
              mirror(kSq31_37_41) == kSq10_14_20 && mirror(kSq1_6) == kSq45_50 &&
              mirror(kSq5_10_14) == kSq46_41_37);

// Edge files.
inline constexpr uint64_t kLeftEdge = squares({1, 6, 11, 16, 21, 26, 31, 36, 41, 46});
inline constexpr uint64_t kRightEdge = squares({5, 10, 15, 20, 25, 30, 35, 40, 45, 50});
inline constexpr uint64_t kSq36_41_46 = squares({36, 41, 46});
inline constexpr uint64_t kSq5_10_15 = squares({5, 10, 15});
static_assert(mirror(kLeftEdge) == kRightEdge && mirror(kSq36_41_46) == kSq5_10_15);

}  // namespace altai::eval
