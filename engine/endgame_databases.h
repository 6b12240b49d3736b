// Endgame databases: the outcome of every position with two or three pieces,
// one signed byte per position and side to move, from nine files read whole
// into one buffer.
//
// Each table is written for its first side in White's role (men moving
// toward squares 1-5) against the second side in Black's role. Positions
// where Black holds the first side's pieces are looked up on the board
// turned half a turn (square s read as 49 - s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace altai {

// Tables in file order; in a name "d" is a king and "p" a man, first side
// before the underscore.
enum EndgameTableId : int { kDD, kDP, kPP, kDDD, kDDP, kDPD, kDPP, kPPD, kPPP, kEndgameTableCount };

struct EndgameFile {
  const char* name;
  size_t size;    // bytes: 5000 for two pieces, 250000 for three
  size_t offset;  // place in the buffer
};

inline constexpr EndgameFile kEndgameFiles[kEndgameTableCount] = {
    {"d_d.fin", 5000, 0},         {"d_p.fin", 5000, 5000},       {"p_p.fin", 5000, 10000},
    {"dd_d.fin", 250000, 15000},  {"dd_p.fin", 250000, 265000},  {"dp_d.fin", 250000, 515000},
    {"dp_p.fin", 250000, 765000}, {"pp_d.fin", 250000, 1015000}, {"pp_p.fin", 250000, 1265000},
};
inline constexpr size_t kEndgameBufferSize = 1515000;

// The data files the engine reads: the opening book, then the nine tables.
std::vector<std::string> engine_data_files();
static_assert(kEndgameFiles[kPPP].offset + kEndgameFiles[kPPP].size == kEndgameBufferSize);

// Entry value: no result; otherwise 0 draw, v > 0 the first side wins at
// distance v, v < 0 it loses at distance -v.
inline constexpr int8_t kEndgameUnknown = -128;

// Entry index inside a table. p (and q for three pieces) are the first
// side's squares, the last square the second side's piece; s is 1 when the
// first side is to move. In "dp_*" p is the king and q the man.
constexpr size_t endgame_index(int p, int q, int s) { return size_t(p * 100 + q * 2 + s); }
constexpr size_t endgame_index(int p, int q, int r, int s) {
  return size_t(p * 5000 + q * 100 + r * 2 + s);
}
static_assert(endgame_index(0, 49, 1) == 99);
static_assert(endgame_index(49, 49, 49, 1) < 250000);

// Score for the table's first side of entry v found at distance ply from the
// search root: quicker wins and slower losses score higher.
constexpr int endgame_score(int v, int ply) {
  if (v == 0) return 0;
  if (v > 0) return 20000 - v - (ply - 1);
  return -(20000 + v - (ply - 1));
}
static_assert(endgame_score(5, 3) == 19993 && endgame_score(-5, 3) == -19993);

// Owns the buffer. Built with the game object: fills every entry with
// kEndgameUnknown, then reads the files.
class EndgameTables {
 public:
  EndgameTables();
  // Refills the buffer with kEndgameUnknown and reads each file by bare name
  // (working folder, then the installed data folder). A missing or short
  // file is no error: its missing entries stay unknown. Returns the number
  // of files read whole.
  int load();
  // Every entry unknown, as without the files.
  void clear();
  int8_t entry(int table, size_t index) const {
    return data_[kEndgameFiles[table].offset + index];
  }
  // From now on reads owner's buffer (the helpers of a parallel search,
  // which only read it).
  void share(const EndgameTables& owner) { data_ = owner.data_; }

 private:
  std::shared_ptr<int8_t[]> data_;
};

}  // namespace altai
