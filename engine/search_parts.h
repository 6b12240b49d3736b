// What the standard search and the "fort" profile's search share: the
// material values, the ordering scores, the tests of a move that extends
// the line, the prefetch of the children's table slots and the stop checks
// after each searched move.
#pragma once

#include <cstdint>

#include "engine/engine.h"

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
    __builtin_prefetch(&table[h & mask]);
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

}  // namespace altai::search_parts
