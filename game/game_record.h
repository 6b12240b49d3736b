// The game being played: start position plus the moves played from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/move.h"

namespace altai {

inline constexpr int kMaxGameMoves = 300;

// The 84-byte block written to the game file as one piece (little-endian).
struct GameRecordBlock {
  uint8_t start_position[50];  // 0-49: piece codes of the start position
  uint8_t reserved0[2];        // 50-51: 0
  int32_t start_side;          // 52-55: 1 White, 0 Black
  int32_t move_count;          // 56-59: moves in the record
  int32_t cursor;              // 60-63: moves currently played on the board
  int32_t white_time;          // 64-67: White's used seconds, copied in on save
  int32_t black_time;          // 68-71: Black's used seconds, copied in on save
  int32_t reserved1[2];        // 72-79: 0
  int32_t saved_mode;          // 80-83: game mode, copied in on save
};
static_assert(sizeof(GameRecordBlock) == 84);
static_assert(offsetof(GameRecordBlock, start_side) == 52 &&
              offsetof(GameRecordBlock, move_count) == 56 &&
              offsetof(GameRecordBlock, cursor) == 60 &&
              offsetof(GameRecordBlock, white_time) == 64 &&
              offsetof(GameRecordBlock, black_time) == 68 &&
              offsetof(GameRecordBlock, saved_mode) == 80);

struct GameRecord {
  GameRecordBlock block;
  Move moves[kMaxGameMoves];
};

}  // namespace altai
