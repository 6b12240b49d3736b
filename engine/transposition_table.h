// The transposition tables: one per side to move, 2^21 entries each for the
// standard profile (the fort profile chooses its size), indexed by the low
// bits of the high half of position_key. A new position always takes its
// slot; the same position is overwritten only by a result that reaches
// further (a greater horizon).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace altai {

// Bound of a stored value.
inline constexpr uint8_t kBoundExact = 0;
inline constexpr uint8_t kBoundUpper = 1;  // the true score is at most value
inline constexpr uint8_t kBoundLower = 2;  // the true score is at least value

// One entry, 16 bytes: four to a cache line, none across two (the tables
// start on a page). The low half of a key has 16 bits. Packed, so that the
// fields keep their order; x86 reads the unaligned ones at no cost. All zero
// is the entry of the empty board, which is never searched, so a zero-filled
// table holds no position.
struct [[gnu::packed]] TtEntry {
  uint16_t key_low;   // 0: low half of position_key
  uint32_t key_high;  // 2: high half of position_key
  int32_t value;      // 6: score for the side to move
  uint8_t bound;      // 10: kBoundExact, kBoundUpper or kBoundLower
  uint8_t from;       // 11: origin square index of the best or refuting move
  uint8_t to;         // 12: its destination square index
  int16_t horizon;    // 13: game_plies + ply + depth of the storing node
  uint8_t reserved;   // 15: always 0
};
static_assert(sizeof(TtEntry) == 16);

// 2^21 slots a side (32 MiB each), the standard profile's size. A build may
// ask for fewer: the fuzz targets do, so that clearing the tables before
// each search costs little.
#ifndef ALTAI_TT_BITS
#define ALTAI_TT_BITS 21
#endif
inline constexpr int kTtBits = ALTAI_TT_BITS;
inline constexpr size_t kTtEntries = size_t{1} << kTtBits;  // per side
inline constexpr uint32_t kTtSlotMask = (uint32_t{1} << kTtBits) - 1;
// Bounds of a size chosen at run time (fort's); the key's high half has 32 bits.
inline constexpr int kTtMinBits = 10;
inline constexpr int kTtMaxBits = 30;
static_assert(kTtBits >= kTtMinBits && kTtBits <= kTtMaxBits);

// Owns the two tables (index 0 Black to move, 1 White to move) in one
// zero-filled block, 2^kTtBits slots a side until resize. Constructing it
// when memory is short ends the program with exit code 1: the engine cannot
// play without its tables.
//
// A table that several threads search at once is "checked": each slot then
// holds two 64-bit words, the 48-bit key exclusive-or the packed result,
// and the packed result, each read and written whole. A slot whose words
// come from two different stores does not give back the key, so a torn
// entry reads as a miss. The engine reads and writes a checked slot through
// a copy (Engine::tt_copies); the TtEntry layout above is the plain one.
class TtTables {
 public:
  TtTables();
  TtEntry* operator[](int side) { return tables_[side != 0]; }
  const TtEntry* operator[](int side) const { return tables_[side != 0]; }
  // The slot index of a key's high half.
  uint32_t mask() const { return mask_; }
  int bits() const { return bits_; }
  size_t bytes() const { return 2 * (size_t{mask_} + 1) * sizeof(TtEntry); }
  // A new zero-filled block of 2^bits slots a side (kTtMinBits..kTtMaxBits)
  // for the owner; when memory is short, the largest smaller one down to
  // min_bits, else the block stays as it was. Returns the bits in force.
  // Tables that shared the old block must share again.
  int resize(int bits, int min_bits);
  // Zeroes both tables (of the owner, for a table that shares).
  void clear();
  // From now on the tables of owner: this block is given back. For the
  // helpers of a parallel search, whose owner outlives them.
  void share(TtTables& owner);
  bool checked() const { return checked_; }
  // Switches the slot encoding; the caller clears the tables.
  void set_checked(bool on) { checked_ = on; }

 private:
  struct Free {
    size_t bytes = 0;
    void operator()(TtEntry* p) const;
  };
  // Pages never touched stay unmapped zeros.
  std::unique_ptr<TtEntry[], Free> entries_;
  TtEntry* tables_[2];  // in the block: Black's table, then White's
  uint32_t mask_ = kTtSlotMask;
  int bits_ = kTtBits;
  bool checked_ = false;
};

// The checked encoding of one result (value, bound, move ends, horizon) as
// one 64-bit word, and back; the key is 48 bits, as board_key gives it.
uint64_t tt_pack(int value, int from, int to, int horizon, int bound);
void tt_unpack(uint64_t key, uint64_t data, TtEntry& out);

}  // namespace altai
