/*
 * Checks the neighbour table of the 50-square board and the reading and writing of position texts.
 * The table is compared with row and column arithmetic and then walked along the long diagonal; a
 * square that is its own neighbour marks the edge. Position texts are read into a Board, which a
 * game object counts by side and by piece code.
 */
#include <gtest/gtest.h>

#include "game/altai.h"

namespace altai {
namespace {

TEST(Board, EdgeSquaresLoopBackOffTheBoard) {
  for (int s = 0; s < kSquares; ++s)
    for (int d = 0; d < 4; ++d) {
      const int n = neighbour[d][s];
      const bool leaves = square_at(square_row(s) + (d < 2 ? -1 : 1),
                                    square_column(s) + (d % 2 == 0 ? 1 : -1)) < 0;
      EXPECT_EQ(n == s, leaves) << "square " << s + 1 << " direction " << d;
    }
  // Corners 5 and 46 have a single way onto the board.
  for (int corner : {4, 45}) {
    int loops = 0;
    for (int d = 0; d < 4; ++d) loops += neighbour[d][corner] == corner;
    EXPECT_EQ(loops, 3) << "corner " << corner + 1;
  }
}

TEST(Board, LongDiagonalFrom46) {
  std::vector<int> seen;
  for (int s = 45;;) {
    const int n = neighbour[kUpRight][s];
    if (n == s) break;
    s = n;
    seen.push_back(s + 1);
  }
  EXPECT_EQ(seen, (std::vector<int>{41, 37, 32, 28, 23, 19, 14, 10, 5}));
}

TEST(Board, InitialPositionCounts) {
  HeadlessAltai game;
  Board b;
  read_position_text(kInitialPositionText, b);
  game.set_board(b);
  EXPECT_EQ(game.white_count, 20);
  EXPECT_EQ(game.black_count, 20);
  // Ten empty squares, twenty men a side and no kings: together the 50 squares.
  EXPECT_EQ(game.code_counts, (std::array<int32_t, 5>{10, 20, 0, 20, 0}));
  EXPECT_EQ(write_position_text(b), kInitialPositionText);
}

TEST(Board, PositionTextUnknownCharacterLeavesSquareEmpty) {
  Board b;
  // The unknown X still uses up its square, so the w after it lands on index 3, not 2.
  read_position_text("zzXw", b);
  EXPECT_EQ(b[0], kBlackMan);
  EXPECT_EQ(b[1], kBlackMan);
  EXPECT_EQ(b[2], kEmpty);
  EXPECT_EQ(b[3], kWhiteMan);
  for (int s = 4; s < kSquares; ++s) EXPECT_EQ(b[s], kEmpty);
}

}  // namespace
}  // namespace altai
