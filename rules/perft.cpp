#include "rules/perft.h"

namespace altai {

int earlier_duplicate(const ALTAI& game, int p, int i) {
  const Move* list = game.move_list(p);
  for (int j = 0; j < i; ++j)
    if (same_result(list[j], list[i])) return j;
  return -1;
}

namespace {

// Repeats need at least two captured pieces: with one, from and to fix the piece.
inline bool may_repeat(const ALTAI& game) { return game.captures_flag && game.longest_capture >= 2; }

uint64_t perft_at(ALTAI& game, int depth, int side, int p, bool raw) {
  game.ply = p;
  const int n = game.generate_moves(side);
  const bool check = !raw && may_repeat(game);
  if (depth == 1) {
    if (!check) return static_cast<uint64_t>(n);
    uint64_t count = 0;
    for (int i = 0; i < n; ++i) count += earlier_duplicate(game, p, i) < 0;
    return count;
  }
  uint64_t total = 0;
  const Move* list = game.move_list(p);
  for (int i = 0; i < n; ++i) {
    if (check && earlier_duplicate(game, p, i) >= 0) continue;
    game.make_move(list[i], side, p);
    total += perft_at(game, depth - 1, 1 - side, p + 1, raw);
    game.unmake_move(list[i], p, side);
  }
  return total;
}

}  // namespace

uint64_t perft(ALTAI& game, int depth, int side, bool raw) {
  if (depth <= 0) return 1;
  if (depth >= kPlies) depth = kPlies - 1;
  return perft_at(game, depth, side, 1, raw);
}

}  // namespace altai
