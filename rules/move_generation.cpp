// Legal moves under the international rules, generated in place on terrain.
//
// Order of a list: origins in scan order (White 50 down to 1, Black 1 up to
// 50); captures of one origin depth-first, directions 0-3 at every step, king
// landing squares nearest first, shorter captures discarded as longer ones are
// found; quiet moves by origin, then direction, king destinations nearest first.
//
// Square sets only decide which pieces need the recursive capture search at
// all; pieces that cannot capture would record nothing, so skipping them keeps
// the list and the scratch state exactly as the full scan leaves them.
#include <cstdio>
#include <array>
#include <cstdlib>
#include <cstring>

#include "rules/bitboard.h"
#include "rules/board_state.h"
#include "rules/check.h"

namespace altai {

void assertion_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  std::abort();
}

template <int Side>
struct Generator {
  static constexpr uint8_t kMan = Side == kWhite ? kWhiteMan : kBlackMan;
  static constexpr uint8_t kKing = Side == kWhite ? kWhiteKing : kBlackKing;
  static constexpr uint8_t kEnemyMan = Side == kWhite ? kBlackMan : kWhiteMan;
  static constexpr uint8_t kEnemyKing = Side == kWhite ? kBlackKing : kWhiteKing;

  static bool enemy(uint8_t code) { return code == kEnemyMan || code == kEnemyKing; }

  // Appends the capture ending on `to` with the current captured list.
  static void record_capture(BoardState& g, int to) {
    ALTAI_CHECK(g.case_depart < 50, "case_depart < 50");
    int32_t& count = g.move_counts_[static_cast<size_t>(g.ply)];
    if (count >= kMoveListCapacity) {
      g.list_overflow = true;
      return;
    }
    Move& m = g.move_list(g.ply)[count];
    m.from = static_cast<uint8_t>(g.case_depart);
    m.to = static_cast<uint8_t>(to);
    // The list and whatever follows its terminator; a capture longer than the
    // record holds is cut to its first kMaxCaptured squares.
    std::memcpy(m.captured, g.captured_list, sizeof m.captured);
    m.captured[kMaxCaptured] = 0;
    m.captured_value = g.captured_value;
    m.extend = 0;
    ++count;
  }

  static void record_quiet(BoardState& g, int to) {
    if (g.captured_list[0] != 0) {
      g.rules_error("Erreur prises dans coup calme");
      return;
    }
    int32_t& count = g.move_counts_[static_cast<size_t>(g.ply)];
    if (count >= kMoveListCapacity) {
      g.list_overflow = true;
      return;
    }
    Move& m = g.move_list(g.ply)[count];
    m.from = static_cast<uint8_t>(g.case_depart);
    m.to = static_cast<uint8_t>(to);
    m.captured[0] = 0;
    m.captured_value = 0;
    m.extend = 0;
    ++count;
  }

  [[gnu::noinline]] static int man_captures(BoardState& g, int pos, int excluded, int depth) {
    bool further = false;
    for (int i = 0; i < 4; ++i) {
      if (i == excluded) continue;
      const int victim = neighbour[i][pos];
      if (victim == pos) continue;
      const uint8_t code = g.terrain[victim];
      if (!enemy(code)) continue;
      const int landing = neighbour[i][victim];
      if (g.terrain[landing] != kEmpty) continue;  // also an edge victim: landing is itself
      g.terrain[pos] = kEmpty;
      g.captured_value = static_cast<uint8_t>(g.captured_value + kPieceValue[code]);
      g.terrain[victim] = kTaken;
      g.terrain[landing] = kMan;
      g.captured_list[depth] = static_cast<uint8_t>(victim);
      man_captures(g, landing, 3 - i, depth + 1);
      g.terrain[pos] = kMan;
      g.terrain[landing] = kEmpty;
      g.captured_value = static_cast<uint8_t>(g.captured_value - kPieceValue[code]);
      g.terrain[victim] = code;
      further = true;
    }
    if (further || depth == 0 || depth < g.longest_capture) return g.longest_capture;
    g.captured_list[depth] = 0;
    if (depth > g.longest_capture) {
      g.longest_capture = depth;
      g.move_counts_[static_cast<size_t>(g.ply)] = 0;
    }
    record_capture(g, pos);
    return g.longest_capture;
  }

  [[gnu::noinline]] static int king_captures(BoardState& g, int depth, int pos, int excluded) {
    g.captured_list[depth] = 0;
    g.terrain[pos] = kEmpty;
    bool possible = false;
    for (int i = 0; i < 4; ++i) {
      if (i == excluded) continue;
      int sq = pos;
      int next = neighbour[i][sq];
      while (next != sq && g.terrain[next] == kEmpty) {
        sq = next;
        next = neighbour[i][sq];
      }
      if (next == sq) continue;
      const int victim = next;
      const uint8_t code = g.terrain[victim];
      if (!enemy(code)) continue;  // own piece or one already taken
      int landing = neighbour[i][victim];
      if (landing == victim || g.terrain[landing] != kEmpty) continue;
      g.captured_value = static_cast<uint8_t>(g.captured_value + kPieceValue[code]);
      g.terrain[victim] = kTaken;
      g.captured_list[depth] = static_cast<uint8_t>(victim);
      for (;;) {
        g.terrain[landing] = kKing;
        king_captures(g, depth + 1, landing, 3 - i);
        g.terrain[landing] = kEmpty;
        const int beyond = neighbour[i][landing];
        if (beyond == landing || g.terrain[beyond] != kEmpty) break;
        landing = beyond;
      }
      g.terrain[victim] = code;
      g.captured_value = static_cast<uint8_t>(g.captured_value - kPieceValue[code]);
      possible = true;
    }
    g.terrain[pos] = kKing;
    if (possible || depth == 0) return g.longest_capture;
    g.captured_list[depth] = 0;
    int32_t& count = g.move_counts_[static_cast<size_t>(g.ply)];
    if (depth > g.longest_capture) {
      g.longest_capture = depth;
      count = 0;
      record_capture(g, pos);
    } else if (depth == g.longest_capture) {
      record_capture(g, pos);
      // Only an immediately repeated king capture is dropped.
      const Move* list = g.move_list(g.ply);
      if (depth >= 2 && count >= 2 && same_move(list[count - 1], list[count - 2])) --count;
    }
    return g.longest_capture;
  }

  // Men that have a capture: an enemy piece next to them with an empty square beyond.
  static uint64_t capturing_men(const BoardState& g) {
    const uint64_t men = g.piece_sets[kMan];
    const uint64_t enemies = g.piece_sets[kEnemyMan] | g.piece_sets[kEnemyKing];
    const uint64_t empty =
        ~(g.piece_sets[1] | g.piece_sets[2] | g.piece_sets[3] | g.piece_sets[4]) & bits::kBoard;
    using bits::jumpers;
    return (jumpers<0>(enemies, empty) | jumpers<1>(enemies, empty) | jumpers<2>(enemies, empty) |
            jumpers<3>(enemies, empty)) &
           men;
  }

  static bool king_can_capture(const BoardState& g, int pos) {
    for (int i = 0; i < 4; ++i) {
      int sq = pos;
      int next = neighbour[i][sq];
      while (next != sq && g.terrain[next] == kEmpty) {
        sq = next;
        next = neighbour[i][sq];
      }
      if (next == sq || !enemy(g.terrain[next])) continue;
      const int landing = neighbour[i][next];
      if (landing != next && g.terrain[landing] == kEmpty) return true;
    }
    return false;
  }

  static bool has_capture(const BoardState& g) {
    if (capturing_men(g)) return true;
    for (uint64_t k = g.piece_sets[kKing]; k; k &= k - 1)
      if (king_can_capture(g, bits::lowest(k))) return true;
    return false;
  }

  // Next origin in scan order, removed from the set.
  static int next_origin(uint64_t& set) {
    int s;
    if constexpr (Side == kWhite) {
      s = bits::highest(set);
      set &= ~(uint64_t{1} << s);
    } else {
      s = bits::lowest(set);
      set &= set - 1;
    }
    return s;
  }

  static int generate(BoardState& g) {
    const int p = g.ply;
    g.move_counts_[static_cast<size_t>(p)] = 0;
    g.longest_capture = 0;
    const uint64_t men = g.piece_sets[kMan];
    const uint64_t kings = g.piece_sets[kKing];
    g.piece_list_set = men | kings;
    g.piece_list_side = Side;

    if (captures(g, kings)) return g.move_counts_[static_cast<size_t>(p)];
    quiet(g, men, kings);
    return g.move_counts_[static_cast<size_t>(p)];
  }

  // The captures of the position into the list, when there are any.
  [[gnu::always_inline]] static bool captures(BoardState& g, uint64_t kings) {
    uint64_t searchers = capturing_men(g);
    for (uint64_t k = kings; k; k &= k - 1) {
      const int s = bits::lowest(k);
      if (king_can_capture(g, s)) searchers |= uint64_t{1} << s;
    }
    if (!searchers) {
      g.captures_flag = 0;
      return false;
    }
    for (uint64_t rest = searchers; rest;) {
      const int s = next_origin(rest);
      g.case_depart = s;
      g.captured_list[0] = 0;
      g.captured_value = 0;
      if (kings >> s & 1)
        king_captures(g, 0, s, kNoDirection);
      else
        man_captures(g, s, kNoDirection, 0);
    }
    g.captures_flag = 1;
    return true;
  }

  // Men whose forward steps end on the last three rows before promotion.
  static constexpr uint64_t kLastRowsOrigins =
      Side == kWhite ? ((uint64_t{1} << 20) - 1) & ~uint64_t{0x1f}
                     : ((uint64_t{1} << 45) - 1) & ~((uint64_t{1} << 30) - 1);

  // generate() restricted to the moves that capture, promote or enter the
  // last three rows, in the same relative order; none tells whether the
  // side has no legal move at all.
  static int generate_forcing(BoardState& g, bool& none) {
    const int p = g.ply;
    g.move_counts_[static_cast<size_t>(p)] = 0;
    g.longest_capture = 0;
    const uint64_t men = g.piece_sets[kMan];
    const uint64_t kings = g.piece_sets[kKing];
    g.piece_list_set = men | kings;
    g.piece_list_side = Side;
    if (captures(g, kings)) {
      const int n = g.move_counts_[static_cast<size_t>(p)];
      none = n == 0;
      return n;
    }
    g.captured_list[0] = 0;
    const uint64_t empty =
        ~(g.piece_sets[1] | g.piece_sets[2] | g.piece_sets[3] | g.piece_sets[4]) & bits::kBoard;
    using bits::step;
    const uint64_t go0 = step<3 - kForward0>(step<kForward0>(men) & empty);
    const uint64_t go1 = step<3 - kForward1>(step<kForward1>(men) & empty);
    const uint64_t free_kings =
        (step<0>(kings) | step<1>(kings) | step<2>(kings) | step<3>(kings)) & empty;
    none = (go0 | go1 | free_kings) == 0;
    const uint64_t near0 = go0 & kLastRowsOrigins;
    const uint64_t near1 = go1 & kLastRowsOrigins;
    Move* const list = g.move_list(p);
    Move* out = list;
    for (uint64_t rest = near0 | near1; rest;)
      out += put_man_moves(out, next_origin(rest), near0, near1);
    const int n = static_cast<int>(out - list);
    g.move_counts_[static_cast<size_t>(p)] = n;
    return n;
  }

  static constexpr int kForward0 = Side == kWhite ? kUpRight : kDownRight;
  static constexpr int kForward1 = Side == kWhite ? kUpLeft : kDownLeft;

  // Bytes 0-3 of the two forward moves of a man on each square: from, to, an
  // empty captured list.
  struct ManSteps {
    uint32_t head[2];
  };
  static constexpr std::array<ManSteps, kSquares> make_man_steps() {
    std::array<ManSteps, kSquares> t{};
    for (int s = 0; s < kSquares; ++s) {
      t[s].head[0] = static_cast<uint32_t>(s) | uint32_t{neighbour[kForward0][s]} << 8;
      t[s].head[1] = static_cast<uint32_t>(s) | uint32_t{neighbour[kForward1][s]} << 8;
    }
    return t;
  }
  static constexpr std::array<ManSteps, kSquares> kManSteps = make_man_steps();

  static void put_head(Move* out, uint32_t head) {
    const uint16_t tail = 0;  // captured_value, extend
    std::memcpy(&out->from, &head, sizeof head);
    std::memcpy(&out->captured_value, &tail, sizeof tail);
  }

  // The man's moves (none, one or both forward steps) at out; returns how many.
  static int put_man_moves(Move* out, int s, uint64_t go0, uint64_t go1) {
    const auto& steps = kManSteps[static_cast<size_t>(s)];
    const uint32_t first = static_cast<uint32_t>(go0 >> s & 1);
    const uint32_t second = static_cast<uint32_t>(go1 >> s & 1);
    // Select without a branch: the free squares do not follow a pattern.
    put_head(out, steps.head[1] ^ ((steps.head[0] ^ steps.head[1]) & (0u - first)));
    put_head(out + 1, steps.head[1]);
    return static_cast<int>(first + second);
  }

  // Writes a quiet move at out; the caller advances past it only when it is real.
  static void put_quiet(Move* out, int from, int to) {
    // from, to, an empty captured list; captured_value and extend 0.
    const uint32_t head = static_cast<uint32_t>(from) | static_cast<uint32_t>(to) << 8;
    const uint16_t tail = 0;
    std::memcpy(&out->from, &head, sizeof head);
    std::memcpy(&out->captured_value, &tail, sizeof tail);
  }

  [[gnu::always_inline]] static void quiet(BoardState& g, uint64_t men, uint64_t kings) {
    g.captured_list[0] = 0;
    const int p = g.ply;
    int32_t& count = g.move_counts_[static_cast<size_t>(p)];
    // Each origin adds at most 2 man moves or 17 king moves (one spare entry
    // for the man's unused second write).
    if (count + 2 * bits::count(men) + 17 * bits::count(kings) + 1 > kMoveListCapacity) {
      quiet_checked(g, men | kings);
      return;
    }
    const uint64_t empty =
        ~(g.piece_sets[1] | g.piece_sets[2] | g.piece_sets[3] | g.piece_sets[4]) & bits::kBoard;
    using bits::step;
    // Men with an empty square ahead in each forward direction.
    const uint64_t go0 = step<3 - kForward0>(step<kForward0>(men) & empty);
    const uint64_t go1 = step<3 - kForward1>(step<kForward1>(men) & empty);
    Move* const list = g.move_list(p);
    Move* out = list + count;
    if (kings == 0) {
      // Men only: both candidate moves are written, each kept when its square is free.
      for (uint64_t rest = go0 | go1; rest;) out += put_man_moves(out, next_origin(rest), go0, go1);
    } else {
      for (uint64_t rest = go0 | go1 | kings; rest;) {
        const int s = next_origin(rest);
        if (kings >> s & 1) {
          for (int d = 0; d < 4; ++d) {
            int sq = s;
            for (int next = neighbour[d][sq]; next != sq && g.terrain[next] == kEmpty;
                 next = neighbour[d][sq]) {
              put_quiet(out++, s, next);
              sq = next;
            }
          }
        } else {
          out += put_man_moves(out, s, go0, go1);
        }
      }
    }
    count = static_cast<int32_t>(out - list);
  }

  // The same list, one bounds-checked record at a time.
  static void quiet_checked(BoardState& g, uint64_t pieces) {
    for (uint64_t rest = pieces; rest;) {
      const int s = next_origin(rest);
      g.case_depart = s;
      if (g.terrain[s] == kMan) {
        const int a = neighbour[kForward0][s];
        if (a != s && g.terrain[a] == kEmpty) record_quiet(g, a);
        const int b = neighbour[kForward1][s];
        if (b != s && g.terrain[b] == kEmpty) record_quiet(g, b);
      } else {
        for (int d = 0; d < 4; ++d) {
          int sq = s;
          for (int next = neighbour[d][sq]; next != sq && g.terrain[next] == kEmpty;
               next = neighbour[d][sq]) {
            record_quiet(g, next);
            sq = next;
          }
        }
      }
    }
  }
};

int BoardState::generate_moves(int side) {
  return side == kWhite ? Generator<kWhite>::generate(*this) : Generator<kBlack>::generate(*this);
}

int BoardState::generate_forcing_moves(int side, bool& none) {
  return side == kWhite ? Generator<kWhite>::generate_forcing(*this, none)
                        : Generator<kBlack>::generate_forcing(*this, none);
}

bool BoardState::has_capture(int side) const {
  return side == kWhite ? Generator<kWhite>::has_capture(*this)
                        : Generator<kBlack>::has_capture(*this);
}

int BoardState::man_captures_white(int pos, int excluded, int depth) {
  return Generator<kWhite>::man_captures(*this, pos, excluded, depth);
}
int BoardState::man_captures_black(int pos, int excluded, int depth) {
  return Generator<kBlack>::man_captures(*this, pos, excluded, depth);
}
int BoardState::king_captures_white(int depth, int pos, int excluded) {
  return Generator<kWhite>::king_captures(*this, depth, pos, excluded);
}
int BoardState::king_captures_black(int depth, int pos, int excluded) {
  return Generator<kBlack>::king_captures(*this, depth, pos, excluded);
}

void BoardState::quiet_moves(int side) {
  move_counts_[static_cast<size_t>(ply)] = 0;
  piece_list_side = side;
  if (side == kWhite) {
    piece_list_set = piece_sets[kWhiteMan] | piece_sets[kWhiteKing];
    Generator<kWhite>::quiet(*this, piece_sets[kWhiteMan], piece_sets[kWhiteKing]);
  } else {
    piece_list_set = piece_sets[kBlackMan] | piece_sets[kBlackKing];
    Generator<kBlack>::quiet(*this, piece_sets[kBlackMan], piece_sets[kBlackKing]);
  }
}

int BoardState::piece_list(uint8_t out[kSquares]) const {
  int n = 0;
  for (uint64_t rest = piece_list_set; rest;)
    out[n++] = static_cast<uint8_t>(piece_list_side == kWhite
                                        ? Generator<kWhite>::next_origin(rest)
                                        : Generator<kBlack>::next_origin(rest));
  return n;
}

}  // namespace altai
