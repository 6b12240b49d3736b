// Playing and taking back a move with every summary kept current, inline so
// that the search's loops carry no call for them.
#pragma once

#include "rules/board_state.h"

namespace altai {

namespace execution {
// Plays a move on the byte board while updating the square sets, counts, sums and two-part key by
// differences, and takes it back. make_move stores in the undo record of its ply what reversed
// steps cannot recover: the old sums and key, the move kind and the captured codes. unmake_move
// needs the same move, ply and side, once later moves are taken back and before that record is
// reused.
inline uint64_t bit(int s) { return uint64_t{1} << s; }
}  // namespace execution

// Sums and key are carried in locals: stores into the byte board may alias any
// member, so working on the members directly would reload them after each one.
inline int BoardState::make_move(const Move& move, int side, int at_ply) {
  UndoRecord& u = undo[static_cast<size_t>(at_ply)];
  int32_t tempo = tempo_sum;
  int32_t squares = square_sum;
  uint32_t key0 = position_key[0];
  uint32_t key1 = position_key[1];
  u.saved_square_sum = squares;
  u.saved_eval_sum = tempo;
  u.saved_key[0] = key0;
  u.saved_key[1] = key1;
  const int opponent = 1 - side;
  const int from = move.from;
  const int to = move.to;
  const auto& own_tempo = tempo_table[static_cast<size_t>(side)];
  auto& own_zones = zone_counts[static_cast<size_t>(side)];

  // Lift the piece.
  const uint8_t code = terrain[from];
  // The origin is emptied before the destination is written: a king's capture may end where it
  // began, and the other order would erase the piece.
  terrain[from] = kEmpty;
  --own_zones[kZone[from]];
  ++own_zones[kZone[to]];
  // Tempo depends on side and square, not on the piece code, so a promotion needs no correction.
  tempo += own_tempo[to] - own_tempo[from];
  squares -= square_table[code][from];
  key0 ^= key_table[from][code].low;
  key1 ^= key_table[from][code].high;
  uint64_t moved_set = piece_sets[code] & ~execution::bit(from);

  // Place it, promoting on the far row.
  int kind = 0;
  uint8_t placed = code;
  // Indices 0-4 are White's far row, 45-49 Black's. Only the final square counts, so a man that
  // passes the far row during a capture stays a man.
  if ((code == kWhiteMan && to < 5) || (code == kBlackMan && to > 44)) {
    placed = static_cast<uint8_t>(code + 1);
    kind = kKindPromotion;
    --code_counts[code];
    ++code_counts[placed];
    // Store the man's set without the origin, then switch to the king's set, so that the shared
    // line below adds the destination to the right one.
    piece_sets[code] = moved_set;
    moved_set = piece_sets[placed];
  }
  piece_sets[placed] = moved_set | execution::bit(to);
  terrain[to] = placed;
  key0 ^= key_table[to][placed].low;
  key1 ^= key_table[to][placed].high;
  squares += square_table[placed][to];

  // Remove the captured pieces.
  int n = 0;
  // Zero can end the list because index 0 is an edge square, where no piece can be jumped.
  if (move.captured[0] != 0) {
    const auto& their_tempo = tempo_table[static_cast<size_t>(opponent)];
    auto& their_zones = zone_counts[static_cast<size_t>(opponent)];
    for (; n <= kMaxCaptured && move.captured[n] != 0; ++n) {
      const int s = move.captured[n];
      const uint8_t c = terrain[s];
      key0 ^= key_table[s][c].low;
      key1 ^= key_table[s][c].high;
      piece_sets[c] &= ~execution::bit(s);
      // The board forgets here whether this was a man or a king; unmake_move reads it back from
      // the record.
      u.captured_codes[n] = c;
      squares -= square_table[c][s];
      --code_counts[c];
      terrain[s] = kEmpty;
      --their_zones[kZone[s]];
      tempo -= their_tempo[s];
    }
    code_counts[kEmpty] += n;
    taken_count[static_cast<size_t>(side)] += n;
    if (side == kWhite)
      black_count -= n;
    else
      white_count -= n;
    kind += kKindCapture + move.captured_value;
  }
  if (n <= kMaxCaptured) u.captured_codes[n] = 0;
  tempo_sum = tempo;
  square_sum = squares;
  position_key[0] = key0;
  position_key[1] = key1;
  u.move_kind = kind;
  return kind;
}

// The last two arguments are in the opposite order to make_move's; both are int, so a swap still
// compiles.
inline void BoardState::unmake_move(const Move& move, int at_ply, int side) {
  const UndoRecord& u = undo[static_cast<size_t>(at_ply)];
  const int from = move.from;
  const int to = move.to;

  const uint8_t placed = terrain[to];
  terrain[to] = kEmpty;
  uint8_t code = placed;
  // A king that merely moved to the far row carries no promotion flag and stays a king.
  if (u.move_kind & kKindPromotion) {
    code = side == kWhite ? kWhiteMan : kBlackMan;
    ++code_counts[code];
    --code_counts[placed];
    piece_sets[placed] &= ~execution::bit(to);
    piece_sets[code] |= execution::bit(from);
  } else {
    piece_sets[code] =
        (piece_sets[code] & ~execution::bit(to)) | execution::bit(from);  // from may equal to
  }
  terrain[from] = code;
  auto& own_zones = zone_counts[static_cast<size_t>(side)];
  --own_zones[kZone[to]];
  ++own_zones[kZone[from]];
  tempo_sum = u.saved_eval_sum;
  square_sum = u.saved_square_sum;
  position_key[0] = u.saved_key[0];
  position_key[1] = u.saved_key[1];

  if (move.captured[0] != 0) {
    auto& their_zones = zone_counts[static_cast<size_t>(1 - side)];
    int n = 0;
    for (; n <= kMaxCaptured && move.captured[n] != 0; ++n) {
      const int s = move.captured[n];
      const uint8_t c = u.captured_codes[n];
      terrain[s] = c;
      piece_sets[c] |= execution::bit(s);
      ++code_counts[c];
      ++their_zones[kZone[s]];
    }
    code_counts[kEmpty] -= n;
    taken_count[static_cast<size_t>(side)] -= n;
    if (side == kWhite)
      black_count += n;
    else
      white_count += n;
  }
}

}  // namespace altai
