// The capture path, move texts, and matching a move given by its ends (make
// and unmake are inline in rules/make_move.h).
#include <cstdio>

#include "rules/board_state.h"
#include "rules/diagonals.h"

namespace altai {

namespace {
// Rebuilds the landing squares of a capture from its captured list, plays and finds moves in the
// generated lists, and writes move texts. A pair entry offers up to two landing squares between
// two captures, 0 meaning none.
constexpr PairTable pair_table = make_pair_table();
static_assert(pair_table[27][16][0] == 21 && pair_table[27][16][1] == 0);  // 28, 17: 22
static_assert(pair_table[36][28][0] == 22 && pair_table[36][28][1] == 41);  // 37, 29: 23, 42
}  // namespace

int BoardState::make_move_at(int entry, int at_ply, int side) {
  return make_move(move_list(at_ply)[entry], side, at_ply);
}

void BoardState::capture_path(const Move& move, uint8_t path[kPathSize]) const {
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
    // Taking 37 then 29 offers b = 23 and a = 42. From 31, the line over 37 leads to 42 and 23
    // lies off it, so a is taken.
    path[i] = ((b != 0 && b == x0) || b == x1 || a == 0) ? b : a;
  }
  path[n] = move.to;
  path[n + 1] = kPathEnd;
}

// Overwrites the list of ply 0. When several captures share both ends, the first in generation
// order is returned.
int BoardState::find_move(int side, int origin, int destination) {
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
