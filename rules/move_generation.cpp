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
#include <cstdlib>

#include "rules/altai.h"
#include "rules/bitboard.h"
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
  static void record_capture(ALTAI& g, int to) {
    ALTAI_CHECK(g.case_depart < 50, "case_depart < 50");
    int32_t& count = g.move_counts_[static_cast<size_t>(g.ply)];
    if (count >= kMoveListCapacity) {
      g.list_overflow = true;
      return;
    }
    Move& m = g.move_list(g.ply)[count];
    m.from = static_cast<uint8_t>(g.case_depart);
    m.to = static_cast<uint8_t>(to);
    int i = 0;
    for (; i < kMaxCaptured && g.captured_list[i] != 0; ++i) m.captured[i] = g.captured_list[i];
    for (; i <= kMaxCaptured; ++i) m.captured[i] = 0;
    m.captured_value = g.captured_value;
    m.extend = 0;
    ++count;
  }

  static void record_quiet(ALTAI& g, int to) {
    if (g.captured_list[0] != 0) {
      g.report_error(1, "Erreur prises dans coup calme");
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

  static int man_captures(ALTAI& g, int pos, int excluded, int depth) {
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

  static int king_captures(ALTAI& g, int depth, int pos, int excluded) {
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
  static uint64_t capturing_men(const ALTAI& g) {
    const uint64_t men = g.piece_sets[kMan];
    const uint64_t enemies = g.piece_sets[kEnemyMan] | g.piece_sets[kEnemyKing];
    const uint64_t empty =
        ~(g.piece_sets[1] | g.piece_sets[2] | g.piece_sets[3] | g.piece_sets[4]) & bits::kBoard;
    using bits::step;
    return (step<3>(step<3>(empty) & enemies) | step<2>(step<2>(empty) & enemies) |
            step<1>(step<1>(empty) & enemies) | step<0>(step<0>(empty) & enemies)) &
           men;
  }

  static bool king_can_capture(const ALTAI& g, int pos) {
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

  static bool has_capture(const ALTAI& g) {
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

  static int generate(ALTAI& g) {
    int32_t& count = g.move_counts_[static_cast<size_t>(g.ply)];
    count = 0;
    g.longest_capture = 0;
    const uint64_t kings = g.piece_sets[kKing];
    uint64_t pieces = g.piece_sets[kMan] | kings;
    int n = 0;
    for (uint64_t rest = pieces; rest;) g.piece_list[n++] = static_cast<uint8_t>(next_origin(rest));
    const int pieces_count = n;

    const uint64_t men_to_search = capturing_men(g);
    if (men_to_search | kings) {
      for (int k = 0; k < pieces_count; ++k) {
        const int s = g.piece_list[k];
        const uint64_t b = uint64_t{1} << s;
        if (kings & b) {
          if (!king_can_capture(g, s)) continue;
          g.case_depart = s;
          g.captured_list[0] = 0;
          g.captured_value = 0;
          king_captures(g, 0, s, kNoDirection);
        } else if (men_to_search & b) {
          g.case_depart = s;
          g.captured_list[0] = 0;
          g.captured_value = 0;
          man_captures(g, s, kNoDirection, 0);
        }
      }
    }
    if (g.longest_capture > 0) {
      g.captures_flag = 1;
      return count;
    }
    g.captures_flag = 0;
    count = 0;
    quiet(g, pieces_count);
    return count;
  }

  static void quiet(ALTAI& g, int pieces_count) {
    g.captured_list[0] = 0;
    constexpr int kForward0 = Side == kWhite ? kUpRight : kDownRight;
    constexpr int kForward1 = Side == kWhite ? kUpLeft : kDownLeft;
    for (int k = 0; k < pieces_count; ++k) {
      const int s = g.piece_list[k];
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

int ALTAI::generate_moves(int side) {
  return side == kWhite ? Generator<kWhite>::generate(*this) : Generator<kBlack>::generate(*this);
}

bool ALTAI::has_capture(int side) const {
  return side == kWhite ? Generator<kWhite>::has_capture(*this)
                        : Generator<kBlack>::has_capture(*this);
}

int ALTAI::man_captures_white(int pos, int excluded, int depth) {
  return Generator<kWhite>::man_captures(*this, pos, excluded, depth);
}
int ALTAI::man_captures_black(int pos, int excluded, int depth) {
  return Generator<kBlack>::man_captures(*this, pos, excluded, depth);
}
int ALTAI::king_captures_white(int depth, int pos, int excluded) {
  return Generator<kWhite>::king_captures(*this, depth, pos, excluded);
}
int ALTAI::king_captures_black(int depth, int pos, int excluded) {
  return Generator<kBlack>::king_captures(*this, depth, pos, excluded);
}

void ALTAI::quiet_moves(int side) {
  move_counts_[static_cast<size_t>(ply)] = 0;
  int n = 0;
  const uint64_t pieces = side == kWhite ? piece_sets[kWhiteMan] | piece_sets[kWhiteKing]
                                         : piece_sets[kBlackMan] | piece_sets[kBlackKing];
  for (uint64_t rest = pieces; rest;)
    piece_list[n++] = static_cast<uint8_t>(side == kWhite ? Generator<kWhite>::next_origin(rest)
                                                          : Generator<kBlack>::next_origin(rest));
  if (side == kWhite)
    Generator<kWhite>::quiet(*this, n);
  else
    Generator<kBlack>::quiet(*this, n);
}

}  // namespace altai
