// Positions in the PDN FEN form: side, then the white and the black pieces,
// e.g. "W:W31,32,K45:B1,2"; ranges such as "W:W31-50:B1-20" are accepted.
#pragma once

#include <string>
#include <string_view>

#include "rules/board.h"

namespace altai {

struct Position {
  Board board{};
  int side = kWhite;
};

Position initial_position();

// Parses text strictly; on failure returns false, leaves out unchanged and
// sets error to a message naming what is wrong and where.
bool read_fen(std::string_view text, Position& out, std::string& error);

// Writes "W:W31,32,K45:B1,2" with squares in increasing order.
std::string write_fen(const Position& position);

}  // namespace altai
