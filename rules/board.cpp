/*
 * Converts between a board and its position text, one character per square in index order.
 */
#include "rules/board.h"

namespace altai {

void read_position_text(std::string_view text, Board& board) {
  board.fill(kEmpty);
  for (size_t i = 0; i < text.size() && i < board.size(); ++i) {
    switch (text[i]) {
      case 'w': board[i] = kWhiteMan; break;
      case 'W': board[i] = kWhiteKing; break;
      case 'z': board[i] = kBlackMan; break;
      case 'Z': board[i] = kBlackKing; break;
      default: break;
    }
  }
}

std::string write_position_text(const Board& board) {
  static constexpr char kChars[5] = {'e', 'w', 'W', 'z', 'Z'};
  std::string text(board.size(), 'e');
  // A code above kBlackKing, such as kTaken, keeps the 'e' already there; the test also keeps the
  // kChars index in range.
  for (size_t i = 0; i < board.size(); ++i)
    if (board[i] <= kBlackKing) text[i] = kChars[board[i]];
  return text;
}

}  // namespace altai
