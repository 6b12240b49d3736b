/*
 * Builds the text of a board diagram in memory, one line per five squares, and leaves writing it
 * to the caller.
 */
#include "game/dcp_file.h"

namespace altai {

namespace {

const char* dcp_code(uint8_t code) {
  switch (code) {
    case kWhiteMan: return "wO";
    case kWhiteKing: return "wX";
    case kBlackMan: return "bO";
    case kBlackKing: return "bX";
    default: return "..";
  }
}

}  // namespace

std::string dcp_text(const Board& board, bool white_to_move) {
  std::string out = "# DCP 1.00\r\n# game: draughts\r\n# format: board\r\n# author: XQ\r\n";
  std::string line;
  for (int s = 0; s < kSquares; ++s) {
    // s / 5 is the row from 0: squares 0 to 4 give row 0, spaces first; 5 to 9 give row 1, spaces
    // after.
    const bool light_first = (s / 5) % 2 == 0;
    if (light_first) line += "  ";
    line += dcp_code(board[static_cast<size_t>(s)]);
    if (!light_first) line += "  ";
    if (s % 5 == 4) {
      out += line;
      out += "\r\n";
      line.clear();
    }
  }
  out += white_to_move ? 'W' : 'B';
  out += " 00-00\r\n";
  out += "# à remplir à la main, mettre un petit x pour une prise\r\n";
  return out;
}

}  // namespace altai
