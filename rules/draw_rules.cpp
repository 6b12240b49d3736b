/*
 * Decides when a game is drawn, from the boards and moves it is given. DrawCounter::start must
 * come first; played then updates a position history, a run of king moves and a count tied to the
 * material class, and tests them in a fixed order. draw_by_rule drives such a counter over a list
 * of moves, with board_after supplying each next board.
 */
#include "rules/draw_rules.h"

namespace altai {

namespace {

struct Material {
  int men[2] = {0, 0};    // [side]
  int kings[2] = {0, 0};
};

Material material_of(const Board& b) {
  Material m;
  for (uint8_t c : b) {
    if (c == kWhiteMan) ++m.men[kWhite];
    if (c == kWhiteKing) ++m.kings[kWhite];
    if (c == kBlackMan) ++m.men[kBlack];
    if (c == kBlackKing) ++m.kings[kBlack];
  }
  return m;
}

// 16 or 5 for the side `strong` against a lone king of the other side, else 0.
int class_against_lone_king(const Material& m, int strong) {
  const int weak = 1 - strong;
  if (m.men[weak] != 0 || m.kings[weak] != 1) return 0;
  const int pieces = m.men[strong] + m.kings[strong];
  // Three men against a lone king therefore give 0 until one of them is crowned.
  if (m.kings[strong] == 0) return 0;
  if (pieces == 3) return 16;
  if (pieces <= 2) return 5;
  return 0;
}

// Signed class: + when White is the stronger side, - when Black is.
int signed_class(const Material& m) {
  // One king against one king fits both ways round; White is tried first, so this material gives
  // +5 whichever side is asked about.
  if (const int w = class_against_lone_king(m, kWhite)) return w;
  if (const int k = class_against_lone_king(m, kBlack)) return -k;
  return 0;
}

int signed_class(const Board& b) { return signed_class(material_of(b)); }

}  // namespace

int signed_endgame_class(const int men[2], const int kings[2]) {
  Material m;
  for (int s : {kBlack, kWhite}) {
    m.men[s] = men[s];
    m.kings[s] = kings[s];
  }
  return signed_class(m);
}

const char* draw_rule_text(DrawRule rule) {
  switch (rule) {
    case DrawRule::kRepetition:
      return "Nulle par répétition";
    case DrawRule::kKingMoves:
      return "Nulle : 25 coups de dames";
    case DrawRule::kThreeAgainstKing:
      return "Nulle : 16 coups contre une dame";
    case DrawRule::kFewAgainstKing:
      return "Nulle : 5 coups contre une dame";
    case DrawRule::kNone:
      break;
  }
  return "";
}

int endgame_count_moves(const Board& board) {
  const int c = signed_class(board);
  return c < 0 ? -c : c;
}

Board board_after(const Board& board, const Move& move) {
  Board b = board;
  uint8_t code = b[move.from];
  b[move.from] = kEmpty;
  // A 0 can end the list because square index 0 lies on the edge, where no piece can be jumped.
  for (int i = 0; i <= kMaxCaptured && move.captured[i] != 0; ++i)
    if (move.captured[i] < kSquares) b[move.captured[i]] = kEmpty;
  if (code == kWhiteMan && move.to < 5) code = kWhiteKing;
  if (code == kBlackMan && move.to >= 45) code = kBlackKing;
  if (move.to < kSquares) b[move.to] = code;
  return b;
}

void DrawCounter::start(const Board& board, int side_to_move) {
  boards_[0] = board;
  sides_[0] = static_cast<uint8_t>(side_to_move);
  count_ = 1;
  king_plies_ = 0;
  ending_class_ = signed_class(board);
  ending_plies_ = 0;
  rule_ = DrawRule::kNone;
}

DrawRule DrawCounter::played(const Board& before, const Move& move, const Board& after,
                             int side) {
  // A rule once found stays: later moves are not recorded until start is called again.
  if (rule_ != DrawRule::kNone) return rule_;
  const uint8_t code = before[move.from];
  const bool king = code == kWhiteKing || code == kBlackKing;
  const bool reversible = king && !is_capture(move);

  // Repetition: only positions since the last man move or capture can recur.
  if (!reversible || count_ >= kHistory) count_ = 0;
  const int to_move = 1 - side;
  int seen = 0;
  // The search runs before the new position is stored, so two matches make this the third
  // occurrence.
  for (int i = 0; i < count_; ++i)
    if (sides_[static_cast<size_t>(i)] == to_move && boards_[static_cast<size_t>(i)] == after)
      ++seen;
  boards_[static_cast<size_t>(count_)] = after;
  sides_[static_cast<size_t>(count_)] = static_cast<uint8_t>(to_move);
  ++count_;

  king_plies_ = reversible ? king_plies_ + 1 : 0;

  const int cls = signed_class(after);
  // The move that changes the class is not counted itself. Class 16 then needs 2 * 16 = 32 further
  // plies; if a capture turns it into class 5, the count restarts from 0 toward 10.
  if (cls != ending_class_) {
    ending_class_ = cls;
    ending_plies_ = 0;
  } else if (cls != 0) {
    ++ending_plies_;
  }

  // Several rules can be met on the same ply; repetition is reported first, then the endgame
  // count, then the king moves.
  if (seen >= 2) {
    rule_ = DrawRule::kRepetition;
  } else if (ending_class_ != 0 &&
             ending_plies_ >= 2 * (ending_class_ < 0 ? -ending_class_ : ending_class_)) {
    rule_ = (ending_class_ == 16 || ending_class_ == -16) ? DrawRule::kThreeAgainstKing
                                                          : DrawRule::kFewAgainstKing;
  } else if (king_plies_ >= kKingMovePlies) {
    rule_ = DrawRule::kKingMoves;
  }
  return rule_;
}

DrawRule draw_by_rule(const Board& start, int start_side, const Move* moves, int count,
                      int* out_moves) {
  DrawCounter counter;
  counter.start(start, start_side);
  Board b = start;
  int side = start_side;
  for (int i = 0; i < count; ++i) {
    const Board next = board_after(b, moves[i]);
    const DrawRule r = counter.played(b, moves[i], next, side);
    if (r != DrawRule::kNone) {
      // The index i is zero-based, so a draw found on moves[4] reports 5 moves played.
      if (out_moves != nullptr) *out_moves = i + 1;
      return r;
    }
    b = next;
    side = 1 - side;
  }
  if (out_moves != nullptr) *out_moves = count;
  return DrawRule::kNone;
}

}  // namespace altai
