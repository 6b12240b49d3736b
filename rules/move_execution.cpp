// Playing and taking back moves with every summary kept current, the capture
// path, move texts, matching a move given by its ends, and recording a move.
#include <cstdio>

#include "rules/altai.h"
#include "rules/diagonals.h"

namespace altai {

namespace {
constexpr PairTable pair_table = make_pair_table();
static_assert(pair_table[27][16][0] == 21 && pair_table[27][16][1] == 0);  // 28, 17: 22
static_assert(pair_table[36][28][0] == 22 && pair_table[36][28][1] == 41);  // 37, 29: 23, 42

inline uint64_t bit(int s) { return uint64_t{1} << s; }
}  // namespace

int ALTAI::make_move(const Move& move, int side, int at_ply) {
  UndoRecord& u = undo[static_cast<size_t>(at_ply)];
  u.saved_square_sum = square_sum;
  u.saved_eval_sum = tempo_sum;
  u.saved_key[0] = position_key[0];
  u.saved_key[1] = position_key[1];
  const int opponent = 1 - side;
  const int from = move.from;
  const int to = move.to;

  // Lift the piece.
  const uint8_t code = terrain[from];
  terrain[from] = kEmpty;
  --zone_counts[side][kZone[from]];
  tempo_sum -= tempo_table[side][from];
  square_sum -= square_table[code][from];
  position_key[0] ^= key_table[from][code].low;
  position_key[1] ^= key_table[from][code].high;
  piece_sets[code] &= ~bit(from);

  ++zone_counts[side][kZone[to]];
  tempo_sum += tempo_table[side][to];

  // Place it, promoting on the far row.
  int kind = 0;
  uint8_t placed = code;
  if (code == kWhiteMan && to < 5) {
    placed = kWhiteKing;
    kind = kKindPromotion;
    --code_counts[kWhiteMan];
    ++code_counts[kWhiteKing];
  } else if (code == kBlackMan && to > 44) {
    placed = kBlackKing;
    kind = kKindPromotion;
    --code_counts[kBlackMan];
    ++code_counts[kBlackKing];
  }
  terrain[to] = placed;
  position_key[0] ^= key_table[to][placed].low;
  position_key[1] ^= key_table[to][placed].high;
  piece_sets[placed] |= bit(to);
  square_sum += square_table[placed][to];

  // Remove the captured pieces.
  int n = 0;
  for (; n <= kMaxCaptured && move.captured[n] != 0; ++n) {
    const int s = move.captured[n];
    const uint8_t c = terrain[s];
    position_key[0] ^= key_table[s][c].low;
    position_key[1] ^= key_table[s][c].high;
    piece_sets[c] &= ~bit(s);
    u.captured_codes[n] = c;
    square_sum -= square_table[c][s];
    --code_counts[c];
    ++code_counts[kEmpty];
    terrain[s] = kEmpty;
    --zone_counts[opponent][kZone[s]];
    tempo_sum -= tempo_table[opponent][s];
  }
  if (n <= kMaxCaptured) u.captured_codes[n] = 0;
  if (n > 0) {
    taken_count[side] += n;
    if (side == kWhite)
      black_count -= n;
    else
      white_count -= n;
    kind += kKindCapture + move.captured_value;
  }
  u.move_kind = kind;
  return kind;
}

int ALTAI::make_move_at(int entry, int at_ply, int side) {
  return make_move(move_list(at_ply)[entry], side, at_ply);
}

void ALTAI::unmake_move(const Move& move, int at_ply, int side) {
  const UndoRecord& u = undo[static_cast<size_t>(at_ply)];
  const int opponent = 1 - side;
  const int from = move.from;
  const int to = move.to;

  const uint8_t placed = terrain[to];
  piece_sets[placed] &= ~bit(to);
  terrain[to] = kEmpty;
  uint8_t code = placed;
  if (u.move_kind & kKindPromotion) {
    code = side == kWhite ? kWhiteMan : kBlackMan;
    ++code_counts[code];
    --code_counts[placed];
  }
  terrain[from] = code;
  piece_sets[code] |= bit(from);
  --zone_counts[side][kZone[to]];
  ++zone_counts[side][kZone[from]];
  tempo_sum = u.saved_eval_sum;
  square_sum = u.saved_square_sum;

  int n = 0;
  for (; n <= kMaxCaptured && move.captured[n] != 0; ++n) {
    const int s = move.captured[n];
    const uint8_t c = u.captured_codes[n];
    terrain[s] = c;
    piece_sets[c] |= bit(s);
    ++code_counts[c];
    --code_counts[kEmpty];
    ++zone_counts[opponent][kZone[s]];
  }
  if (n > 0) {
    taken_count[side] -= n;
    if (side == kWhite)
      black_count += n;
    else
      white_count += n;
  }
  position_key[0] = u.saved_key[0];
  position_key[1] = u.saved_key[1];
}

void ALTAI::record_move(const Move& move, int side) {
  GameRecordBlock& b = record.block;
  int cursor = b.cursor;
  if (cursor < 0 || cursor >= kMaxGameMoves) return;  // the record is full
  int number = cursor / 2 + 1;
  if (b.start_side == kBlack && side == kWhite) ++number;
  record.moves[cursor] = move;
  ++cursor;
  b.cursor = cursor;
  b.move_count = cursor;
  list_move(move, side, number, cursor - 1);
  game_plies = cursor;
}

void ALTAI::capture_path(const Move& move, uint8_t path[kPathSize]) const {
  const int n = captured_count(move);
  path[0] = move.from;
  if (n <= 1) {
    path[1] = move.to;
    path[2] = kPathEnd;
    return;
  }
  for (int i = 1; i < n; ++i) {
    const int p = move.captured[i - 1];
    const int q = move.captured[i];
    const int prev = path[i - 1];
    const uint8_t b = pair_table[p][q][0];
    const uint8_t a = pair_table[p][q][1];
    const uint8_t x0 = pair_table[prev][q][0];
    const uint8_t x1 = pair_table[prev][q][1];
    path[i] = ((b != 0 && b == x0) || b == x1 || a == 0) ? b : a;
  }
  path[n] = move.to;
  path[n + 1] = kPathEnd;
}

int ALTAI::find_move(int side, int origin, int destination) {
  ply = 0;
  const int n = generate_moves(side);
  const Move* list = move_list(0);
  for (int i = 0; i < n; ++i)
    if (list[i].from == origin && list[i].to == destination) return i;
  return -1;
}

std::string square_text(int square) {
  const int n = square + 1;
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string move_text(const Move& m) {
  return square_text(m.from) + (m.captured[0] != 0 ? 'x' : '-') + square_text(m.to);
}

}  // namespace altai
