// The parallel search of the "fort" profile: one thread is the plain search
// node for node, the checked table loses nothing and lets no torn entry
// through, more threads find a winning move on forced combinations, and the
// standard profile ignores threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/altai.h"
#include "rules/fen.h"
#include "tests/engine/combinations.h"
#include "tests/engine/fort_test_support.h"

namespace altai {
namespace {

struct Outcome {
  uint64_t nodes = 0;
  int score = 0;
  std::string move;
  std::string after;  // the position after the move
};

// A fixed-depth computer move from fen; configure sets the profile and threads.
template <class Configure>
Outcome search_at(const char* fen, int depth, Configure configure) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << error;
  auto g = std::make_unique<HeadlessAltai>();
  configure(*g);
  g->set_board(p.board);
  g->bib_ouvertures = 0;
  g->max_depth_limit = depth;
  g->fixed_allocation = 1000000;
  g->machine_move(p.side);
  Outcome out;
  out.nodes = g->report.nodes;
  out.score = g->report.score;
  if (g->record.block.cursor == 1) out.move = move_text(g->record.moves[0]);
  out.after = write_fen(Position{g->terrain, 1 - p.side});
  return out;
}

// Openings, a middlegame, an ending of men and an ending of kings where
// repetitions count.
const char* const kSearched[] = {
    test::kFortPositions[0], test::kFortPositions[1], test::kFortPositions[2],
    "W:WK46,31,33:BK5,20,18"};

TEST(ParallelSearch, OneThreadIsThePlainSearchNodeForNode) {
  const auto fort = [](ALTAI& g) {
    EXPECT_EQ(g.set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  };
  for (const char* fen : kSearched) {
    const Outcome plain = search_at(fen, 11, fort);
    ASSERT_GT(plain.nodes, 50000u) << fen;
    const Outcome one = search_at(fen, 11, [&](ALTAI& g) {
      fort(g);
      EXPECT_TRUE(g.set_threads(1));
      EXPECT_EQ(g.helper_count(), 0);
      EXPECT_FALSE(g.tt_tables.checked());
    });
    // The encoding of a shared table, searched by one thread alone.
    const Outcome checked = search_at(fen, 11, [&](ALTAI& g) {
      fort(g);
      g.tt_tables.set_checked(true);
      g.tt_clear();
    });
    for (const Outcome* o : {&one, &checked}) {
      EXPECT_EQ(o->nodes, plain.nodes) << fen;
      EXPECT_EQ(o->score, plain.score) << fen;
      EXPECT_EQ(o->move, plain.move) << fen;
    }
  }
}

TEST(ParallelSearch, StandardProfileIgnoresThreads) {
  const char* fen = test::kFortPositions[1];
  const Outcome alone = search_at(fen, 8, [](ALTAI&) {});
  const Outcome asked = search_at(fen, 8, [](ALTAI& g) {
    EXPECT_TRUE(g.set_threads(8));
    EXPECT_EQ(g.helper_count(), 0);
    EXPECT_FALSE(g.tt_tables.checked());
  });
  EXPECT_EQ(asked.nodes, alone.nodes);
  EXPECT_EQ(asked.move, alone.move);
}

TEST(ParallelSearch, ThreadsFollowTheProfileAndRefuseOutOfRange) {
  auto g = std::make_unique<HeadlessAltai>();
  EXPECT_FALSE(g->set_threads(0));
  EXPECT_FALSE(g->set_threads(kMaxSearchThreads + 1));
  EXPECT_EQ(g->search_threads, 1);
  EXPECT_TRUE(g->set_threads(4));
  EXPECT_EQ(g->helper_count(), 0);
  ASSERT_EQ(g->set_profile(EngineProfile::kFort), "");
  EXPECT_EQ(g->helper_count(), 3);
  EXPECT_TRUE(g->tt_tables.checked());
  EXPECT_TRUE(g->set_threads(2));
  EXPECT_EQ(g->helper_count(), 1);
  ASSERT_EQ(g->set_profile(EngineProfile::kStandard), "");
  EXPECT_EQ(g->helper_count(), 0);
  EXPECT_FALSE(g->tt_tables.checked());
}

// A new size gives the old block back: the helpers must search the new one
// (on the old, unmapped, they would crash) and find what they found before.
TEST(ParallelSearch, HelpersFollowANewTableSize) {
  const auto& c = test::kCombinations[0];
  std::string first_move;
  for (int mib : {16, 64, 32}) {
    const Outcome o = search_at(c.fen, 7, [&](ALTAI& g) {
      std::string note;
      EXPECT_EQ(g.set_profile(EngineProfile::kFort), "");
      EXPECT_TRUE(g.set_threads(3));
      EXPECT_TRUE(g.set_hash(mib, note));
      EXPECT_EQ(note, "");
      EXPECT_EQ(g.tt_tables.bytes(), size_t(mib) << 20);
      EXPECT_TRUE(g.tt_tables.checked());
    });
    EXPECT_EQ(o.move, c.first) << mib << " MiB";
  }
}

// The fort profile with the standard evaluation, whose depths the
// combinations were timed by, on threads threads.
auto fort_with(int threads) {
  return [threads](ALTAI& g) {
    EXPECT_EQ(g.set_profile(EngineProfile::kFort, fort::kNoWeights), "");
    EXPECT_TRUE(g.set_threads(threads));
  };
}

// The one-thread score of fen (after a move) for the side that moved,
// forced replies played through.
int score_for_mover(std::string fen, int depth) {
  int sign = -1;
  for (int forced = 0; forced < 10; ++forced) {
    const Outcome o = search_at(fen.c_str(), depth, fort_with(1));
    if (o.score != kSingleMove) return sign * o.score;
    fen = o.after;
    sign = -sign;
  }
  ADD_FAILURE() << "ten forced moves from " << fen;
  return 0;
}

TEST(ParallelSearch, WinningMoveAsOneThreadOnForcedCombinations) {
  // The deeper combinations, where the helpers' entries matter most.
  for (const auto& c : test::kCombinations) {
    if (c.plies < 5) continue;
    for (int depth : {6, 9}) {
      SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(depth) + " (" + c.line + ")");
      const Outcome one = search_at(c.fen, depth, fort_with(1));
      ASSERT_EQ(one.move, c.first);
      for (int threads : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Outcome many = search_at(c.fen, depth, fort_with(threads));
        ASSERT_FALSE(many.move.empty());
        EXPECT_GE(many.score, 400);
        // The helpers' entries decide which of two winning moves the main
        // search keeps: another move must win as well, searched by one thread.
        if (many.move != one.move) {
          EXPECT_GE(score_for_mover(many.after, depth - 1), 400) << "chose " << many.move;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The checked table

// Keys that all fall on one slot of White's table: key_high differs above
// the slot bits.
constexpr int kKeys = 6;
void set_key(Engine& g, int j) {
  g.position_key[1] = (static_cast<uint32_t>(j + 1) << kTtBits) | 0x1234u;
  g.position_key[0] = static_cast<uint32_t>(j * 7919 + 1) & 0xffffu;
}

// The result stored for key j with counter c: every field follows from them.
struct Stored {
  int value, from, to, horizon, bound;
};
Stored stored_for(int j, int c) { return {j * 1000 + c - 500, c % 50, (c * 7) % 50, c, c % 3}; }

bool is_stored_entry(int j, const TtEntry& e) {
  const int c = e.value - j * 1000 + 500;
  if (c < 0 || c >= 1000) return false;
  const Stored s = stored_for(j, c);
  return e.from == s.from && e.to == s.to && e.horizon == s.horizon && e.bound == s.bound &&
         e.key_high == static_cast<uint32_t>((j + 1) << kTtBits | 0x1234u);
}

TEST(CheckedTable, EncodingKeepsEveryFieldAndATornSlotReadsAsAMiss) {
  auto g = std::make_unique<HeadlessAltai>();
  g->tt_tables.set_checked(true);
  g->tt_clear();
  struct Case {
    int value, from, to, horizon, bound;
  };
  const Case cases[] = {{kInfinity, 0, 49, 0, kBoundExact},
                        {-kInfinity, 49, 0, 32767, kBoundUpper},
                        {-kLost + 1, 17, 23, 412, kBoundLower},
                        {kNoScore, 5, 5, -1, kBoundExact},
                        {0, 0, 0, 1, kBoundExact}};
  uint64_t* words = reinterpret_cast<uint64_t*>(&g->tt_tables[kWhite][0x1234u]);
  for (const Case& c : cases) {
    set_key(*g, 0);
    g->tt_store(c.value, c.from, c.to, c.horizon, c.bound, kWhite);
    const TtEntry* e = g->tt_probe(kWhite, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, &g->tt_copies[3]);
    EXPECT_EQ(e->value, c.value);
    EXPECT_EQ(e->from, c.from);
    EXPECT_EQ(e->to, c.to);
    EXPECT_EQ(e->horizon, c.horizon);
    EXPECT_EQ(e->bound, c.bound);
    EXPECT_EQ(e->key_low, g->position_key[0]);
    EXPECT_EQ(e->key_high, g->position_key[1]);
    // The check word of this store with the data word of another store, of
    // the same position and of another one.
    const uint64_t check = words[0];
    for (int other = 0; other < 2; ++other) {
      set_key(*g, other);
      g->tt_clear();
      g->tt_store(c.value + 1, c.from, c.to, c.horizon, c.bound, kWhite);
      words[0] = check;
      set_key(*g, 0);
      EXPECT_EQ(g->tt_probe(kWhite), nullptr) << "torn slot, key " << other;
      set_key(*g, 1);
      EXPECT_EQ(g->tt_probe(kWhite), nullptr) << "torn slot, key " << other;
    }
    g->tt_clear();
  }
  // The replacement rules are the plain table's: a new position always, the
  // same one for a greater horizon, in place (tt_store_node) for an equal one.
  set_key(*g, 2);
  g->tt_store(100, 1, 2, 10, kBoundUpper, kWhite);
  g->tt_store(200, 1, 2, 10, kBoundUpper, kWhite);
  EXPECT_EQ(g->tt_probe(kWhite)->value, 100);
  Move m{};
  g->tt_store_node(g->tt_probe(kWhite), 300, m, 10, kBoundExact, kWhite);
  EXPECT_EQ(g->tt_probe(kWhite)->value, 300);
  g->tt_store_node(g->tt_probe(kWhite), 400, m, 9, kBoundExact, kWhite);
  EXPECT_EQ(g->tt_probe(kWhite)->value, 300);
  set_key(*g, 3);
  g->tt_store(500, 1, 2, 1, kBoundLower, kWhite);
  EXPECT_EQ(g->tt_probe(kWhite)->value, 500);
  set_key(*g, 2);
  EXPECT_EQ(g->tt_probe(kWhite), nullptr);
}

TEST(CheckedTable, ConcurrentStoresAndProbesGiveOnlyStoredEntries) {
  constexpr int kThreads = 4;
  constexpr int kOperations = 300000;
  std::vector<std::unique_ptr<HeadlessAltai>> engines;
  for (int t = 0; t < kThreads; ++t) engines.push_back(std::make_unique<HeadlessAltai>());
  engines[0]->tt_tables.set_checked(true);
  engines[0]->tt_clear();
  for (int t = 1; t < kThreads; ++t) engines[t]->tt_tables.share(engines[0]->tt_tables);
  std::vector<long> hits(kThreads, 0), wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HeadlessAltai& g = *engines[static_cast<size_t>(t)];
      std::mt19937 rng(static_cast<uint32_t>(t + 1));
      for (int i = 0; i < kOperations; ++i) {
        const int j = static_cast<int>(rng() % kKeys);
        set_key(g, j);
        if (rng() & 1) {
          const Stored s = stored_for(j, static_cast<int>(rng() % 1000));
          g.tt_store(s.value, s.from, s.to, s.horizon, s.bound, kWhite);
        } else if (const TtEntry* e = g.tt_probe(kWhite, 2)) {
          ++hits[static_cast<size_t>(t)];
          if (!is_stored_entry(j, *e)) ++wrong[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
    // The keys share one slot, so a probe finds its key about once in kKeys.
    EXPECT_GT(hits[static_cast<size_t>(t)], kOperations / 2 / kKeys / 4) << "thread " << t;
  }
}

}  // namespace
}  // namespace altai
