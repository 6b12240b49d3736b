// Texts the board exchanges with the clipboard: the position as a FEN
// value, and what a pasted text holds (a position, a game, or neither).
#pragma once

#include <string>
#include <string_view>

#include "rules/board.h"

namespace altai {

// The FEN value of a position in the form of the set-up tags: White's list
// first, kings with K, a final full stop: "W:W31,32,K45:B1,2.".
std::string PositionFenText(const Board& board, int side);

enum class PastedKind {
  Nothing,      // neither a position nor a game
  Position,     // a FEN value that reads
  BadPosition,  // a FEN value (or a FEN tag alone) that does not read
  Game,         // a PDN game
};

struct PastedText {
  PastedKind kind = PastedKind::Nothing;
  std::string fen;            // Position, BadPosition: the value as pasted
  std::string position_text;  // Position
  int side = kWhite;          // Position
  int game = -1;              // Game: the game's index in a scan of the text
};

// A FEN value alone, or a FEN tag alone (a SetUp tag beside it or not), is a
// position. Otherwise the first game of the text with a tag or a move that
// reads is the game (text before a game, as in a mail, is passed over).
// Anything else is nothing.
PastedText ReadPastedText(std::string_view text);

}  // namespace altai
