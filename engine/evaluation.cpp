// The positional evaluation: material, runaway men, man safety, balance,
// formations and chains, read from the summaries make/unmake keep current.
// Every term is a mask test or a population count over piece_sets, or a read
// of the counts; only the runaway paths look at single squares of terrain.
#include <algorithm>
#include <cstdlib>

#include "engine/evaluation_tables.h"
#include "engine/engine.h"
#include "rules/bitboard.h"
#include "rules/spread.h"

namespace altai {

namespace {

using eval::bit_of;

constexpr int kManValue = 600;
constexpr int kKingValue = 1800;

// Bonus of a free runaway man at index i: 720 one row from promotion, 690
// two rows, 660 three rows; the black bonus is the mirror of the white one.
constexpr int white_runaway_bonus(int i) { return 750 - 30 * (i / 5); }
constexpr int black_runaway_bonus(int i) { return 750 - 30 * (9 - i / 5); }

// Length of the unbroken line of `code` starting at `start` and going on in
// direction d; `start == from` means the first step already left the board.
int line_length(const Board& terrain, int from, int start, int d, uint8_t code) {
  int n = 0;
  int prev = from;
  int s = start;
  while (s != prev && terrain[s] == code) {
    ++n;
    prev = s;
    s = neighbour[d][s];
  }
  return n;
}

// The safety and chain terms work on spread square sets (rules/spread.h).

// Behind and front direction of a man's two diagonals, per colour: white
// looks back down-left and down-right, black up-left and up-right.
constexpr int kSafetyDirections[2][2][2] = {
    {{kUpLeft, kDownRight}, {kUpRight, kDownLeft}},   // black
    {{kDownLeft, kUpRight}, {kDownRight, kUpLeft}},  // white
};

// man_safety summed over every man in `men` for one diagonal, B the
// direction behind (the front is the opposite one). For a set S, the men
// whose square behind lies in S are step<F>(S), those whose square in front
// lies in S are step<B>(S). Every set is spread; men, own and enemy hold
// squares only, so each step's gap bits fall away in the intersections.
template <int B>
int safety_diagonal(uint64_t men, uint64_t own, uint64_t enemy, uint64_t empty) {
  constexpr int F = 3 - B;
  const uint64_t behind_empty = men & spread::step<F>(empty);
  int total = -20 * bits::count(behind_empty) -
              52 * bits::count(behind_empty & spread::step<B>(enemy));

  // Men with the square behind off the board or occupied, on squares 11-40,
  // facing at least one enemy man: 10 x (e - 1 - o).
  constexpr uint64_t kLineZone = spread::of(eval::kSafetyLineZone);
  const uint64_t lined = men & ~spread::step<F>(empty) & kLineZone;
  const uint64_t facing = lined & spread::step<B>(enemy);
  if (facing == 0) return total;
  // Follow the lines from the facing men only, one square a round: the
  // k-th round counts the men whose line reaches k squares.
  int sum = 0;
  for (uint64_t line = enemy & spread::step<F>(enemy & spread::step<F>(facing)); line != 0;
       line = enemy & spread::step<F>(line))
    sum += bits::count(line);  // e - 1
  for (uint64_t line = own & spread::step<B>(facing); line != 0;
       line = own & spread::step<B>(line))
    sum -= bits::count(line);  // o
  return total + 10 * sum;
}

// Sum of man_safety over the men of one colour on squares 6-45; the sets
// spread.
int safety_total(uint64_t own, uint64_t enemy, uint64_t empty, int colour) {
  constexpr uint64_t kZone = spread::of(eval::kSafetyZone);
  const uint64_t men = own & kZone;
  if (colour == kWhite)
    return safety_diagonal<kDownLeft>(men, own, enemy, empty) +
           safety_diagonal<kDownRight>(men, own, enemy, empty);
  return safety_diagonal<kUpLeft>(men, own, enemy, empty) +
         safety_diagonal<kUpRight>(men, own, enemy, empty);
}

inline bool all(uint64_t set, uint64_t pattern) { return (set & pattern) == pattern; }

// The chain rows of one side that hold: its men on three squares in a line
// forward from a row's anchor; `facing` marks the anchors whose facing
// square holds an enemy man. The sets spread.
template <int Side>
int side_chains(uint64_t men, uint64_t facing) {
  // Back directions of the two forward lines (right, left).
  constexpr int kBack0 = Side == kWhite ? kDownLeft : kUpLeft;
  constexpr int kBack1 = Side == kWhite ? kDownRight : kUpRight;
  constexpr uint64_t kAnchors0 = spread::of(eval::kChainLines.anchors[Side][0]);
  constexpr uint64_t kAnchors1 = spread::of(eval::kChainLines.anchors[Side][1]);
  constexpr uint64_t kLong0 = spread::of(eval::kChainLines.long_bonus[Side][0]);
  constexpr uint64_t kLong1 = spread::of(eval::kChainLines.long_bonus[Side][1]);
  const uint64_t line0 = men & spread::step<kBack0>(men & spread::step<kBack0>(men));
  const uint64_t line1 = men & spread::step<kBack1>(men & spread::step<kBack1>(men));
  const uint64_t anchors0 = line0 & kAnchors0;
  const uint64_t anchors1 = line1 & kAnchors1;
  // One anchor may start a line each way: count the two directions apart.
  using namespace eval;
  return kChainBonus * (bits::count(anchors0) + bits::count(anchors1)) +
         (kChainLongBonus - kChainBonus) * (bits::count(anchors0 & kLong0) +
                                            bits::count(anchors1 & kLong1)) +
         kChainExtra * (bits::count(anchors0 & facing) + bits::count(anchors1 & facing));
}

// Balance penalty of one side: pieces on the wings and in the centre against
// the share its men call for.
int balance_penalty(const std::array<int32_t, 7>& zone, int men, int a, int b) {
  const int wing = (men + 1) / 5;
  const int centre = (men + 1) / 2;
  return a * std::abs(zone[1] + zone[4] - wing) + a * std::abs(zone[3] + zone[6] - wing) +
         b * std::abs(zone[2] + zone[5] - centre);
}

}  // namespace

void Engine::set_phase() {
  count_pieces();
  const int n = white_count + black_count;
  if (n > 38)
    phase = 0;
  else if (n > 24)
    phase = 1;
  else if (n >= 16)
    phase = 2;
  else
    phase = 3;

  if (n >= 35)
    tempo_weight = 3;
  else if (n >= 33)
    tempo_weight = 2;
  else if (n >= 31)
    tempo_weight = 1;
  else if (n >= 29)
    tempo_weight = 0;
  else if (n >= 25)
    tempo_weight = -1;
  else if (n >= 21)
    tempo_weight = -2;
  else if (n >= 11)
    tempo_weight = -3;
  else
    tempo_weight = -4;
}

void Engine::load_tempo_tables() { fill_tempo_table(tempo_table); }

void Engine::load_square_tables() { load_square_tables(phase); }

void Engine::reset_runaway_cache() {
  runaway_cache.fill(-1);
  for (uint64_t w = piece_sets[kWhiteMan] & eval::kWhiteRunawayZone; w != 0; w &= w - 1)
    runaway_free(bits::lowest(w), kWhite);
  for (uint64_t b = piece_sets[kBlackMan] & eval::kBlackRunawayZone; b != 0; b &= b - 1)
    runaway_free(bits::lowest(b), kBlack);
}

bool Engine::runaway_free(int square, int colour) {
  const auto enemy = [colour](uint8_t code) {
    return colour == kWhite ? is_black(code) : is_white(code);
  };
  const int blocker = runaway_cache[static_cast<std::size_t>(square)];
  if (blocker >= 0 && enemy(terrain[blocker])) return false;
  runaway_cache[static_cast<std::size_t>(square)] = -1;
  runaway_cache[50] = square;
  const eval::RunawayPath& path = eval::kRunawayPaths[static_cast<std::size_t>(square)];
  for (int k = 0; k < path.length; ++k) {
    const int s = path.squares[k];
    if (enemy(terrain[s])) {
      runaway_cache[static_cast<std::size_t>(runaway_cache[50])] = s;
      return false;
    }
  }
  return true;
}

int Engine::runaway_score(int side) {
  int score = 0;
  for (uint64_t w = piece_sets[kWhiteMan] & eval::kWhiteRunawayZone; w != 0; w &= w - 1) {
    const int i = bits::lowest(w);
    if (runaway_free(i, kWhite)) score += white_runaway_bonus(i);
  }
  for (uint64_t b = piece_sets[kBlackMan] & eval::kBlackRunawayZone; b != 0; b &= b - 1) {
    const int i = bits::lowest(b);
    if (runaway_free(i, kBlack)) score -= black_runaway_bonus(i);
  }
  return side == kWhite ? score : -score;
}

int Engine::man_safety(int square, int colour) const {
  const uint8_t own = colour == kWhite ? kWhiteMan : kBlackMan;
  const uint8_t enemy = colour == kWhite ? kBlackMan : kWhiteMan;
  const bool lines = square >= 10 && square < 40;  // squares 11-40
  int value = 0;
  int penalty = 0;
  for (const auto& dirs : kSafetyDirections[colour]) {
    const int back = neighbour[dirs[0]][square];
    const int front = neighbour[dirs[1]][square];
    if (back != square && terrain[back] == kEmpty) {
      penalty += 20;
      if (front != square && terrain[front] == enemy) value -= 52;
    } else if (lines) {
      const int e = line_length(terrain, square, front, dirs[1], enemy);
      if (e >= 1) value += 10 * (e - 1 - line_length(terrain, square, back, dirs[0], own));
    }
  }
  return value - penalty;
}

namespace {
// man_safety_sum and chain_score on the spread sets of the men and of the
// empty squares.
int spread_safety(uint64_t wm, uint64_t bm, uint64_t empty) {
  return safety_total(wm, bm, empty, kWhite) - safety_total(bm, wm, empty, kBlack);
}
int spread_chains(uint64_t wm, uint64_t bm) {
  // The facing square is four rows on: 20 squares, 22 bits spread.
  return side_chains<kWhite>(wm, bm << 22) - side_chains<kBlack>(bm, wm >> 22);
}
}  // namespace

int Engine::man_safety_sum() const {
  const uint64_t wm = spread::of(piece_sets[kWhiteMan]);
  const uint64_t bm = spread::of(piece_sets[kBlackMan]);
  const uint64_t kings = spread::of(piece_sets[kWhiteKing] | piece_sets[kBlackKing]);
  return spread_safety(wm, bm, spread::kBoard & ~(wm | bm | kings));
}

int Engine::formation_score() const {
  const uint64_t wm = piece_sets[kWhiteMan];
  const uint64_t bm = piece_sets[kBlackMan];
  using namespace eval;
  int score = 0;

  if (all(wm, kF1White) && all(bm, kF1Black)) score += 40 * bits::count(bm & kF1Counted) - 120;
  if (all(wm, kF2White) && all(bm, kF2Black)) {
    const int g = bits::count(wm & kF2Guards);
    const int b = bits::count(bm & kF2Counted);
    if (g <= 2)
      score += std::min(40 * (b - g), 600);
    else if (g == 3)
      score += std::min(15 * (b - 3), 600);
  }
  if (all(bm, kF3Black) && all(wm, kF3White)) score -= 40 * bits::count(wm & kF3Counted) - 120;
  if (all(bm, kF4Black) && all(wm, kF4White)) {
    const int g = bits::count(bm & kF4Guards);
    const int w = bits::count(wm & kF4Counted);
    if (g <= 2)
      score -= std::min(40 * (w - g), 600);
    else if (g == 3)
      score -= std::min(15 * (w - 3), 600);
  }

  // Unrolled, each row's masks are constants; a row applies when none of
  // its squares lacks its man, one test for both patterns.
  const uint64_t not_wm = ~wm;
  const uint64_t not_bm = ~bm;
#pragma GCC unroll 10
  for (const FormationRow& row : kFormationTable) {
    const bool white = row.side == kWhite;
    const uint64_t own = white ? wm : bm;
    const uint64_t enemy = white ? bm : wm;
    if (((white ? not_wm : not_bm) & row.own) | ((white ? not_bm : not_wm) & row.enemy)) continue;
    const int v = 5 * (bits::count(enemy & row.enemy_counted) - bits::count(own & row.own_counted));
    score += white ? v : -v;
  }
  return score;
}

int Engine::chain_score() const {
  return spread_chains(spread::of(piece_sets[kWhiteMan]), spread::of(piece_sets[kBlackMan]));
}

int Engine::evaluate(int ply_from_root, int side) {
  using namespace eval;

  if (fort.learned) return fort_evaluate(ply_from_root, side);

  // 1. The databases know every position of two or three pieces (and of
  // four with the fort profile's tables).
  if (phase == 3) {
    int known = 0;
    if (endgame_probe(side, ply_from_root, known)) {
      // Under the draw rules a move count may end the game first.
      return fort.draw_rules ? fort_database_score(ply_from_root, side, known) : known;
    }
    if (fort.four_pieces != nullptr && white_count + black_count == 4 &&
        fort.four_pieces->probe(piece_sets, side, ply_from_root, known))
      return fort_database_score(ply_from_root, side, known);
  }

  const uint64_t wm = piece_sets[kWhiteMan];
  const uint64_t wk = piece_sets[kWhiteKing];
  const uint64_t bm = piece_sets[kBlackMan];
  const uint64_t bk = piece_sets[kBlackKing];
  const uint64_t empty = bits::kBoard & ~(wm | wk | bm | bk);
  const int men_w = code_counts[kWhiteMan];
  const int men_b = code_counts[kBlackMan];
  const int kings_w = code_counts[kWhiteKing];
  const int kings_b = code_counts[kBlackKing];
  const auto& zw = zone_counts[kWhite];
  const auto& zb = zone_counts[kBlack];
  const bool early = phase <= 1;

  // 2. Runaway men, and the safety of every man outside the final phase.
  int runaway = 0;
  for (uint64_t w = wm & kWhiteRunawayZone; w != 0; w &= w - 1) {
    const int i = bits::lowest(w);
    if (runaway_free(i, kWhite)) runaway += white_runaway_bonus(i);
  }
  for (uint64_t b = bm & kBlackRunawayZone; b != 0; b &= b - 1) {
    const int i = bits::lowest(b);
    if (runaway_free(i, kBlack)) runaway -= black_runaway_bonus(i);
  }
  // The safety and chain terms share the spread sets.
  const uint64_t wm_spread = spread::of(wm);
  const uint64_t bm_spread = spread::of(bm);
  const uint64_t empty_spread = spread::kBoard & ~(wm_spread | bm_spread | spread::of(wk | bk));
  const int safety = phase != 3 ? spread_safety(wm_spread, bm_spread, empty_spread) : 0;

  // 3. Balance between the wings and the centre.
  const int a = early ? 20 : 18;
  const int b = early ? 40 : 45;
  int e = balance_penalty(zb, men_b, a, b) - balance_penalty(zw, men_w, a, b);

  // 4. One wing much stronger than the other.
  const int white_wings = std::abs(zw[6] - zw[4]);
  if (white_wings >= 2) e -= 20 * white_wings;
  const int black_wings = std::abs(zb[3] - zb[1]);
  if (black_wings >= 2) e += 20 * black_wings;

  // 5. Opening and middlegame: back men, the edge men on 20 and 31, the
  //    hooks on 25 and 26.
  if (early) {
    e -= 5 * bits::count(bm & kBlackBackMen);
    e += 5 * bits::count(wm & kWhiteBackMen);
    if ((bm & bit_of(20)) && !(bm & bit_of(15))) {
      e += 12;
      if (!(bm & kSq4_5_10)) e += 10;
    }
    if ((wm & bit_of(31)) && !(wm & bit_of(36))) {
      e -= 12;
      if (!(wm & kSq41_46_47)) e -= 10;
    }
    if ((bm & bit_of(26)) && all(wm, kSq31_37_41)) e -= 50;
    if ((wm & bit_of(25)) && all(bm, kSq10_14_20)) e += 50;
  }

  // 6. Later phases: an open road on one wing with pieces on the other.
  if (!early) {
    if (zw[1] + zw[4] > 0 && runaway_free(square_index(20), kWhite)) e += 30;
    if (zw[3] + zw[6] > 0 && runaway_free(square_index(16), kWhite)) e += 30;
    if (zb[6] + zb[3] > 0 && runaway_free(square_index(31), kBlack)) e -= 30;
    if (zb[1] + zb[4] > 0 && runaway_free(square_index(35), kBlack)) e -= 30;
  }

  // 7. Edge files.
  if (bits::count(bm & kLeftEdge) > bits::count(wm & kLeftEdge)) {
    e -= 20;
    if (!(wm & kSq36_41_46)) e -= 30;
  }
  if (bits::count(wm & kRightEdge) > bits::count(bm & kRightEdge)) {
    e += 20;
    if (!(bm & kSq5_10_15)) e += 30;
  }

  // 8. Opening and middlegame: the corners and the long diagonal.
  if (early) {
    if (!(~empty & kSq1_6)) e += 30;
    if (!(~empty & kSq45_50)) e -= 30;
    e += 12 * bits::count(bm & kSq5_10_14);
    e -= 12 * bits::count(wm & kSq46_41_37);
  }

  // 9-12. Formations, tempo, safety, squares.
  e += formation_score();
  e += tempo_weight * tempo_sum;
  e += safety;
  e += square_sum;

  // 13. Kings against men only.
  if (kings_w > 0 && kings_b == 0 && men_b > 0)
    e += kManValue / men_b;
  else if (kings_b > 0 && kings_w == 0 && men_w > 0)
    e -= kManValue / men_w;

  // 14. Material.
  int total = kManValue * (men_w - men_b) + kKingValue * (kings_w - kings_b) + e + runaway;

  // 15. Chains, when both sides still have three men.
  if (men_w >= 3 && men_b >= 3) total += spread_chains(wm_spread, bm_spread);

  // 16. For the side asked.
  if (side == kBlack) total = -total;

  // 17. A lone king against at most three pieces holds most endings.
  if (phase == 3 && kings_w > 0 && kings_b > 0 &&
      ((kings_w == 1 && black_count <= 3) || (kings_b == 1 && white_count <= 3)))
    total /= 4;
  return ordinary_score(total);
}

}  // namespace altai
