// Draws the way players count them: the third repetition of a position with
// the same side to move; 25 successive moves of kings only, on both sides,
// without a capture; three pieces, one of them a king, against a lone king
// after 16 moves each; two kings, a king and a man, or one king against a
// lone king after 5 moves each.
#pragma once

#include <array>
#include <cstdint>

#include "rules/board.h"
#include "rules/move.h"

namespace altai {

enum class DrawRule : uint8_t {
  kNone = 0,
  kRepetition,    // third time the same position, same side to move
  kKingMoves,     // 25 moves each of kings only without a capture
  kThreeAgainstKing,  // 16 moves each
  kFewAgainstKing,    // 5 moves each
};

// Plies of kings only, without a capture, that draw the game: 25 moves each.
inline constexpr int kKingMovePlies = 50;

// The reason as shown with the result (French, like the window's texts).
const char* draw_rule_text(DrawRule rule);

// The material class the endgame counts apply to, from the board alone:
// 16 or 5 (moves each), 0 when neither count applies.
int endgame_count_moves(const Board& board);
// The same from the men and kings of each side (indexed by kBlack, kWhite),
// signed: positive when White is the side against the lone king, negative
// when Black is. Two materials with different results count apart.
int signed_endgame_class(const int men[2], const int kings[2]);

// Follows a game move by move. No allocation: the positions since the last
// man move or capture are kept in a fixed array (a longer reversible stretch
// than it holds ends in the 25-move draw first).
class DrawCounter {
 public:
  // A new game or a new start position.
  void start(const Board& board, int side_to_move);
  // After a move: before is the board it was played on, after the board it
  // left; side the side that played it. Returns the rule that ends the game
  // now (kNone while the game goes on).
  DrawRule played(const Board& before, const Move& move, const Board& after, int side);
  DrawRule rule() const { return rule_; }
  // Plies of kings only without a capture, and plies in the current
  // endgame class.
  int king_plies() const { return king_plies_; }
  int ending_plies() const { return ending_plies_; }
  // The moves each of the current endgame class (16 or 5), 0 when none.
  int ending_moves() const { return ending_class_ < 0 ? -ending_class_ : ending_class_; }

 private:
  static constexpr int kHistory = 64;  // > 50 king plies + the position before them
  std::array<Board, kHistory> boards_{};
  std::array<uint8_t, kHistory> sides_{};
  int count_ = 0;
  int king_plies_ = 0;
  int ending_plies_ = 0;
  int ending_class_ = 0;  // signed: + White is the lone king's opponent, - Black
  DrawRule rule_ = DrawRule::kNone;
};

// Replays count moves from start (start_side to move) and tells the first
// rule that ended the game, with the number of moves played when it did
// (out_moves); kNone when no rule applies.
DrawRule draw_by_rule(const Board& start, int start_side, const Move* moves, int count,
                      int* out_moves = nullptr);

// The board after move by side: origin emptied, captured pieces removed,
// a man reaching the far row crowned.
Board board_after(const Board& board, const Move& move);

}  // namespace altai
