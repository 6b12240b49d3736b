// Types and fixed scores shared by the search and its drivers.
#pragma once

#include <cstdint>
#include <cstring>

#include "rules/move.h"

namespace altai {

// Scores of the search (a man is 600).
inline constexpr int kInfinity = 30000;     // window bounds; a stopped pondering node
inline constexpr int kNoScore = -32000;     // initial best score of a node
inline constexpr int kSingleMove = -32001;  // root with exactly one legal move
inline constexpr int kLost = 20000;         // no legal move at ply p scores p - kLost
inline constexpr int kDecided = 19000;      // beyond +-kDecided the game is decided
inline constexpr uint8_t kEmptySlot = 99;   // origin byte of an empty killer or hint

// Ordinary scores, those of the evaluation, stay within +-kEvalLimit: below
// kDecided and every endgame-database win, and far from the window bounds,
// whatever the material (fifty kings would count 90000). Up to kEvalKnee a
// score is the evaluation's sum itself; beyond, the excess counts a
// sixteenth, so more material still scores more, until the limit.
inline constexpr int kEvalKnee = 12000;
inline constexpr int kEvalLimit = 18000;
// A database win scores at least kLost - 127 - 100 (distance, ply), a loss
// at ply p is p - kLost with p <= 100.
static_assert(kEvalLimit + 1000 <= kDecided && kDecided < kLost - 127 - 100);

inline constexpr int ordinary_score(int sum) {
  const int size = sum < 0 ? -sum : sum;
  if (size <= kEvalKnee) return sum;
  const int kept = size - kEvalKnee >= 16 * (kEvalLimit - kEvalKnee)
                       ? kEvalLimit
                       : kEvalKnee + (size - kEvalKnee) / 16;
  return sum < 0 ? -kept : kept;
}

// A principal variation: the moves of a line from the node that owns it.
inline constexpr int kPvCapacity = 101;
struct PvLine {
  Move moves[kPvCapacity];
  int32_t count;
};

inline void pv_clear(PvLine& line) { std::memset(&line, 0, sizeof line); }

// line := move followed by the moves of child (just move when child is null).
inline void pv_set(PvLine& line, const Move& move, const PvLine* child) {
  line.moves[0] = move;
  int n = child != nullptr ? child->count : 0;
  if (n > kPvCapacity - 1) n = kPvCapacity - 1;
  if (n > 0) std::memcpy(&line.moves[1], child->moves, static_cast<size_t>(n) * sizeof(Move));
  line.count = n + 1;
}

// Thrown from any depth of the search when it must stop (time up, stop
// button, stop request of a pondering search); caught by the driver that
// started the search, which then restores the board from its own copy.
struct SearchAbort {};

inline bool same_ends(const Move& a, const Move& b) { return a.from == b.from && a.to == b.to; }

}  // namespace altai
