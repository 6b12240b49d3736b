#include "rules/perft.h"

#include <array>

#include "rules/bitboard.h"

namespace altai {

int earlier_duplicate(const BoardState& game, int p, int i) {
  const Move* list = game.move_list(p);
  for (int j = 0; j < i; ++j)
    if (same_result(list[j], list[i])) return j;
  return -1;
}

namespace {

// Repeats need at least two captured pieces: with one, from and to fix the piece.
inline bool may_repeat(const BoardState& game) {
  return game.captures_flag && game.longest_capture >= 2;
}

// rays[d][s]: the squares from s outwards in direction d, s excluded.
using Rays = std::array<std::array<uint64_t, kSquares>, 4>;
constexpr Rays make_rays() {
  Rays r{};
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < kSquares; ++s)
      for (int sq = s, next = neighbour[d][sq]; next != sq; sq = next, next = neighbour[d][sq])
        r[d][s] |= uint64_t{1} << next;
  return r;
}
constexpr Rays kRays = make_rays();

// Empty squares a king on s reaches in direction D before the first piece.
template <int D>
inline int king_steps(int s, uint64_t occupied) {
  const uint64_t ray = kRays[D][s];
  const uint64_t blockers = ray & occupied;
  if (blockers == 0) return bits::count(ray);
  if constexpr (D == kUpRight || D == kUpLeft) {  // towards lower indices: nearest is highest
    const int b = bits::highest(blockers);
    return bits::count(ray & ~((uint64_t{2} << b) - 1));
  } else {
    const int b = bits::lowest(blockers);
    return bits::count(ray & ((uint64_t{1} << b) - 1));
  }
}

// The length of the quiet list generate_moves would make for side, counted
// from the square sets without writing it; only for a side without captures.
uint64_t quiet_count(const BoardState& game, int side) {
  const auto& sets = game.piece_sets;
  const uint64_t occupied = sets[kWhiteMan] | sets[kWhiteKing] | sets[kBlackMan] | sets[kBlackKing];
  const uint64_t empty = ~occupied & bits::kBoard;
  using bits::step;
  uint64_t n;
  uint64_t kings;
  if (side == kWhite) {
    const uint64_t men = sets[kWhiteMan];
    n = static_cast<uint64_t>(bits::count(step<kUpRight>(men) & empty) +
                              bits::count(step<kUpLeft>(men) & empty));
    kings = sets[kWhiteKing];
  } else {
    const uint64_t men = sets[kBlackMan];
    n = static_cast<uint64_t>(bits::count(step<kDownRight>(men) & empty) +
                              bits::count(step<kDownLeft>(men) & empty));
    kings = sets[kBlackKing];
  }
  for (; kings; kings &= kings - 1) {
    const int s = bits::lowest(kings);
    n += static_cast<uint64_t>(king_steps<kUpRight>(s, occupied) + king_steps<kUpLeft>(s, occupied) +
                               king_steps<kDownRight>(s, occupied) +
                               king_steps<kDownLeft>(s, occupied));
  }
  return n;
}

uint64_t perft_at(BoardState& game, int depth, int side, int p, bool raw) {
  game.ply = p;
  // The last ply counts quiet moves without listing them; captures, which
  // may repeat, are listed and counted as below.
  if (depth == 1 && !game.has_capture(side)) return quiet_count(game, side);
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

uint64_t perft(BoardState& game, int depth, int side, bool raw) {
  if (depth <= 0) return 1;
  if (depth >= kPlies) depth = kPlies - 1;
  return perft_at(game, depth, side, 1, raw);
}

}  // namespace altai
