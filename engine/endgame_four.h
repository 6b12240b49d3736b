// Four-piece endgame databases, read by the "fort" profile: every material of
// three pieces against one and of two against two, men and kings. One signed
// byte per position and side to move, with the values of the three-piece
// tables (0 draw, +v the first side wins and -v it loses at distance v,
// kEndgameUnknown for no such position), each table in a file of its own.
//
// Table frame: the first side plays White's role (men moving toward squares
// 1-5). The first side holds three pieces against one; with two against two
// it holds more kings, and with the same material it is White. Positions
// where Black holds the first side are looked up on the board turned half a
// turn (square s read as 49 - s).
//
// Entry index: the squares of each group of like pieces (first side's kings,
// its men, second side's kings, its men) ranked as a combination of its
// squares (kings on 50 squares, men on the 45 a man of that side may stand
// on), the four ranks combined in that order, then times 2 plus s, s being 1
// when the first side is to move. Entries whose pieces share a square have
// no position.
//
// File: a 32-byte header, then the entries. Header, little-endian: the magic
// "ALTAI4EG", version (32 bits), the table's material (first side's kings,
// men, second side's kings, men, a byte each), the number of entries (64
// bits), the FNV-1a checksum of the entries (32 bits), 4 bytes of zero.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace altai {

inline constexpr int kFourTableCount = 14;
inline constexpr uint32_t kFourFileVersion = 1;
inline constexpr size_t kFourHeaderSize = 32;

struct FourMaterial {
  const char* name;  // first side's pieces, "_", second side's; "d" a king, "p" a man
  uint8_t first_kings, first_men, second_kings, second_men;
};

// In the order they are solved: a promotion leads only to a table before.
inline constexpr FourMaterial kFourTables[kFourTableCount] = {
    {"ddd_d", 3, 0, 1, 0}, {"dd_dd", 2, 0, 2, 0}, {"ddd_p", 3, 0, 0, 1}, {"ddp_d", 2, 1, 1, 0},
    {"dd_dp", 2, 0, 1, 1}, {"ddp_p", 2, 1, 0, 1}, {"dpp_d", 1, 2, 1, 0}, {"dd_pp", 2, 0, 0, 2},
    {"dp_dp", 1, 1, 1, 1}, {"dpp_p", 1, 2, 0, 1}, {"ppp_d", 0, 3, 1, 0}, {"dp_pp", 1, 1, 0, 2},
    {"ppp_p", 0, 3, 0, 1}, {"pp_pp", 0, 2, 0, 2},
};

// Entries of a table (positions times the two sides to move).
size_t four_table_size(int table);
// "ddp_d.egdb".
std::string four_file_name(int table);
// The fourteen file names, in table order.
std::vector<std::string> four_piece_data_files();
// The table of a name as "ddp_d" or "ddp_d.egdb", or -1.
int four_table_by_name(const std::string& name);
// The table of a material in the table frame, or -1.
int four_table_of(int first_kings, int first_men, int second_kings, int second_men);

// Where a position is looked up.
struct FourSlot {
  int table = -1;
  size_t index = 0;
  bool mirrored = false;  // Black holds the first side
};

// The slot of the position given by its piece sets (indexed by piece code,
// bit i for square index i) with side to move; false unless both sides have
// a piece and four are on the board.
bool four_piece_slot(const std::array<uint64_t, 5>& sets, int side, FourSlot& slot);

// The squares of a table entry in the table frame, first side's kings, its
// men, second side's kings, its men (each group in increasing order), and
// whether the first side is to move. False when index is out of the table.
bool four_piece_squares(int table, size_t index, uint8_t squares[4], bool& first_to_move);

// The file of a table: header and entries (four_table_size(table) bytes).
std::string encode_four_table(int table, const int8_t* entries);
// Reads a table file from f: false with the reason when its header is not
// this table's (magic, version, material, size), it is shorter or longer,
// or its checksum does not match; out is then left empty.
bool read_four_table(std::FILE* f, int table, std::vector<int8_t>& out, std::string& error);

// The fourteen tables as read from their files.
class FourPieceDatabases {
 public:
  // Reads each file by bare name from the data folders. A missing file
  // leaves its table out; a refused file too, its reason kept in refused().
  // Returns the number of tables read.
  int load();
  // Takes the entries of a table as they are (the generator's own).
  void set_table(int table, std::vector<int8_t> entries);
  bool has(int table) const { return !tables_[static_cast<size_t>(table)].empty(); }
  int loaded() const;
  const std::vector<std::string>& refused() const { return refused_; }

  // The score for side to move (ply from the root, root 1, as
  // endgame_probe) of a position of four pieces given by its piece sets;
  // false when its table is not loaded.
  bool probe(const std::array<uint64_t, 5>& sets, int side, int ply, int& score) const;
  int entry(int table, size_t index) const { return tables_[static_cast<size_t>(table)][index]; }

 private:
  std::array<std::vector<int8_t>, kFourTableCount> tables_;
  std::vector<std::string> refused_;
};

// The process's tables, read at the first call and shared, read-only, by
// every game object of the fort profile.
const FourPieceDatabases& shared_four_piece_databases();

}  // namespace altai
