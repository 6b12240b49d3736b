// Endgame database generator: solves the nine two- and three-piece tables,
// in the layout EndgameTables reads, and the fourteen four-piece tables of
// engine/endgame_four.h, by retrograde analysis with the game's own move
// generator.
//
// Entry values, from the table's first side (White's role):
//   -128  no such position: a square used twice, or a man on the row where it
//         would have been crowned;
//      0  draw (neither side can force the end of the game);
//     +v  the first side wins, -v it loses; v - 1 is the number of plies to
//         the end of the game with best play (the winner hurrying, the loser
//         holding out), capped at 127. A side to move without a move is at
//         distance 1, a move taking the last piece at distance 2.
// With this scale the score endgame_probe gives a position equals the score
// the search gives the same end of game (no legal move at ply p: p - 20000).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/endgame_databases.h"
#include "engine/endgame_four.h"

namespace altai {

class BoardState;

inline constexpr int kEndgameMaxDistance = 127;

// The generator's tables: the nine of EndgameTableId, then the four-piece
// tables, in the order they are solved.
inline constexpr int kGeneratorTableCount = kEndgameTableCount + kFourTableCount;
constexpr int four_table_id(int four_table) { return kEndgameTableCount + four_table; }
// "dd_p.fin", "ddp_d.egdb".
std::string generator_file_name(int table);
size_t generator_table_size(int table);

// Where a position is looked up: the table, the entry index and whether
// Black holds the table's first side (the board is then turned half a turn).
struct EndgameSlot {
  int table = -1;
  size_t index = 0;
  bool mirrored = false;
};

// The slot of the position on game's board (its piece sets) with side to
// move, computed as endgame_probe computes it: two like pieces in scan order,
// so that on a turned board the first of them may be the higher square. With
// canonical set, two like pieces are given lower square first instead.
// False when the material has no table (more than three pieces, or a side
// without a piece).
bool endgame_slot(const BoardState& game, int side, EndgameSlot& slot, bool canonical = false);
// The same over every generator table: up to four pieces, canonical for
// three, a four-piece table as four_table_id.
bool generator_slot(const BoardState& game, int side, EndgameSlot& slot);

// The pieces of a table entry, in White's role for the first side: the codes
// and squares of up to four pieces (the first side's, then the second
// side's), and the side to move. False when the index is out of the table.
struct EndgamePosition {
  int count = 0;
  uint8_t codes[4]{};
  uint8_t squares[4]{};
  int side = 0;  // kWhite when the first side is to move
};
bool endgame_position(int table, size_t index, EndgamePosition& position);
// Whether an entry stands for a real position (distinct squares, no man on
// the row it is crowned on).
bool endgame_entry_possible(const EndgamePosition& position);

// The four-piece tables whose values the table's positions reach by
// promotions (itself excluded), in solving order.
std::vector<int> four_table_dependencies(int four_table);

struct EndgameTableStats {
  size_t wins = 0;    // entries won by the first side
  size_t losses = 0;  // entries lost by the first side
  size_t draws = 0;
  size_t impossible = 0;
  int longest = 0;       // greatest distance found, before the cap
  size_t positions = 0;  // positions solved (one order of two like pieces)
  size_t moves = 0;      // moves generated to solve them
  double seconds = 0;
};

class EndgameGenerator {
 public:
  // threads: how many threads solve each table (1 or more); the values do
  // not depend on it.
  explicit EndgameGenerator(int threads = 1);
  ~EndgameGenerator();
  EndgameGenerator(const EndgameGenerator&) = delete;
  EndgameGenerator& operator=(const EndgameGenerator&) = delete;

  // Solves the nine tables in file order: every capture, promotion or move
  // from a table leads only into the tables before it or into itself.
  void generate();
  // Solves the four-piece tables given (all when empty) and those they
  // depend on, the nine first when they are not solved yet.
  void generate_four(const std::vector<int>& four_tables = {});
  // Solves one table; the tables it leads into must be solved already.
  void generate_table(int table);
  bool solved(int table) const { return solved_[static_cast<size_t>(table)]; }

  int8_t entry(int table, size_t index) const { return table_data(table)[index]; }
  const int8_t* table_data(int table) const;
  const EndgameTableStats& stats(int table) const { return stats_[static_cast<size_t>(table)]; }

  // Writes the nine files into folder, each replaced whole or left as it
  // was. False with the reason in error at the first that fails.
  bool write_files(const std::string& folder, std::string& error) const;
  // Writes the files of the four-piece tables solved, likewise.
  bool write_four_files(const std::string& folder, std::string& error) const;

 private:
  int threads_;
  std::vector<std::unique_ptr<BoardState>> boards_;  // scratch board per thread
  std::unique_ptr<int8_t[]> data_;                    // the nine tables
  std::array<std::vector<int8_t>, kFourTableCount> four_;
  std::array<bool, kGeneratorTableCount> solved_{};
  std::array<EndgameTableStats, kGeneratorTableCount> stats_{};
};

}  // namespace altai
