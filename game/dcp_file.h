// The DCP file: a hand-editable description of a test position, the board
// in ten lines of codes, the side to move and a move to fill in by hand.
#pragma once

#include <string>

#include "rules/board.h"

namespace altai {

// The whole file's text, lines ended by CR LF. Squares 1 to 5, 11 to 15 ...
// (the rows whose first cell is light) put two spaces before each code, the
// other rows two spaces after it; codes ".." empty, "wO"/"wX" white man/king,
// "bO"/"bX" black man/king.
std::string dcp_text(const Board& board, bool white_to_move);

}  // namespace altai
