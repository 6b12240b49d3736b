// The opening book "ALTAI.BIB": a tree of moves from the initial position in
// 8-byte little-endian records, in preorder.
//
//   bytes 0-1  move code: 100 x origin number + destination number (1..50);
//              0 ends a list (a position without book replies)
//   byte  2    mark: '+' good for White, '-' good for Black, '=' equal;
//              any other character makes the record unselectable
//   byte  3    spare
//   bytes 4-7  file offset of the next record of the same list, 0 for the last
//
// The list of the initial position starts at offset 0; the replies to a move
// start with the record right after it.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "support/data_files.h"

namespace altai {

inline constexpr const char* kBookFileName = "ALTAI.BIB";
inline constexpr int kBookRecordSize = 8;
inline constexpr int kMaxBookCandidates = 30;

// Move code of a move between two square indices: 32-28 is 3228.
constexpr int book_code(int from, int to) { return 100 * (from + 1) + (to + 1); }

struct BookRecord {
  uint16_t code;  // 0: end of the list
  char mark;
  uint32_t next;  // offset of the next sibling, 0 for the last
};

struct BookCandidate {
  uint16_t code;
  char mark;  // '+', '-' or '='
};

// The open book file and the random generator that picks among equal
// candidates. The file stays open for the life of the game object; every
// lookup starts again from offset 0, so nothing else is kept.
class OpeningBook {
 public:
  OpeningBook() { open(); }
  // Seeds the generator from the wall clock and (re)opens the file by bare
  // name (working folder, then the installed data folder). No file: no book.
  void open(const std::string& name = kBookFileName);
  bool is_open() const { return file_ != nullptr; }
  // The record at offset; a record that cannot be read whole (past the end
  // of the file) reads as code 0.
  BookRecord read(uint32_t offset) const;

  std::mt19937 random;  // tests seed it for a repeatable choice

 private:
  FilePtr file_;
};

}  // namespace altai
