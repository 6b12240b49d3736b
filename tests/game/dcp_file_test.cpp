#include <gtest/gtest.h>

#include "game/dcp_file.h"

namespace altai {
namespace {

constexpr const char* kHeader = "# DCP 1.00\r\n# game: draughts\r\n# format: board\r\n# author: XQ\r\n";
constexpr const char* kComment = "# à remplir à la main, mettre un petit x pour une prise\r\n";

TEST(DcpFile, InitialPositionWhiteToMove) {
  Board board;
  read_position_text(kInitialPositionText, board);
  const std::string black = "  bO  bO  bO  bO  bO\r\nbO  bO  bO  bO  bO  \r\n";
  const std::string empty = "  ..  ..  ..  ..  ..\r\n..  ..  ..  ..  ..  \r\n";
  const std::string white = "  wO  wO  wO  wO  wO\r\nwO  wO  wO  wO  wO  \r\n";
  EXPECT_EQ(dcp_text(board, true), std::string(kHeader) + black + black + empty + white + white +
                                        "W 00-00\r\n" + kComment);
}

TEST(DcpFile, EmptyBoardBlackToMove) {
  Board board{};
  const std::string empty = "  ..  ..  ..  ..  ..\r\n..  ..  ..  ..  ..  \r\n";
  EXPECT_EQ(dcp_text(board, false),
            std::string(kHeader) + empty + empty + empty + empty + empty + "B 00-00\r\n" + kComment);
}

TEST(DcpFile, KingsAndCellSides) {
  // A king on each side of a light-first row and of a dark-first row.
  Board board{};
  board[0] = kWhiteKing;   // square 1: "  wX"
  board[9] = kBlackKing;   // square 10: "bX  " at the end of line 2
  board[45] = kBlackMan;   // square 46: first cell of the last line
  board[44] = kWhiteMan;   // square 45: last cell of line 9
  const std::string text = dcp_text(board, true);
  EXPECT_NE(text.find("\r\n  wX  ..  ..  ..  ..\r\n..  ..  ..  ..  bX  \r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n  ..  ..  ..  ..  wO\r\nbO  ..  ..  ..  ..  \r\nW 00-00"),
            std::string::npos);
}

}  // namespace
}  // namespace altai
