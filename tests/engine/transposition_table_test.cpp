/*
 * Checks the position key and the transposition table through a real headless game object. The key
 * tests compare the key kept during moves with one computed from the board. Most table tests write
 * a key straight into the game, so they can choose which positions share a slot, then store and
 * probe. The hit counter and the table contents carry over between steps, so the order of calls
 * inside a test matters. The last tests lower the address space limit in a child process to see
 * what a failed allocation does.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/altai.h"
#include "rules/fen.h"

namespace altai {
namespace {

struct Key {
  uint32_t low, high;
};

// Sets the key without touching the board, so the two no longer agree. Call it after anything that
// computes the key, such as set_board, which would overwrite it.
void set_key(ALTAI& g, Key k) {
  g.position_key[0] = k.low;
  g.position_key[1] = k.high;
}

// Squares not listed stay zero, which is empty. Numbers are board numbers starting at 1: number 1
// is index 0, hence key_table[0] in the test below.
Board board_with(std::initializer_list<std::pair<int, uint8_t>> pieces) {
  Board b{};
  for (auto [number, code] : pieces) b[square_index(number)] = code;
  return b;
}

TEST(PositionKey, EmptyBoardIsZeroAndAPieceAddsItsWords) {
  auto g = std::make_unique<HeadlessAltai>();
  g->set_board(Board{});
  EXPECT_EQ(g->position_key[0], 0u);
  EXPECT_EQ(g->position_key[1], 0u);

  g->set_board(board_with({{1, kWhiteMan}}));
  EXPECT_EQ(g->position_key[0], key_table[0][kWhiteMan].low);
  EXPECT_EQ(g->position_key[1], key_table[0][kWhiteMan].high);
  EXPECT_NE(g->position_key[1], 0u);

  // Going back to an empty board must give zero again, so set_board starts the key afresh instead
  // of adding to the previous one.
  g->set_board(Board{});
  EXPECT_EQ(g->position_key[0], 0u);
  EXPECT_EQ(g->position_key[1], 0u);
}

TEST(PositionKey, LowWordsStaySixteenBitsAndWordsDiffer) {
  for (int s = 0; s < kSquares; ++s)
    for (int c = 1; c <= 4; ++c) {
      EXPECT_LE(key_table[s][c].low, 0xffffu);
      // Compares the same piece code on two different squares, each pair once since t stays below
      // s. Different codes are not compared with each other.
      for (int t = 0; t < s; ++t) EXPECT_NE(key_table[s][c].high, key_table[t][c].high);
    }
}

// Make/unmake keep the key equal to the key computed from scratch, including
// through a promotion and a capture.
TEST(PositionKey, IncrementalKeyFollowsMakeAndUnmake) {
  const char* fens[] = {
      "W:W31-50:B1-20",
      "W:W6,33:B40",            // 6-1 promotes
      "W:W28,K46:B23,K12",      // 28x19 captures
      "B:W27,33,K44:B12,K22",
  };
  auto g = std::make_unique<HeadlessAltai>();
  for (const char* fen : fens) {
    Position pos;
    std::string error;
    ASSERT_TRUE(read_fen(fen, pos, error)) << error;
    g->set_board(pos.board);
    const uint32_t k0 = g->position_key[0], k1 = g->position_key[1];
    // The ply picks the move list that generate_moves fills, so it must be set first; the loop
    // then reads list 1.
    g->ply = 1;
    const int n = g->generate_moves(pos.side);
    ASSERT_GT(n, 0) << fen;
    for (int i = 0; i < n; ++i) {
      const Move m = g->move_list(1)[i];
      g->make_move(m, pos.side, 1);
      // Save the incremental words before compute_key overwrites them with the value computed from
      // the board.
      const uint32_t i0 = g->position_key[0], i1 = g->position_key[1];
      g->compute_key();
      EXPECT_EQ(i0, g->position_key[0]) << fen << " " << move_text(m);
      EXPECT_EQ(i1, g->position_key[1]) << fen << " " << move_text(m);
      g->unmake_move(m, 1, pos.side);
      // Unmake must bring back the starting key exactly, otherwise the error would carry into the
      // next move of the loop.
      EXPECT_EQ(g->position_key[0], k0);
      EXPECT_EQ(g->position_key[1], k1);
    }
  }
}

// Google Test builds a new fixture for each test, so every test starts with empty tables and a hit
// count of zero.
class TranspositionTable : public testing::Test {
 protected:
  std::unique_ptr<HeadlessAltai> g = std::make_unique<HeadlessAltai>();
};

TEST_F(TranspositionTable, FreshTablesHoldNothing) {
  for (Key k : {Key{1, 0}, Key{0, 1}, Key{0xffff, 0xffffffff}, Key{1234, 99}}) {
    set_key(*g, k);
    EXPECT_EQ(g->tt_probe(kWhite), nullptr);
    EXPECT_EQ(g->tt_probe(kBlack), nullptr);
  }
  EXPECT_EQ(g->tt_hits, 0u);
}

TEST_F(TranspositionTable, StoreThenProbeReturnsTheFieldsAndCountsHits) {
  set_key(*g, {0x1234, 0xabcdef01});
  g->tt_store(-1234, 31, 26, 17, kBoundLower, kWhite);
  const TtEntry* e = g->tt_probe(kWhite);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->key_low, 0x1234u);
  EXPECT_EQ(e->key_high, 0xabcdef01u);
  EXPECT_EQ(e->value, -1234);
  EXPECT_EQ(e->bound, kBoundLower);
  EXPECT_EQ(e->from, 31);
  EXPECT_EQ(e->to, 26);
  EXPECT_EQ(e->horizon, 17);
  // The slot comes from the low bits of the high word alone, and the probe returns a pointer into
  // the table itself, not a copy. The low word only tells apart positions that share the slot.
  EXPECT_EQ(e, &g->tt_tables[kWhite][0xabcdef01u & kTtSlotMask]);
  EXPECT_EQ(g->tt_hits, 1u);
  g->tt_probe(kWhite);
  EXPECT_EQ(g->tt_hits, 2u);
}

TEST_F(TranspositionTable, SidesHaveSeparateTables) {
  set_key(*g, {7, 7});
  Move m{};
  m.from = 10;
  m.to = 14;
  g->tt_store(500, m, 5, kBoundExact, kWhite);
  EXPECT_EQ(g->tt_probe(kBlack), nullptr);
  ASSERT_NE(g->tt_probe(kWhite), nullptr);
  EXPECT_EQ(g->tt_probe(kWhite)->from, 10);
  g->tt_store(-500, m, 5, kBoundExact, kBlack);
  EXPECT_EQ(g->tt_probe(kWhite)->value, 500);
  EXPECT_EQ(g->tt_probe(kBlack)->value, -500);
  EXPECT_EQ(g->tt_hits, 4u);  // the miss does not count
}

// Keys sharing a slot differ in the low half or above bit 20 of the high half.
TEST_F(TranspositionTable, ReplacementRules) {
  const Key a{1, 5};
  // All three share slot 5 with a: the first differs in the low word only, the second in the first
  // high bit above the slot mask, the third in both words.
  const Key others[] = {{2, 5}, {1, 5 + (1u << kTtBits)}, {0, 5 | (0x7ffu << kTtBits)}};
  struct Case {
    int stored_horizon, new_horizon;
    bool replaced;
  };
  // For the same position only a strictly larger horizon replaces: 11 over 10 does, 10 over 10
  // does not. The pair -3 and 0 shows that horizons compare as signed numbers.
  const Case same_position[] = {{10, 11, true}, {10, 10, false}, {10, 9, false}, {-3, 0, true}};
  for (const Case& c : same_position) {
    g->tt_clear();
    set_key(*g, a);
    g->tt_store(100, 1, 2, c.stored_horizon, kBoundUpper, kWhite);
    g->tt_store(200, 3, 4, c.new_horizon, kBoundExact, kWhite);
    const TtEntry* e = g->tt_probe(kWhite);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, c.replaced ? 200 : 100) << c.stored_horizon << " then " << c.new_horizon;
    EXPECT_EQ(e->bound, c.replaced ? kBoundExact : kBoundUpper);
    EXPECT_EQ(e->from, c.replaced ? 3 : 1);
    EXPECT_EQ(e->to, c.replaced ? 4 : 2);
    EXPECT_EQ(e->horizon, c.replaced ? c.new_horizon : c.stored_horizon);
  }
  for (Key other : others) {
    g->tt_clear();
    set_key(*g, a);
    g->tt_store(100, 1, 2, 50, kBoundExact, kWhite);
    set_key(*g, other);
    EXPECT_EQ(g->tt_probe(kWhite), nullptr);
    g->tt_store(300, 5, 6, 1, kBoundLower, kWhite);  // smaller horizon: still replaces
    const TtEntry* e = g->tt_probe(kWhite);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 300);
    EXPECT_EQ(e->horizon, 1);
    // A slot holds one entry per side, so storing the other position has pushed this one out.
    set_key(*g, a);
    EXPECT_EQ(g->tt_probe(kWhite), nullptr);
  }
}

TEST_F(TranspositionTable, NodeStoreUpdatesItsEntryInPlaceOrFallsBackToStore) {
  Move m{};
  m.from = 20;
  m.to = 24;
  set_key(*g, {3, 9});
  g->tt_store(10, 1, 2, 8, kBoundUpper, kBlack);
  TtEntry* found = g->tt_probe(kBlack);
  ASSERT_NE(found, nullptr);
  // A plain store would refuse horizon 8 over 8. The node store accepts it because found still
  // holds this position.
  g->tt_store_node(found, 20, m, 8, kBoundExact, kBlack);  // equal horizon: in place
  EXPECT_EQ(found->value, 20);
  EXPECT_EQ(found->from, 20);
  g->tt_store_node(found, 30, m, 7, kBoundExact, kBlack);  // smaller: unchanged
  EXPECT_EQ(found->value, 20);

  // The slot was taken by another position meanwhile: a plain store takes it back.
  set_key(*g, {4, 9});
  g->tt_store(99, 1, 2, 40, kBoundLower, kBlack);
  set_key(*g, {3, 9});
  // found now holds key {4, 9}, so it must not be updated as if it were this position. The plain
  // store replaces a different position whatever its horizon, so 2 wins over 40.
  g->tt_store_node(found, 40, m, 2, kBoundUpper, kBlack);
  const TtEntry* e = g->tt_probe(kBlack);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value, 40);
  EXPECT_EQ(e->horizon, 2);

  set_key(*g, {5, 11});
  g->tt_store_node(nullptr, 50, m, 3, kBoundExact, kBlack);
  ASSERT_NE(g->tt_probe(kBlack), nullptr);
  EXPECT_EQ(g->tt_probe(kBlack)->value, 50);
}

TEST_F(TranspositionTable, ClearForgetsEverything) {
  for (uint32_t k = 1; k <= 100; ++k) {
    // The multiplier is odd, so these 100 high words fall in different slots and no entry pushes
    // out another before the clear.
    set_key(*g, {k, k * 40503u});
    g->tt_store(static_cast<int>(k), 0, 1, 5, kBoundExact, static_cast<int>(k % 2));
    ASSERT_NE(g->tt_probe(static_cast<int>(k % 2)), nullptr);
  }
  EXPECT_EQ(g->tt_hits, 100u);
  g->tt_clear();
  EXPECT_EQ(g->tt_hits, 0u);
  for (uint32_t k = 1; k <= 100; ++k) {
    set_key(*g, {k, k * 40503u});
    EXPECT_EQ(g->tt_probe(kWhite), nullptr);
    EXPECT_EQ(g->tt_probe(kBlack), nullptr);
  }
  EXPECT_EQ(g->tt_hits, 0u);
}

// The fort profile's table has the size of hash_mib, rounded down to a
// power of two; the standard profile keeps its own whatever the setting.
TEST(TranspositionTableSize, FortTakesTheHashSettingAndStandardKeepsItsSize) {
  auto g = std::make_unique<HeadlessAltai>();
  const size_t standard_bytes = size_t{2} * kTtEntries * sizeof(TtEntry);
  struct Case {
    int mib;
    bool taken;
    int hash;  // hash_mib after the call
  };
  // The cases run in order on one object: a refused size leaves the value of the case before, as
  // 4097 leaves 256. The last case leaves 32, which the fort profile takes up below.
  const Case cases[] = {{15, false, kDefaultHashMib}, {16, true, 16},   {300, true, 256},
                        {4097, false, 256},           {4096, true, 4096}, {0, false, 4096},
                        {32, true, 32}};
  std::string note;
  for (const Case& c : cases) {
    EXPECT_EQ(g->set_hash(c.mib, note), c.taken) << c.mib;
    EXPECT_EQ(g->hash_mib, c.hash) << c.mib;
    EXPECT_EQ(note, "");
    EXPECT_EQ(g->tt_tables.bytes(), standard_bytes) << c.mib;
  }
  // Two keys one slot apart in a table of 32 MiB (2^20 slots a side) but
  // not in the standard one.
  const auto both_found = [&] {
    // With 2^20 slots the mask covers bits 0 to 19, so both keys land in slot 5 and b pushes out
    // a. The standard table also uses bit 20, which puts b in slot 1048581.
    const Key a{7, 5}, b{8, 5 | (1u << 20)};
    g->tt_clear();
    set_key(*g, a);
    g->tt_store(11, 1, 2, 3, kBoundExact, kWhite);
    set_key(*g, b);
    g->tt_store(22, 1, 2, 3, kBoundExact, kWhite);
    // Probe b while its key is still set. Having been stored last it is found either way, so the
    // probe of a decides the result.
    const bool found_b = g->tt_probe(kWhite) != nullptr;
    set_key(*g, a);
    return found_b && g->tt_probe(kWhite) != nullptr;
  };
  EXPECT_TRUE(both_found());
  EXPECT_EQ(g->set_profile(EngineProfile::kFort), "");
  EXPECT_EQ(g->tt_tables.bytes(), size_t{32} << 20);
  EXPECT_FALSE(both_found());
  // A new size starts empty.
  set_key(*g, {9, 9});
  g->tt_store(1, 1, 2, 3, kBoundExact, kBlack);
  EXPECT_TRUE(g->set_hash(64, note));
  EXPECT_EQ(g->tt_tables.bytes(), size_t{64} << 20);
  EXPECT_EQ(g->tt_probe(kBlack), nullptr);
  // Leaves a setting that differs from the standard size, to show that switching back ignores it.
  EXPECT_TRUE(g->set_hash(16, note));
  EXPECT_EQ(g->set_profile(EngineProfile::kStandard), "");
  EXPECT_EQ(g->tt_tables.bytes(), standard_bytes);
  EXPECT_TRUE(both_found());
}

#if !defined(__SANITIZE_ADDRESS__)
// Asks the fort profile for 4096 MiB with 600 MiB of address space to spare:
// it gets the largest table that fits (512 MiB) and says so. Exit code 0
// when it does, 3 otherwise.
[[noreturn]] void ask_fort_for_too_much() {
  HeadlessAltai g;
  EXPECT_EQ(g.set_profile(EngineProfile::kFort), "");
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  // The first field of statm is the total program size in pages. The limit is that size at 4096
  // bytes a page plus 600 MiB, so 4096, 2048 and 1024 MiB cannot fit but 512 can.
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{600} << 20);
  const rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
  std::string note;
  const bool taken = g.set_hash(4096, note);
  std::fprintf(stderr, "%s\n", note.c_str());
  // hash_mib keeps the 4096 asked for even though the table is smaller; the real size shows only
  // in bytes().
  std::exit(taken && g.hash_mib == 4096 && g.tt_tables.bytes() == (size_t{512} << 20) ? 0 : 3);
}

TEST(TranspositionTableDeathTest, FortFallsBackToTheLargestTableThatFits) {
  // This style runs the test program again for the child, and the lowered limit ends with that
  // child, so other tests keep their memory.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ask_fort_for_too_much(), testing::ExitedWithCode(0),
              "not enough memory for a transposition table of 4096 MiB: it has 512 MiB");
}

// Builds a game object with only 32 MB of address space to spare.
[[noreturn]] void build_game_with_little_memory() {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{32} << 20);
  const rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
  // Here the limit comes before the game is built, so its constructor has to allocate the tables
  // within 32 MiB. Reaching the exit below means that it managed to, and the code 0 then fails the
  // test.
  HeadlessAltai g;
  std::exit(0);
}

// Without room for the tables the program ends with exit code 1.
TEST(TranspositionTableDeathTest, AllocationFailureEndsWithExitCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_game_with_little_memory(), testing::ExitedWithCode(1),
              "transposition tables");
}
#endif

}  // namespace
}  // namespace altai
