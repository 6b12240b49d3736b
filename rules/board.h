// Board geometry of international draughts: squares, directions, piece codes.
//
// A square is a byte index 0..49 equal to its standard number minus 1, rows of
// five from the top (Black's side). Numbers 1..50 appear only at the edges
// (texts, files, protocols): use square_number / square_index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace altai {

inline constexpr int kSquares = 50;

// Piece codes, one byte a square.
enum : uint8_t {
  kEmpty = 0,
  kWhiteMan = 1,
  kWhiteKing = 2,
  kBlackMan = 3,
  kBlackKing = 4,
  kTaken = 9,  // marker used only inside the capture generators
};

// Side flags: 1 White, 0 Black. White moves first.
inline constexpr int kWhite = 1;
inline constexpr int kBlack = 0;

// Capture accounting value per code: empty 0, man 1, king 3.
inline constexpr uint8_t kPieceValue[5] = {0, 1, 3, 1, 3};

// Directions; the opposite of d is 3 - d.
enum : int { kUpRight = 0, kUpLeft = 1, kDownRight = 2, kDownLeft = 3 };
inline constexpr int kNoDirection = 99;

constexpr int square_row(int s) { return s / 5; }
constexpr int square_column(int s) {
  return (s / 5) % 2 == 0 ? 2 * (s % 5) + 1 : 2 * (s % 5);
}
// Index of the dark square at (row, column), or -1 off the board / on a light square.
constexpr int square_at(int row, int column) {
  if (row < 0 || row > 9 || column < 0 || column > 9 || (row + column) % 2 == 0) return -1;
  return row * 5 + column / 2;
}
constexpr int square_number(int index) { return index + 1; }
constexpr int square_index(int number) { return number - 1; }

using NeighbourTable = std::array<std::array<uint8_t, kSquares>, 4>;

constexpr NeighbourTable make_neighbour_table() {
  constexpr int dr[4] = {-1, -1, +1, +1};
  constexpr int dc[4] = {+1, -1, +1, -1};
  NeighbourTable t{};
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < kSquares; ++s) {
      int n = square_at(square_row(s) + dr[d], square_column(s) + dc[d]);
      t[d][s] = static_cast<uint8_t>(n < 0 ? s : n);
    }
  return t;
}

// neighbour[d][s]: the adjacent square in direction d, or s itself off the board.
inline constexpr NeighbourTable neighbour = make_neighbour_table();

static_assert(neighbour[0][5] == 0 && neighbour[1][5] == 5 && neighbour[2][0] == 6 &&
              neighbour[3][0] == 5 && neighbour[0][14] == 14);
static_assert(square_column(45) == 0 && square_column(4) == 9);

constexpr bool is_white(uint8_t code) { return code == kWhiteMan || code == kWhiteKing; }
constexpr bool is_black(uint8_t code) { return code == kBlackMan || code == kBlackKing; }
constexpr bool is_man(uint8_t code) { return code == kWhiteMan || code == kBlackMan; }
constexpr bool is_king(uint8_t code) { return code == kWhiteKing || code == kBlackKing; }
constexpr int colour_of(uint8_t code) { return is_white(code) ? kWhite : kBlack; }

using Board = std::array<uint8_t, kSquares>;

// Position text: 50 characters in index order, e empty, w/W white man/king,
// z/Z black man/king.
inline constexpr std::string_view kInitialPositionText =
    "zzzzzzzzzzzzzzzzzzzzeeeeeeeeeewwwwwwwwwwwwwwwwwwww";

// Reads a position text: clears the board, then takes the first 50 characters;
// any other character leaves its square empty and still advances one square.
void read_position_text(std::string_view text, Board& board);
std::string write_position_text(const Board& board);

}  // namespace altai
