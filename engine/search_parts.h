// What the standard search and the "fort" profile's search share: the
// material values, the ordering scores, the tests of a move that extends
// the line, the prefetch of the children's table slots, the stop checks
// after each searched move, the table's bounds, a node's first steps, the
// root's list and the material estimate.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "rules/check.h"

namespace altai::search_parts {

constexpr int kManValue = 600;
constexpr int kKingValue = 1800;
constexpr int kFutilityDepth = 2;
constexpr int kFutilityMargin = 600;

// Ordering scores.
constexpr int kTableMoveScore = 21000;
constexpr int kHintScore = 19500;
constexpr int kKiller1Score = 19000;
constexpr int kKiller2Score = 18000;
constexpr int kMultiCutBase = 19200;

// A quiet move of a man that ends on the last three rows before promotion
// (white on squares 1-15, black on 36-50). code is the piece moved.
inline bool enters_last_rows(uint8_t code, int to) {
  return (code == kWhiteMan && to < 15) || (code == kBlackMan && to >= 35);
}

// True when the move extends the line: a capture, a promotion, or a man
// entering the last rows. Read before the move is made.
inline bool extends(const Move& m, uint8_t code) {
  return m.captured[0] != 0 || enters_last_rows(code, m.to);
}

// Starts loading the table slot of a key's high half; a node calls it for its
// own slot before it makes its list, so that the list is made while the slot
// is on its way.
[[gnu::always_inline]] inline void prefetch_slot(const TtEntry* table, uint32_t mask,
                                                 uint32_t key_high) {
  __builtin_prefetch(&table[key_high & mask]);
}

// Starts loading the table slots of the positions after each move of list,
// so that the children's probes find them in the cache. Changes nothing.
// (Kept inline: out of line the compiler takes it for a function without
// effect and drops the call.)
[[gnu::always_inline]] inline void prefetch_children(const TtEntry* table, uint32_t mask,
                                                     const Board& terrain, uint32_t key_high,
                                                     const Move* list, int n) {
  for (int i = 0; i < n; ++i) {
    const Move& m = list[i];
    const uint8_t code = terrain[m.from];
    uint8_t placed = code;
    if (code == kWhiteMan && m.to < 5) placed = kWhiteKing;
    if (code == kBlackMan && m.to > 44) placed = kBlackKing;
    uint32_t h = key_high ^ key_table[m.from][code].high ^ key_table[m.to][placed].high;
    for (int k = 0; k <= kMaxCaptured && m.captured[k] != 0; ++k)
      h ^= key_table[m.captured[k]][terrain[m.captured[k]]].high;
    prefetch_slot(table, mask, h);
  }
}

// The stop checks and the pump after each searched move: throws SearchAbort
// when the time is up, or while pondering when a stop is asked for; every
// pump_interval moves runs pump_messages, and is true when a stop was asked
// for there while pondering (the node then returns -kInfinity).
[[gnu::always_inline]] inline bool stopped_after_move(Engine& e) {
  if (!e.ponder_active) {
    if (e.time_out) throw SearchAbort{};
  } else if (e.stop_requested) {
    throw SearchAbort{};
  }
  if (++e.pump_count >= e.pump_interval) {
    e.pump_count = 0;
    e.pump_messages();
    if (e.ponder_active && e.stop_requested) return true;
  }
  return false;
}

// The entry's bound, from a probe that reaches deep enough: narrows alpha or
// beta, and is true with the node's value in value when it decides the node.
[[gnu::always_inline]] inline bool table_decides(const TtEntry& entry, int& alpha, int& beta,
                                                 int& value) {
  const int v = entry.value;
  if (entry.bound == kBoundExact) {
    value = v;
    return alpha <= v && v <= beta;
  }
  if (entry.bound == kBoundUpper) {
    if (v < beta) {
      if (v <= alpha) {
        value = alpha;
        return true;
      }
      beta = v;
    }
  } else if (entry.bound == kBoundLower) {
    if (v > alpha) {
      if (v >= beta) {
        value = beta;
        return true;
      }
      alpha = v;
    }
  }
  return false;
}

}  // namespace altai::search_parts

namespace altai {

[[gnu::always_inline]] inline int Engine::enter_node(int ply, int alpha, int beta, int side,
                                                    int budget, PvLine& line) {
  ++node_count;
  ALTAI_CHECK(alpha < beta, "alpha < beta");
  line.count = 0;
  if (ply >= kPlies - 1) return evaluate(ply, side);
  // A position met before with the same side to move is a draw, as is the
  // end of a move count.
  if (fort.draw_rules && ply >= 2 && fort.reversible[static_cast<size_t>(ply - 1)] &&
      fort_repeated(ply))
    return 0;
  if (fort.draw_rules && ply >= 2 && fort_count_draw(ply)) return 0;
  if (budget <= 0) return quiescence(ply, alpha, beta, side, line);
  return kNodeGoesOn;
}

[[gnu::always_inline]] inline bool Engine::root_list(int side, PvLine& line, int& n) {
  if (!root_ready) {
    this->ply = 1;
    n = generate_moves(side);
    root_count = n;
    order_moves(1, nullptr, 0);
    std::memcpy(root_moves.data(), move_list(1), static_cast<size_t>(n) * sizeof(Move));
    root_ready = 1;
    capture_depth[1] = longest_capture;
    if (n == 1) {
      pv_set(line, move_list(1)[0], nullptr);
      return true;
    }
  } else {
    n = root_count;
    std::memcpy(move_list(1), root_moves.data(), static_cast<size_t>(n) * sizeof(Move));
    move_counts_[1] = n;
    order_moves(1, nullptr, 0);
  }
  return false;
}

inline int Engine::material_estimate(int side) {
  const int own_man = side == kWhite ? kWhiteMan : kBlackMan;
  const int own_king = side == kWhite ? kWhiteKing : kBlackKing;
  const int enemy_man = side == kWhite ? kBlackMan : kWhiteMan;
  const int enemy_king = side == kWhite ? kBlackKing : kWhiteKing;
  return ordinary_score(
      runaway_score(side) +
      search_parts::kManValue * (code_counts[own_man] - code_counts[enemy_man]) +
      search_parts::kKingValue * (code_counts[own_king] - code_counts[enemy_king]) +
      (side == kWhite ? square_sum : -square_sum));
}

}  // namespace altai
