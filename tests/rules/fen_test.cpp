// The position reader and writer of the command line.
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::sq;

TEST(Fen, ReadsPiecesKingsRangesAndSide) {
  struct Case {
    const char* fen;
    int side;
    std::vector<std::pair<int, uint8_t>> pieces;  // square number, code
  };
  // A K covers the whole range behind it but not the next item: K3-4,10 gives kings on 3 and 4 and
  // a man on 10. Empty lists are allowed, and so are blanks before the text and a line end after
  // it.
  const Case cases[] = {
      {"W:W31,32,K45:B1,2",
       kWhite,
       {{31, kWhiteMan}, {32, kWhiteMan}, {45, kWhiteKing}, {1, kBlackMan}, {2, kBlackMan}}},
      {"B:WK50:BK1,K3-4,10",
       kBlack,
       {{50, kWhiteKing}, {1, kBlackKing}, {3, kBlackKing}, {4, kBlackKing}, {10, kBlackMan}}},
      {"W:B1:W50", kWhite, {{50, kWhiteMan}, {1, kBlackMan}}},  // lists in either order
      {"B:W7-9:B", kBlack, {{7, kWhiteMan}, {8, kWhiteMan}, {9, kWhiteMan}}},
      {"W:W:B", kWhite, {}},
      {"  W:W31:B20\n", kWhite, {{31, kWhiteMan}, {20, kBlackMan}}},
  };
  for (const Case& c : cases) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, p, error)) << c.fen << ": " << error;
    Board want{};
    // The wanted board starts empty and is compared whole, so a piece too many fails as surely as
    // a missing one.
    for (auto [n, code] : c.pieces) want[sq(n)] = code;
    EXPECT_EQ(p.board, want) << c.fen;
    EXPECT_EQ(p.side, c.side) << c.fen;
  }
  Position p;
  std::string error;
  ASSERT_TRUE(read_fen("W:W31-50:B1-20", p, error)) << error;
  EXPECT_EQ(p.board, initial_position().board);
  EXPECT_EQ(write_position_text(p.board), kInitialPositionText);
}

TEST(Fen, RejectsBadTextNamingTheProblem) {
  struct Case {
    const char* fen;
    const char* message;  // part of the error text
  };
  // The text can break off at any point, and each place has its own message: a comma at the very
  // end differs from a comma followed by a colon. 031 is refused although its value would fit, and
  // the twenty-digit number must be reported as out of range, not wrap round to a valid square.
  // Duplicates are found across lists and inside ranges too.
  const Case cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"X:W31:B1", "side to move must be W or B"},
      {"W;W31:B1", "expected ':'"},
      {"W:", "expected W or B after ':'"},
      {"W:X31:B1", "piece list must start with W or B"},
      {"W:W31:B1:W32", "white pieces listed twice"},
      {"W:B1:W31:B2", "black pieces listed twice"},
      {"W:W0:B1", "square number out of range 1-50"},
      {"W:W51:B1", "square number out of range 1-50"},
      {"W:W031:B1", "square number out of range 1-50"},
      {"W:W99999999999999999999:B1", "square number out of range 1-50"},
      {"W:Wa:B1", "square number expected"},
      {"W:WK:B1", "square number expected"},
      {"W:W31,:B1", "square number expected"},
      {"W:W31,", "square expected after ','"},
      {"W:W31-:B1", "square number expected"},
      {"W:W31;32:B1", "expected ',' or ':'"},
      {"W:W31 32:B1", "expected ',' or ':'"},
      {"W:W31,31:B1", "square 31 given twice"},
      {"W:W31:B31", "square 31 given twice"},
      {"W:W31-40,35:B1", "square 35 given twice"},
      {"W:W40-31:B1", "range runs backwards"},
      {"W:KW31:B1", "piece list must start with W or B"},
      {"W", "white piece list missing"},
      {"W:W31", "black piece list missing"},
      {"B:B1", "white piece list missing"},
  };
  for (const Case& c : cases) {
    Position p;
    // The position starts with Black to move and a king on 25, so a reader that clears or half
    // fills it before failing is caught. This matters most for errors late in the text, such as
    // the second 31, when some squares have already been read.
    p.side = kBlack;
    p.board[sq(25)] = kWhiteKing;
    const Position untouched = p;
    std::string error;
    EXPECT_FALSE(read_fen(c.fen, p, error)) << '"' << c.fen << '"';
    EXPECT_NE(error.find(c.message), std::string::npos)
        << '"' << c.fen << "\" gave \"" << error << "\", expected it to say \"" << c.message << '"';
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(p.board, untouched.board) << c.fen;
    EXPECT_EQ(p.side, untouched.side) << c.fen;
  }
}

TEST(Fen, ErrorNamesTheColumn) {
  Position p;
  std::string error;
  EXPECT_FALSE(read_fen("W:W31,32,55:B1", p, error));
  // Columns count from 1 and point at the start of the faulty item: in W:W31,32,55:B1 the first
  // digit of 55 is the tenth character.
  EXPECT_EQ(error, "bad FEN at column 10: square number out of range 1-50");
  EXPECT_FALSE(read_fen("X:W31", p, error));
  EXPECT_EQ(error, "bad FEN at column 1: side to move must be W or B");
  EXPECT_FALSE(read_fen("W:W31,31:B1", p, error));
  // The second 31 is blamed, at column 7, not the first one at column 4.
  EXPECT_EQ(error, "bad FEN at column 7: square 31 given twice");
}

TEST(Fen, WriterListsSquaresInOrderAndReadsBack) {
  Position p;
  p.side = kBlack;
  p.board[sq(46)] = kWhiteMan;
  p.board[sq(45)] = kWhiteKing;
  p.board[sq(2)] = kBlackKing;
  p.board[sq(1)] = kBlackMan;
  // The pieces were placed in descending order; the writer goes by square number, marks each king
  // with its own K and puts no full stop at the end.
  EXPECT_EQ(write_fen(p), "B:WK45,46:B1,K2");
  EXPECT_EQ(write_fen(Position{}), "W:W:B");

  // Every position met in random games reads back as itself.
  std::mt19937 rng(42);
  HeadlessAltai game;
  for (int g = 0; g < 20; ++g) {
    game.set_board(initial_position().board);
    // The callback gets the game at each position with the side to move. A failed ASSERT leaves
    // only this callback, so the random game itself goes on. The fixed seed lets a failure be met
    // again.
    test::random_game(game, kWhite, rng, 150, [](ALTAI& at, int side, int) {
      const Position here{at.terrain, side};
      Position back;
      std::string error;
      ASSERT_TRUE(read_fen(write_fen(here), back, error)) << write_fen(here) << ": " << error;
      ASSERT_EQ(back.board, here.board) << write_fen(here);
      ASSERT_EQ(back.side, here.side);
    });
  }
}

TEST(PositionText, RoundTripAndShortText) {
  Board b{};
  b[sq(1)] = kBlackKing;
  b[sq(50)] = kWhiteKing;
  b[sq(25)] = kWhiteMan;
  b[sq(26)] = kBlackMan;
  // The character at index n - 1 stands for square n, so squares 1, 25, 26 and 50 are looked up at
  // 0, 24, 25 and 49.
  const std::string text = write_position_text(b);
  ASSERT_EQ(text.size(), 50u);
  EXPECT_EQ(text[0], 'Z');
  EXPECT_EQ(text[24], 'w');
  EXPECT_EQ(text[25], 'z');
  EXPECT_EQ(text[49], 'W');
  Board back;
  read_position_text(text, back);
  EXPECT_EQ(back, b);
  // A short text leaves the rest empty; only the first 50 characters count.
  read_position_text("w", back);
  // back still holds the four pieces of the previous read, so 49 empty squares show that the
  // reader clears what a short text does not reach.
  EXPECT_EQ(back[0], kWhiteMan);
  EXPECT_EQ(std::count(back.begin(), back.end(), kEmpty), 49);
  // Fifty empty squares come first, so a reader that ran on would meet the four men past the end
  // of the board.
  read_position_text(std::string(50, 'e') + "wwww", back);
  EXPECT_EQ(back, Board{});
}

}  // namespace
}  // namespace altai
