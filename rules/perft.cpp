#include "rules/perft.h"

#include <array>

#include "rules/bitboard.h"
#include "rules/spread.h"

namespace altai {

int earlier_duplicate(const BoardState& game, int p, int i) {
  const Move* list = game.move_list(p);
  for (int j = 0; j < i; ++j)
    if (same_result(list[j], list[i])) return j;
  return -1;
}

namespace {

// Perft reads its square sets spread (rules/spread.h), where a step is one
// shift: every set a step makes is cut by the pieces or the empty squares it
// is compared with, and two steps are read only where the square between them
// holds a piece.
using Sets = std::array<uint64_t, 5>;  // as piece_sets: [code], spread bits

using spread::bit;
using spread::kBoard;
using spread::step;

// The square index of each spread bit, -1 on a gap.
constexpr std::array<int8_t, 64> make_unspread() {
  std::array<int8_t, 64> u{};
  for (auto& x : u) x = -1;
  for (int s = 0; s < kSquares; ++s) u[static_cast<size_t>(s + s / 10)] = static_cast<int8_t>(s);
  return u;
}
constexpr std::array<int8_t, 64> kSquareOf = make_unspread();

template <int D>
constexpr uint64_t jump(uint64_t x) {
  return step<D>(step<D>(x));
}
// Squares from which a man jumps in direction D: an enemy piece next to it
// that way with an empty square beyond.
template <int D>
constexpr uint64_t jumpers(uint64_t enemies, uint64_t empty) {
  return step<3 - D>(enemies) & jump<3 - D>(empty);
}

// Repeats need at least two captured pieces: with one, from and to fix the piece.
inline bool may_repeat(const BoardState& game) { return game.captures_flag && game.longest_capture >= 2; }

// rays[d][bit]: the squares from that bit's square outwards in direction d, it excluded.
using Rays = std::array<std::array<uint64_t, 64>, 4>;
constexpr Rays make_rays() {
  Rays r{};
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < kSquares; ++s)
      for (int sq = s, next = neighbour[d][sq]; next != sq; sq = next, next = neighbour[d][sq])
        r[d][static_cast<size_t>(s + s / 10)] |= bit(next);
  return r;
}
constexpr Rays kRays = make_rays();

// The bit of the first piece a king on bit k meets in direction D, or -1.
template <int D>
inline int first_piece(int k, uint64_t occupied) {
  const uint64_t blockers = kRays[D][static_cast<size_t>(k)] & occupied;
  if (blockers == 0) return -1;
  // Up-right and up-left go towards lower bits: the nearest is the highest.
  return D == kUpRight || D == kUpLeft ? bits::highest(blockers) : bits::lowest(blockers);
}

// Empty squares a king on bit k reaches in direction D before the first piece.
template <int D>
inline int king_steps(int k, uint64_t occupied) {
  const uint64_t ray = kRays[D][static_cast<size_t>(k)];
  const int b = first_piece<D>(k, occupied);
  if (b < 0) return bits::count(ray);
  return bits::count(ray & ~kRays[D][static_cast<size_t>(b)]) - 1;
}

// True when a king on bit k can take the first piece it meets in direction D.
template <int D>
inline bool king_jumps(int k, uint64_t occupied, uint64_t enemies, uint64_t empty) {
  const int b = first_piece<D>(k, occupied);
  return b >= 0 && (enemies >> b & 1) && (step<D>(uint64_t{1} << b) & empty) != 0;
}

inline uint64_t occupied_of(const Sets& sets) {
  return sets[kWhiteMan] | sets[kWhiteKing] | sets[kBlackMan] | sets[kBlackKing];
}

// The number of moves the generator would list for Side on the square sets,
// counted without listing them, when they cannot repeat: quiet moves, and
// captures of one piece by men. -1 when a king can capture or a man capture
// goes on: those are listed and counted by perft_at.
template <int Side>
int64_t leaf_count(const Sets& sets) {
  constexpr uint8_t kMan = Side == kWhite ? kWhiteMan : kBlackMan;
  constexpr uint8_t kKing = Side == kWhite ? kWhiteKing : kBlackKing;
  const uint64_t men = sets[kMan];
  const uint64_t kings = sets[kKing];
  const uint64_t enemies =
      Side == kWhite ? sets[kBlackMan] | sets[kBlackKing] : sets[kWhiteMan] | sets[kWhiteKing];
  const uint64_t occupied = occupied_of(sets);
  const uint64_t empty = ~occupied & kBoard;

  for (uint64_t k = kings; k; k &= k - 1) {
    const int s = bits::lowest(k);
    if (king_jumps<0>(s, occupied, enemies, empty) || king_jumps<1>(s, occupied, enemies, empty) ||
        king_jumps<2>(s, occupied, enemies, empty) || king_jumps<3>(s, occupied, enemies, empty))
      return -1;
  }
  const uint64_t a0 = jumpers<0>(enemies, empty), a1 = jumpers<1>(enemies, empty);
  const uint64_t a2 = jumpers<2>(enemies, empty), a3 = jumpers<3>(enemies, empty);
  const uint64_t j0 = men & a0, j1 = men & a1, j2 = men & a2, j3 = men & a3;
  if ((j0 | j1 | j2 | j3) != 0) {
    // A capture goes on when its landing square has a jump in another
    // direction than back (the taken piece is behind it, the origin two
    // squares back: neither changes a jump the other ways).
    const uint64_t on = (jump<0>(j0) & (a0 | a1 | a2)) | (jump<1>(j1) & (a0 | a1 | a3)) |
                        (jump<2>(j2) & (a0 | a2 | a3)) | (jump<3>(j3) & (a1 | a2 | a3));
    if (on != 0) return -1;
    return bits::count(j0) + bits::count(j1) + bits::count(j2) + bits::count(j3);
  }

  constexpr int kForward0 = Side == kWhite ? kUpRight : kDownRight;
  constexpr int kForward1 = Side == kWhite ? kUpLeft : kDownLeft;
  int64_t n = bits::count(step<kForward0>(men) & empty) + bits::count(step<kForward1>(men) & empty);
  for (uint64_t k = kings; k; k &= k - 1) {
    const int s = bits::lowest(k);
    n += king_steps<0>(s, occupied) + king_steps<1>(s, occupied) + king_steps<2>(s, occupied) +
         king_steps<3>(s, occupied);
  }
  return n;
}

inline int64_t leaf_count(const Sets& sets, int side) {
  return side == kWhite ? leaf_count<kWhite>(sets) : leaf_count<kBlack>(sets);
}

// The square sets after move m, read from the board before it.
inline Sets sets_after(const BoardState& game, const Sets& sets, const Move& m) {
  Sets s = sets;
  const uint8_t code = game.terrain[m.from];
  uint8_t placed = code;
  if ((code == kWhiteMan && m.to < 5) || (code == kBlackMan && m.to > 44)) ++placed;
  s[code] &= ~bit(m.from);
  s[placed] |= bit(m.to);
  for (int k = 0; k <= kMaxCaptured && m.captured[k] != 0; ++k)
    s[game.terrain[m.captured[k]]] &= ~bit(m.captured[k]);
  return s;
}

// Perft plays moves on the board, its square sets and their spread form only,
// which is all the generator and the counts read; the counts, sums and key are
// never touched, so they stay those of the position perft started from.
struct BoardUndo {
  uint8_t moved;                             // code of the moving piece before the move
  uint8_t captured_codes[kMaxCaptured + 1];  // in the order of the move's list
};

inline uint64_t square(int s) { return uint64_t{1} << s; }

inline void board_make(BoardState& game, Sets& spread_sets, const Move& m, BoardUndo& u) {
  auto& sets = game.piece_sets;
  const uint8_t code = game.terrain[m.from];
  u.moved = code;
  uint8_t placed = code;
  if ((code == kWhiteMan && m.to < 5) || (code == kBlackMan && m.to > 44)) ++placed;
  game.terrain[m.from] = kEmpty;
  sets[code] &= ~square(m.from);
  spread_sets[code] &= ~bit(m.from);
  for (int k = 0; k <= kMaxCaptured && m.captured[k] != 0; ++k) {
    const int s = m.captured[k];
    const uint8_t c = game.terrain[s];
    u.captured_codes[k] = c;
    sets[c] &= ~square(s);
    spread_sets[c] &= ~bit(s);
    game.terrain[s] = kEmpty;
  }
  game.terrain[m.to] = placed;
  sets[placed] |= square(m.to);
  spread_sets[placed] |= bit(m.to);
}

inline void board_unmake(BoardState& game, Sets& spread_sets, const Move& m, const BoardUndo& u) {
  auto& sets = game.piece_sets;
  const uint8_t placed = game.terrain[m.to];
  sets[placed] &= ~square(m.to);
  spread_sets[placed] &= ~bit(m.to);
  game.terrain[m.to] = kEmpty;
  for (int k = 0; k <= kMaxCaptured && m.captured[k] != 0; ++k) {
    const int s = m.captured[k];
    const uint8_t c = u.captured_codes[k];
    sets[c] |= square(s);
    spread_sets[c] |= bit(s);
    game.terrain[s] = c;
  }
  game.terrain[m.from] = u.moved;
  sets[u.moved] |= square(m.from);
  spread_sets[u.moved] |= bit(m.from);
}

uint64_t perft_at(BoardState& game, Sets& spread_sets, int depth, int side, int p, bool raw);

// Counts the leaves of a quiet move from `from` to `to` (square indices) of
// Side's piece of code `code`, on the sets after the move; the board is played
// only when the leaf lists its moves.
template <int Side>
uint64_t quiet_child(BoardState& game, Sets& spread_sets, int code, int from, int to, int p, bool raw) {
  Sets child = spread_sets;
  child[static_cast<size_t>(code)] &= ~bit(from);
  const bool promoted = code == (Side == kWhite ? kWhiteMan : kBlackMan) &&
                        (Side == kWhite ? to < 5 : to > 44);
  child[static_cast<size_t>(promoted ? code + 1 : code)] |= bit(to);
  const int64_t leaves = leaf_count<1 - Side>(child);
  if (leaves >= 0) return static_cast<uint64_t>(leaves);
  Move m{};
  m.from = static_cast<uint8_t>(from);
  m.to = static_cast<uint8_t>(to);
  BoardUndo u;
  board_make(game, spread_sets, m, u);
  const uint64_t n = perft_at(game, spread_sets, 1, 1 - Side, p + 1, raw);
  board_unmake(game, spread_sets, m, u);
  return n;
}

// The ply before the last for a side without captures: its quiet moves are
// read from the square sets, in any order since only their number matters.
//
// When the other side has men only and no capture, a quiet move changes only
// its from and to squares for it: it gains the steps onto from and loses
// those onto to, and a capture appears only over the piece arriving on to or
// onto the square it leaves. The men's moves that make no capture are then
// counted in bulk, a direction at a time; the others one by one.
template <int Side>
uint64_t quiet_children(BoardState& game, Sets& spread_sets, int p, bool raw) {
  constexpr uint8_t kMan = Side == kWhite ? kWhiteMan : kBlackMan;
  constexpr uint8_t kKing = Side == kWhite ? kWhiteKing : kBlackKing;
  constexpr uint8_t kOtherMan = Side == kWhite ? kBlackMan : kWhiteMan;
  constexpr uint8_t kOtherKing = Side == kWhite ? kBlackKing : kWhiteKing;
  constexpr int kForward0 = Side == kWhite ? kUpRight : kDownRight;
  constexpr int kForward1 = Side == kWhite ? kUpLeft : kDownLeft;
  const Sets sets = spread_sets;
  const uint64_t empty = ~occupied_of(sets) & kBoard;
  const uint64_t ours = sets[kMan] | sets[kKing];
  const uint64_t others = sets[kOtherMan];
  const bool bulk = sets[kOtherKing] == 0 &&
                    (others & (jumpers<0>(ours, empty) | jumpers<1>(ours, empty) |
                               jumpers<2>(ours, empty) | jumpers<3>(ours, empty))) == 0;
  // The squares the other side's men step onto, a set per direction, and its
  // number of steps before the move.
  const uint64_t onto0 = step<3 - kForward0>(others), onto1 = step<3 - kForward1>(others);
  const uint64_t steps = static_cast<uint64_t>(bits::count(onto0 & empty) + bits::count(onto1 & empty));

  uint64_t total = 0;
  const auto men_towards = [&]<int F>() {
    uint64_t movers = step<3 - F>(step<F>(sets[kMan]) & empty);
    if (bulk) {
      // Captures over the man on to, back onto from or across to; and onto
      // from over one of ours beside it.
      uint64_t over_to = step<3 - F>(others), onto_from = 0;
      const auto side_way = [&]<int D>() {
        if constexpr (D != F) {
          over_to |= step<3 - D>(others) & step<D>(empty);
          onto_from |= step<3 - D>(ours) & jump<3 - D>(others);
        }
      };
      side_way.template operator()<0>();
      side_way.template operator()<1>();
      side_way.template operator()<2>();
      side_way.template operator()<3>();
      const uint64_t good = movers & ~(step<3 - F>(over_to) | onto_from);
      const uint64_t arrive = step<F>(good);
      total += static_cast<uint64_t>(bits::count(good)) * steps +
               static_cast<uint64_t>(bits::count(good & onto0) + bits::count(good & onto1)) -
               static_cast<uint64_t>(bits::count(arrive & onto0) + bits::count(arrive & onto1));
      movers &= ~good;
    }
    for (; movers; movers &= movers - 1) {
      const int s = kSquareOf[static_cast<size_t>(bits::lowest(movers))];
      total += quiet_child<Side>(game, spread_sets, kMan, s, neighbour[F][s], p, raw);
    }
  };
  men_towards.template operator()<kForward0>();
  men_towards.template operator()<kForward1>();
  for (uint64_t k = sets[kKing]; k; k &= k - 1) {
    const int s = kSquareOf[static_cast<size_t>(bits::lowest(k))];
    for (int d = 0; d < 4; ++d)
      for (int sq = s, next = neighbour[d][sq]; next != sq && (empty & bit(next));
           sq = next, next = neighbour[d][sq])
        total += quiet_child<Side>(game, spread_sets, kKing, s, next, p, raw);
  }
  return total;
}

// The moves of the list at ply p, a move repeated through another capture
// order counted once unless raw.
uint64_t list_count(const BoardState& game, int p, int n, bool check) {
  if (!check) return static_cast<uint64_t>(n);
  uint64_t count = 0;
  for (int i = 0; i < n; ++i) count += earlier_duplicate(game, p, i) < 0;
  return count;
}

// True when Side has a capture on the square sets.
template <int Side>
bool any_capture(const Sets& sets) {
  const uint64_t enemies =
      Side == kWhite ? sets[kBlackMan] | sets[kBlackKing] : sets[kWhiteMan] | sets[kWhiteKing];
  const uint64_t occupied = occupied_of(sets);
  const uint64_t empty = ~occupied & kBoard;
  const uint64_t men = sets[Side == kWhite ? kWhiteMan : kBlackMan];
  if (men & (jumpers<0>(enemies, empty) | jumpers<1>(enemies, empty) | jumpers<2>(enemies, empty) |
             jumpers<3>(enemies, empty)))
    return true;
  for (uint64_t k = sets[Side == kWhite ? kWhiteKing : kBlackKing]; k; k &= k - 1) {
    const int s = bits::lowest(k);
    if (king_jumps<0>(s, occupied, enemies, empty) || king_jumps<1>(s, occupied, enemies, empty) ||
        king_jumps<2>(s, occupied, enemies, empty) || king_jumps<3>(s, occupied, enemies, empty))
      return true;
  }
  return false;
}

uint64_t perft_at(BoardState& game, Sets& spread_sets, int depth, int side, int p, bool raw) {
  game.ply = p;
  if (depth == 2) {
    if (side == kWhite ? !any_capture<kWhite>(spread_sets) : !any_capture<kBlack>(spread_sets))
      return side == kWhite ? quiet_children<kWhite>(game, spread_sets, p, raw)
                            : quiet_children<kBlack>(game, spread_sets, p, raw);
  }
  // The last ply counts what cannot repeat from the square sets, without
  // listing; the ply before reads the children's sets without playing the
  // moves on the board.
  if (depth == 1) {
    const int64_t n = leaf_count(spread_sets, side);
    if (n >= 0) return static_cast<uint64_t>(n);
  }
  const int n = game.generate_moves(side);
  const bool check = !raw && may_repeat(game);
  if (depth == 1) return list_count(game, p, n, check);
  uint64_t total = 0;
  const Move* list = game.move_list(p);
  for (int i = 0; i < n; ++i) {
    if (check && earlier_duplicate(game, p, i) >= 0) continue;
    if (depth == 2) {
      const int64_t leaves = leaf_count(sets_after(game, spread_sets, list[i]), 1 - side);
      if (leaves >= 0) {
        total += static_cast<uint64_t>(leaves);
        continue;
      }
    }
    BoardUndo u;
    board_make(game, spread_sets, list[i], u);
    total += perft_at(game, spread_sets, depth - 1, 1 - side, p + 1, raw);
    board_unmake(game, spread_sets, list[i], u);
  }
  return total;
}

}  // namespace

uint64_t perft(BoardState& game, int depth, int side, bool raw) {
  if (depth <= 0) return 1;
  if (depth >= kPlies) depth = kPlies - 1;
  Sets spread_sets{};
  for (size_t code = 0; code < spread_sets.size(); ++code) spread_sets[code] = spread::of(game.piece_sets[code]);
  return perft_at(game, spread_sets, depth, side, 1, raw);
}

}  // namespace altai
