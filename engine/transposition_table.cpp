// Transposition tables: allocation, probe and store.
#include "engine/transposition_table.h"

#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "support/large_memory.h"

namespace altai {

namespace {
constexpr size_t kTtBytes = 2 * kTtEntries * sizeof(TtEntry);
}  // namespace

TtTables::TtTables() : entries_(static_cast<TtEntry*>(allocate_large(kTtBytes))) {
  if (!entries_) {
    std::fprintf(stderr, "altai: not enough memory for the transposition tables\n");
    std::exit(1);
  }
}

void TtTables::Free::operator()(TtEntry* p) const { free_large(p, kTtBytes); }

void TtTables::clear() { std::memset(entries_.get(), 0, kTtBytes); }

void Engine::tt_clear() {
  tt_tables.clear();
  tt_hits = 0;
}

TtEntry* Engine::tt_probe(int side) {
  TtEntry* e = &tt_tables[side][position_key[1] & kTtSlotMask];
  if (e->key_low != position_key[0] || e->key_high != position_key[1]) return nullptr;
  ++tt_hits;
  return e;
}

namespace {
inline void write_result(TtEntry& e, int value, int from, int to, int horizon, int bound) {
  e.value = value;
  e.bound = static_cast<uint8_t>(bound);
  e.from = static_cast<uint8_t>(from);
  e.to = static_cast<uint8_t>(to);
  e.horizon = static_cast<int16_t>(horizon);
}
}  // namespace

void Engine::tt_store(int value, int from, int to, int horizon, int bound, int side) {
  TtEntry& e = tt_tables[side][position_key[1] & kTtSlotMask];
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
  if (found != nullptr && found->key_low == position_key[0] &&
      found->key_high == position_key[1]) {
    if (found->horizon <= horizon) write_result(*found, value, move.from, move.to, horizon, bound);
    return;
  }
  tt_store(value, move.from, move.to, horizon, bound, side);
}

}  // namespace altai
