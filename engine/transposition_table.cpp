// Transposition tables: allocation, probe and store, plain and checked.
#include "engine/transposition_table.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "support/large_memory.h"

namespace altai {

namespace {
// Keeps two equal hash tables in one block, one for each side to move, and serves the search's
// probes and stores from them. A slot is picked by the low bits of position_key[1], and the rest
// of the key tells whether it holds the wanted position. In plain mode a probe hands out the slot
// itself; in checked mode each slot is two 64-bit words and a probe hands out an unpacked copy. A
// node probes first and passes the result to tt_store_node at its end, when position_key must
// again be that of the node.
constexpr size_t table_bytes(int bits) { return 2 * (size_t{1} << bits) * sizeof(TtEntry); }
}  // namespace

TtTables::TtTables()
    : entries_(static_cast<TtEntry*>(allocate_large(table_bytes(kTtBits))),
               Free{table_bytes(kTtBits)}) {
  if (!entries_) {
    std::fprintf(stderr, "altai: not enough memory for the transposition tables\n");
    std::exit(1);
  }
  tables_[0] = entries_.get();
  tables_[1] = tables_[0] + kTtEntries;
}

void TtTables::Free::operator()(TtEntry* p) const { free_large(p, bytes); }

void TtTables::clear() { std::memset(tables_[0], 0, bytes()); }

// Afterwards entries_ is empty, so this object frees nothing; the owner must outlive it and must
// not resize meanwhile, or these pointers dangle.
void TtTables::share(TtTables& owner) {
  entries_.reset();
  tables_[0] = owner.tables_[0];
  tables_[1] = owner.tables_[1];
  mask_ = owner.mask_;
  bits_ = owner.bits_;
  checked_ = owner.checked_;
}

// Tries ever smaller sizes, for instance 24, 23, then 22 bits, and returns the one obtained. The
// old block is released only once a new one exists, so if all fail the old tables stay in use and
// their size is returned. Old entries are not carried over.
int TtTables::resize(int bits, int min_bits) {
  bits = std::clamp(bits, kTtMinBits, kTtMaxBits);
  min_bits = std::clamp(min_bits, kTtMinBits, bits);
  for (int b = bits; b >= min_bits; --b) {
    auto* block = static_cast<TtEntry*>(allocate_large(table_bytes(b)));
    if (block == nullptr) continue;
    // Assigning a whole unique_ptr frees the old block with its own byte count, then takes over
    // the new count; reset(block) would keep the old one.
    entries_ = std::unique_ptr<TtEntry[], Free>(block, Free{table_bytes(b)});
    tables_[0] = block;
    tables_[1] = block + (size_t{1} << b);
    bits_ = b;
    mask_ = static_cast<uint32_t>((uint64_t{1} << b) - 1);
    return b;
  }
  return bits_;
}

// Checked word: bits 0-23 value, 24-31 bound, 32-39 origin, 40-47
// destination, 48-63 horizon. Scores stay far inside 24 bits.
static_assert(kInfinity < (1 << 23) && -kSingleMove < (1 << 23));

// Each field is cut to its width before shifting, so a negative value or horizon cannot spill its
// sign into its neighbours: -5 is kept as 0xfffffb.
uint64_t tt_pack(int value, int from, int to, int horizon, int bound) {
  return (uint64_t{static_cast<uint32_t>(value)} & 0xffffff) |
         uint64_t{static_cast<uint8_t>(bound)} << 24 | uint64_t{static_cast<uint8_t>(from)} << 32 |
         uint64_t{static_cast<uint8_t>(to)} << 40 |
         uint64_t{static_cast<uint16_t>(static_cast<int16_t>(horizon))} << 48;
}

void tt_unpack(uint64_t key, uint64_t data, TtEntry& out) {
  out.key_low = static_cast<uint16_t>(key);
  out.key_high = static_cast<uint32_t>(key >> 16);
  const int v = static_cast<int>(data & 0xffffff);
  // Restores the sign of the 24-bit value: 0xfffffb is 16777211, less 16777216 gives -5.
  out.value = v >= (1 << 23) ? v - (1 << 24) : v;
  out.bound = static_cast<uint8_t>(data >> 24);
  out.from = static_cast<uint8_t>(data >> 32);
  out.to = static_cast<uint8_t>(data >> 40);
  out.horizon = static_cast<int16_t>(static_cast<uint16_t>(data >> 48));
  out.reserved = 0;
}

namespace {

// The two words of a checked slot, each read and written whole. The block
// is page-aligned and entries are 16 bytes, so both words are aligned.
struct CheckedSlot {
  uint64_t* words;
  uint64_t check() const { return std::atomic_ref<uint64_t>(words[0]).load(std::memory_order_relaxed); }
  uint64_t data() const { return std::atomic_ref<uint64_t>(words[1]).load(std::memory_order_relaxed); }
  void write(uint64_t key, uint64_t data) {
    // The two words are stored separately, so a reader may meet halves of two different writes;
    // check ^ data then almost surely differs from its key and the probe misses.
    std::atomic_ref<uint64_t>(words[0]).store(key ^ data, std::memory_order_relaxed);
    std::atomic_ref<uint64_t>(words[1]).store(data, std::memory_order_relaxed);
  }
};
static_assert(std::atomic_ref<uint64_t>::required_alignment <= 8);

CheckedSlot checked_slot(TtTables& tables, int side, uint32_t key_high) {
  return {reinterpret_cast<uint64_t*>(&tables[side][key_high & tables.mask()])};
}

inline uint64_t key48(const uint32_t position_key[2]) {
  // Relies on position_key[0] fitting in 16 bits; more would run into the high part.
  return uint64_t{position_key[1]} << 16 | position_key[0];
}

inline void write_result(TtEntry& e, int value, int from, int to, int horizon, int bound) {
  e.value = value;
  e.bound = static_cast<uint8_t>(bound);
  e.from = static_cast<uint8_t>(from);
  e.to = static_cast<uint8_t>(to);
  e.horizon = static_cast<int16_t>(horizon);
}

}  // namespace

void Engine::tt_clear() {
  stop_helpers();  // no helper writes while the tables are zeroed
  tt_tables.clear();
  tt_hits = 0;
}

TtEntry* Engine::tt_probe(int side, int at_ply) {
  if (tt_tables.checked()) {
    const CheckedSlot slot = checked_slot(tt_tables, side, position_key[1]);
    const uint64_t key = key48(position_key);
    const uint64_t data = slot.data();
    if ((slot.check() ^ data) != key) return nullptr;
    ++tt_hits;
    // One copy for each ply, because the node still uses its entry while deeper nodes probe.
    TtEntry& copy = tt_copies[static_cast<size_t>(at_ply)];
    tt_unpack(key, data, copy);
    return &copy;
  }
  TtEntry* e = &tt_tables[side][position_key[1] & tt_tables.mask()];
  if (e->key_low != position_key[0] || e->key_high != position_key[1]) return nullptr;
  ++tt_hits;
  return e;
}

namespace {

// The store into a checked slot: the same position is replaced only by a
// greater horizon, or an equal one when equal_replaces.
void store_checked(TtTables& tables, const uint32_t position_key[2], int value, int from, int to,
                   int horizon, int bound, int side, bool equal_replaces) {
  CheckedSlot slot = checked_slot(tables, side, position_key[1]);
  const uint64_t key = key48(position_key);
  const uint64_t data = slot.data();
  if ((slot.check() ^ data) == key) {
    const int stored = static_cast<int16_t>(static_cast<uint16_t>(data >> 48));
    const int16_t wanted = static_cast<int16_t>(horizon);
    // With 40 stored and 40 wanted, the slot is rewritten if equal_replaces, else kept. Another
    // position's entry is overwritten whatever its horizon.
    if (equal_replaces ? stored > wanted : stored >= wanted) return;
  }
  slot.write(key, tt_pack(value, from, to, horizon, bound));
}

}  // namespace

void Engine::tt_store(int value, int from, int to, int horizon, int bound, int side) {
  if (tt_tables.checked()) {
    store_checked(tt_tables, position_key, value, from, to, horizon, bound, side, false);
    return;
  }
  TtEntry& e = tt_tables[side][position_key[1] & tt_tables.mask()];
  if (e.key_low == position_key[0] && e.key_high == position_key[1]) {
    if (e.horizon < horizon) write_result(e, value, from, to, horizon, bound);
    return;
  }
  e.key_low = static_cast<uint16_t>(position_key[0]);
  e.key_high = position_key[1];
  write_result(e, value, from, to, horizon, bound);
}

void Engine::tt_store_node(TtEntry* found, int value, const Move& move, int horizon, int bound,
                          int side) {
  if (tt_tables.checked()) {
    // found is a copy: the slot itself says whether it still holds the position.
    store_checked(tt_tables, position_key, value, move.from, move.to, horizon, bound, side,
                  found != nullptr);
    return;
  }
  // In plain mode found points into the live table, and the children's stores may have given the
  // slot to another position, so the key is compared again.
  if (found != nullptr && found->key_low == position_key[0] &&
      found->key_high == position_key[1]) {
    if (found->horizon <= horizon) write_result(*found, value, move.from, move.to, horizon, bound);
    return;
  }
  tt_store(value, move.from, move.to, horizon, bound, side);
}

}  // namespace altai
