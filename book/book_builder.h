// Opening book builder: a tree of the first moves of a collection of games,
// marked from their results and written as an "ALTAI.BIB" file.
//
// Every game played from the initial position with a known result adds its
// first moves to the tree. A move is kept when at least min_games games
// played it; its mark compares the games won by each side among those that
// went through it: '+' more White wins, '-' more Black wins, '=' as many.
// Replies are listed most played first (the first played first among equals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/opening_book.h"

namespace altai {

class ALTAI;

inline constexpr int kDefaultBookPlies = 20;
inline constexpr int kDefaultBookMinGames = 2;

struct BookBuildOptions {
  int plies = kDefaultBookPlies;  // moves of each game taken, both sides counted
  int min_games = kDefaultBookMinGames;
};

// What was made of the games read.
struct BookGamesReport {
  int games = 0;      // games found in the files
  int used = 0;       // games that added moves
  int no_result = 0;  // skipped: result neither a win nor a draw
  int set_up = 0;     // skipped: started from another position
  int refused = 0;    // skipped: another variant, or a move text or FEN the reader refuses
  int cut = 0;        // used up to a move that is not legal
  int empty = 0;      // skipped: not one legal move
};

// A game's result from its Result tag: 2 White won, 1 draw, 0 Black won,
// -1 unknown. "2-0", "1-0"; "1-1", "1/2-1/2"; "0-2", "0-1".
int book_result(const std::string& text);

class BookBuilder {
 public:
  // Adds the opening of one game: its moves as book codes, from the
  // initial position, and its result (2, 1 or 0).
  void add_game(const std::vector<uint16_t>& codes, int result);
  // Adds the games of a PDN file, each replayed on game (used as scratch)
  // from the initial position up to plies moves. False with the reason in
  // error when the file cannot be read; nothing is added then.
  bool add_pdn_file(ALTAI& game, const std::string& path, int plies, BookGamesReport& report,
                    std::string& error);

  // The book file for the tree: the lists in preorder, each move followed by
  // its replies or by an empty list, siblings chained by their offsets.
  std::vector<uint8_t> book_bytes(const BookBuildOptions& options) const;
  // Records (moves) in the book for options.
  size_t book_moves(const BookBuildOptions& options) const;

 private:
  struct Node {
    uint16_t code = 0;
    int games = 0;
    int white_wins = 0;
    int black_wins = 0;
    std::vector<uint32_t> replies;  // indexes into nodes_, in first-played order
  };
  uint32_t child(uint32_t parent, uint16_t code);
  void put_list(std::vector<uint8_t>& out, uint32_t parent, int depth,
                const BookBuildOptions& options) const;
  std::vector<uint32_t> kept_replies(uint32_t parent, int depth,
                                     const BookBuildOptions& options) const;

  std::vector<Node> nodes_ = std::vector<Node>(1);  // node 0: the initial position
};

// All the records of the book's reply list after the moves given by their
// codes, in book order, whatever their marks; empty when the moves are not
// a path of the book. A damaged file cannot make the walk loop.
std::vector<BookRecord> book_replies(const OpeningBook& book, const std::vector<uint16_t>& codes);

}  // namespace altai
