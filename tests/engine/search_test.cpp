// The search and the computer move driver: time allocation, the fixed root
// scores, move ordering, the end conditions of the deepening, forced
// combinations, engine-against-engine games with aborts, the bench figure.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "game/altai.h"
#include "game/bench.h"
#include "rules/fen.h"
#include "tests/engine/combinations.h"

// Heap allocations are counted while allocation_count_on is set. The
// sanitizers bring their own allocator; the count is then not kept.
#if defined(__SANITIZE_ADDRESS__)
#define ALTAI_COUNT_ALLOCATIONS 0
#else
#define ALTAI_COUNT_ALLOCATIONS 1
#endif

namespace {
// Atomic: the helpers of a parallel search allocate on their own threads.
std::atomic<bool> allocation_count_on{false};
std::atomic<long> allocation_count{0};
}  // namespace

#if ALTAI_COUNT_ALLOCATIONS
// Kept out of line so that the compiler does not pair malloc and free
// across a new-expression and its delete. The array forms of the library
// call these.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (allocation_count_on) ++allocation_count;
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace altai {
namespace {

Position parse(const std::string& fen) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << fen << ": " << error;
  return p;
}

// A game object that keeps what it is shown and lets a test act in the
// message pump.
class RecordingAltai : public HeadlessAltai {
 public:
  void show_search_info(const SearchReport& r, const std::string& text) override {
    reports.push_back(r);
    texts.push_back(text);
    if (on_report) on_report(r);
  }
  void game_over(int result) override { results.push_back(result); }
  void show_move(const Move& m, int side) override {
    if (on_show_move) on_show_move(m, side);
  }
  void pump_messages() override {
    ++pumps;
    if (on_pump) on_pump();
  }

  // Finished iterations only (not the '+'/'-' reports, not the closing one).
  std::vector<SearchReport> iterations() const {
    std::vector<SearchReport> out;
    for (const auto& r : reports)
      if (r.marker == ' ' && !r.closing) out.push_back(r);
    return out;
  }

  std::vector<SearchReport> reports;
  std::vector<std::string> texts;
  std::vector<int> results;
  std::function<void(const SearchReport&)> on_report;
  std::function<void(const Move&, int)> on_show_move;
  std::function<void()> on_pump;
  int pumps = 0;
};

std::unique_ptr<RecordingAltai> game_at(const std::string& fen, int* side = nullptr) {
  const Position p = parse(fen);
  auto g = std::make_unique<RecordingAltai>();
  g->set_board(p.board);
  g->bib_ouvertures = 0;
  if (side) *side = p.side;
  return g;
}

// Differences between the summaries of game and those recomputed from its
// board; empty when they agree.
std::string summary_differences(const ALTAI& game) {
  auto fresh = std::make_unique<HeadlessAltai>();
  fresh->set_board(game.terrain);
  fresh->load_square_tables(game.phase);
  std::string d;
  if (game.white_count != fresh->white_count || game.black_count != fresh->black_count)
    d += "piece counts; ";
  if (game.code_counts != fresh->code_counts) d += "code_counts; ";
  if (game.zone_counts != fresh->zone_counts) d += "zone_counts; ";
  if (game.tempo_sum != fresh->tempo_sum) d += "tempo_sum; ";
  if (game.square_sum != fresh->square_sum) d += "square_sum; ";
  if (game.piece_sets != fresh->piece_sets) d += "piece_sets; ";
  if (game.position_key[0] != fresh->position_key[0] ||
      game.position_key[1] != fresh->position_key[1])
    d += "position_key; ";
  return d;
}

std::vector<Move> legal_moves(ALTAI& game, int side) {
  game.ply = 0;
  const int n = game.generate_moves(side);
  return std::vector<Move>(game.move_list(0), game.move_list(0) + n);
}

bool is_listed(const std::vector<Move>& moves, const Move& move) {
  return std::any_of(moves.begin(), moves.end(), [&](const Move& m) { return same_move(m, move); });
}

// ---------------------------------------------------------------------------
// Time allocation

struct AllocationCase {
  const char* what;
  bool fischer;
  int minutes, moves, increment;
  int cursor;  // plies played; the move number is cursor / 2
  int used, remaining;
  int expected;
};

TEST(AllocateTime, FiguresOfTheControl) {
  const AllocationCase cases[] = {
      {"50 in 3 at the start", false, 3, 50, 0, 0, 0, 165, 3},
      {"move 49, 160 s used", false, 3, 50, 0, 98, 160, 165, 5},
      {"move 49, overspent", false, 3, 50, 0, 98, 170, 165, 1},
      {"move 60, second control", false, 3, 50, 0, 120, 200, 165, 3},
      {"Fischer 3 + 2 at move 10", true, 3, 0, 2, 20, 100, 165, 3},
      {"Fischer after move 80", true, 3, 0, 2, 160, 100, 165, (165 + 160 - 100) / 10 + 2},
      {"whole game in 3 at the start", false, 3, 0, 0, 0, 0, 165, 165 / 60},
      {"whole game, move 30, 100 s used", false, 3, 0, 0, 60, 100, 165, 65 / 30},
      {"whole game, move 50: 20 moves still", false, 10, 0, 0, 100, 150, 550, 400 / 20},
      {"one move a control, later", false, 3, 1, 0, 10, 30, 165, (165 + 165 * 4 / 2 - 30) / 1},
      {"nothing left: 0 becomes 1", false, 0, 50, 0, 0, 0, 0, 1},
      {"above a million becomes 1", false, 100000, 2, 0, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    auto g = std::make_unique<RecordingAltai>();
    g->systeme_Fischer = c.fischer;
    g->nb_minutes = c.minutes;
    g->nb_coups = c.moves;
    g->secondes_Fischer = c.increment;
    g->record.block.cursor = c.cursor;
    g->elapsed[kWhite] = c.used;
    g->remaining[kWhite] = c.remaining;
    EXPECT_EQ(g->allocate_time(kWhite), c.expected) << c.what;
    EXPECT_TRUE(g->last_error.empty()) << c.what;
  }
}

TEST(AllocateTime, EveryControlGivesAnAllocationWithoutError) {
  // Values a dialog, the settings file, a DXP game request or the command
  // line can give, at every stage of a game.
  const int minutes[] = {0, 1, 3, 999, 9999, INT32_MAX};
  const int moves[] = {-1, 0, 1, 2, 3, 50, 999, 10000, INT32_MAX};
  const int increments[] = {0, 2, 9999, INT32_MAX};
  const int cursors[] = {0, 1, 2, 3, 99, 100, 101, 159, 160, 161, 299, 300};
  const int used[] = {0, 100, 1000000, INT32_MAX};
  auto g = std::make_unique<RecordingAltai>();
  for (int fischer = 0; fischer <= 1; ++fischer)
    for (int mi : minutes)
      for (int n : moves)
        for (int inc : increments)
          for (int cursor : cursors)
            for (int u : used) {
              g->systeme_Fischer = fischer;
              g->nb_minutes = mi;
              g->nb_coups = n;
              g->secondes_Fischer = inc;
              g->record.block.cursor = cursor;
              g->elapsed[kBlack] = u;
              g->remaining[kBlack] = 55 * std::min(mi, 1000) - std::min(u, 1000000);
              const int a = g->allocate_time(kBlack);
              ASSERT_TRUE(a >= 1 && a <= 1000000)
                  << a << " for " << mi << " min " << n << " moves Fischer " << fischer << "+"
                  << inc << " cursor " << cursor << " used " << u;
              ASSERT_TRUE(g->last_error.empty()) << g->last_error;
            }
}

// ---------------------------------------------------------------------------
// Fixed scores at the root

TEST(Search, SingleLegalMoveReturnsAtOnceWithoutSearchingIt) {
  int side = 0;
  auto g = game_at("W:W32,45:B28,3", &side);  // 32x23 is forced
  g->prepare_search(side);
  g->time_allocated = 100;
  g->arm_clock();
  PvLine line;
  pv_clear(line);
  EXPECT_EQ(g->search(1, 2, -kInfinity, kInfinity, side, 0, 20, 0, line), kSingleMove);
  ASSERT_EQ(line.count, 1);
  EXPECT_EQ(move_text(line.moves[0]), "32x23");
  EXPECT_EQ(g->node_count, 1u);

  // The driver plays it after the first iteration, showing only the closing
  // report with the score -32001.
  auto d = game_at("W:W32,45:B28,3");
  const Board before = d->terrain;
  d->machine_move(kWhite);
  ASSERT_EQ(d->reports.size(), 1u);
  EXPECT_TRUE(d->reports[0].closing);
  EXPECT_EQ(d->reports[0].score, kSingleMove);
  ASSERT_EQ(d->record.block.cursor, 1);
  EXPECT_EQ(move_text(d->record.moves[0]), "32x23");
  EXPECT_NE(d->terrain, before);
  EXPECT_EQ(d->terrain[square_index(23)], kWhiteMan);
}

TEST(Search, SideWithoutMoveLosesAndNothingIsPlayed) {
  auto g = game_at("W:W46:B41,37");  // the white man is blocked
  const Board before = g->terrain;
  g->machine_move(kWhite);
  ASSERT_FALSE(g->reports.empty());
  EXPECT_EQ(g->reports.back().score, -19999);
  EXPECT_EQ(g->results, std::vector<int>{0});  // Black, the person, wins
  EXPECT_EQ(g->record.block.cursor, 0);
  EXPECT_EQ(g->terrain, before);

  auto b = game_at("B:W41,42,46,48:B37");  // the black man can neither move nor take
  b->machine_move(kBlack);
  EXPECT_EQ(b->reports.back().score, -19999);
  EXPECT_EQ(b->results, std::vector<int>{2});  // White, the person, wins
  EXPECT_EQ(b->record.block.cursor, 0);
}

TEST(Search, TakingTheLastPieceScoresTheOpponentsLossAndEndsTheDeepening) {
  auto g = game_at("W:W32,33:B28");  // both captures take the only black piece
  g->machine_move(kWhite);
  const auto it = g->iterations();
  ASSERT_EQ(it.size(), 1u);
  EXPECT_EQ(it[0].depth, 2);
  EXPECT_EQ(it[0].score, 19998);  // the opponent has no move at ply 2
  EXPECT_EQ(g->record.block.cursor, 1);
  EXPECT_EQ(g->black_count, 0);
}

// Positions no game reaches, as the set-up page, a suite or a FEN can give
// them: every depth searches without an abort and plays a legal move, or
// reports the loss of a side without one. A score beyond the ordinary band
// is a decided one (no database knows these), never material.
TEST(Search, ExtremePositionsSearchAndPlayLegallyAtEveryDepth) {
  const char* positions[] = {
      "WK46:BK1-45,47-50",  // one king against forty-nine: nobody can move
      "WK1:BK10-49",        // one king against forty kings
      "WK1-15:B36",         // fifteen kings against one man
      "W15:BK36-50",
      "W26-50:B1-25",       // fifty men that cannot move
      "WK46:B1-40,42-45",   // one king against forty-four men
      "W6-50:BK1",
  };
  for (const char* pieces : positions) {
    for (const char* to_move : {"W:", "B:"}) {
      const std::string fen = std::string(to_move) + pieces;
      const Position p = parse(fen);
      const int side = p.side;
      auto g = game_at(fen);
      g->fixed_allocation = 1000;
      for (int depth = 1; depth <= 12; ++depth) {
        g->set_board(p.board);
        g->record.block.cursor = 0;
        g->record.block.move_count = 0;
        g->reports.clear();
        g->results.clear();
        g->max_depth_limit = depth;
        const auto moves = legal_moves(*g, side);
        g->machine_move(side);
        const std::string where = fen + " depth " + std::to_string(depth);
        for (const SearchReport& r : g->reports) {
          const int size = std::abs(r.score);
          EXPECT_TRUE(r.score == kSingleMove || size <= kEvalLimit ||
                      (size > kDecided && size < kLost))
              << where << " score " << r.score;
        }
        if (moves.empty()) {
          EXPECT_EQ(g->results, std::vector<int>{side == kWhite ? 0 : 2}) << where;
          EXPECT_EQ(g->record.block.cursor, 0) << where;
          EXPECT_EQ(g->terrain, p.board) << where;
          continue;
        }
        EXPECT_TRUE(g->results.empty()) << where;
        ASSERT_EQ(g->record.block.cursor, 1) << where;
        EXPECT_TRUE(is_listed(moves, g->record.moves[0])) << where;
        auto expected = std::make_unique<HeadlessAltai>();
        expected->set_board(p.board);
        expected->make_move(g->record.moves[0], side, 1);
        EXPECT_EQ(g->terrain, expected->terrain) << where;
        EXPECT_EQ(summary_differences(*g), "") << where;
      }
    }
  }
}

TEST(Search, AllocatesNothing) {
  if (!ALTAI_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  int side = 0;
  auto g = game_at(
      "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
      ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24",
      &side);
  g->prepare_search(side);
  g->time_allocated = 1000;
  g->tt_clear();
  g->node_count = 0;
  g->arm_clock();
  g->pump_interval = 1000;  // the pump runs too
  PvLine line;
  pv_clear(line);
  allocation_count = 0;
  allocation_count_on = true;
  const int first = g->search(1, 7, -kInfinity, kInfinity, side, 0, 70, 0, line);
  g->set_pv_hint(line);
  const int second = g->search(1, 8, first - 80, first + 80, side, 0, 80, 0, line);
  allocation_count_on = false;
  EXPECT_EQ(allocation_count.load(), 0);
  EXPECT_GT(g->node_count, 10000u);
  EXPECT_GT(g->pumps, 0);
  EXPECT_GT(line.count, 0);
  EXPECT_GT(second, -kDecided);
}

TEST(Search, ParallelSearchAllocatesNothing) {
  if (!ALTAI_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  int side = 0;
  auto g = game_at(
      "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
      ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24",
      &side);
  ASSERT_EQ(g->set_profile(EngineProfile::kFort), "");
  ASSERT_TRUE(g->set_threads(3));
  g->prepare_search(side);
  g->time_allocated = 1000;
  g->tt_clear();
  g->node_count = 0;
  g->arm_clock();
  PvLine line;
  pv_clear(line);
  allocation_count = 0;
  allocation_count_on = true;
  g->start_helpers(side);
  const int score = g->search(1, 8, -kInfinity, kInfinity, side, 0, 80, 0, line);
  g->stop_helpers();
  allocation_count_on = false;
  EXPECT_EQ(allocation_count.load(), 0);
  // Each helper searches until it looks at the stop flag, at least once.
  EXPECT_GE(g->helper_nodes(), 2u);
  EXPECT_GT(line.count, 0);
  EXPECT_GT(score, -kDecided);
}

TEST(Search, FortSearchAllocatesNothing) {
  if (!ALTAI_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
  // Alone, then with helpers, each with a re-search of the aspiration window.
  for (int threads : {1, 3}) {
    int side = 0;
    auto g = game_at(
        "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
        ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24",
        &side);
    ASSERT_EQ(g->set_profile(EngineProfile::kFort), "");
    ASSERT_TRUE(g->set_threads(threads));
    g->prepare_search(side);
    g->fort_prepare_root();
    g->time_allocated = 1000;
    g->tt_clear();
    g->node_count = 0;
    g->arm_clock();
    g->pump_interval = 1000;
    PvLine line;
    pv_clear(line);
    allocation_count = 0;
    allocation_count_on = true;
    g->start_helpers(side);
    const int first = g->profile_search(1, 9, -kInfinity, kInfinity, side, 0, 90, 0, line);
    g->set_pv_hint(line);
    const int second = g->profile_search(1, 10, first + 1, first + 2, side, 0, 100, 0, line);
    g->stop_helpers();
    allocation_count_on = false;
    EXPECT_EQ(allocation_count.load(), 0) << threads << " threads";
    EXPECT_GT(g->node_count, 10000u);
    EXPECT_GT(g->pumps, 0);
    EXPECT_GT(line.count, 0);
    EXPECT_GT(second, -kDecided);
    if (threads > 1) {
      EXPECT_GE(g->helper_nodes(), 2u);
    }
  }
}

// ---------------------------------------------------------------------------
// Move ordering

Move make(int from, int to, std::initializer_list<int> captured = {}) {
  Move m{};
  m.from = static_cast<uint8_t>(square_index(from));
  m.to = static_cast<uint8_t>(square_index(to));
  int i = 0;
  for (int c : captured) m.captured[i++] = static_cast<uint8_t>(square_index(c));
  return m;
}

TEST(Search, KillersAreComparedByTheirEnds) {
  auto g = std::make_unique<RecordingAltai>();
  g->clear_search_tables();
  g->store_killer(make(32, 23, {28}), 4);
  g->store_killer(make(32, 23, {27}), 4);  // same ends: no new killer
  EXPECT_EQ(g->killer_moves[4][1].from, kEmptySlot);
  g->store_killer(make(33, 29), 4);
  EXPECT_EQ(move_text(g->killer_moves[4][0]), "33-29");
  EXPECT_EQ(move_text(g->killer_moves[4][1]), "32x23");
  EXPECT_EQ(g->killer_moves[3][0].from, kEmptySlot);
}

TEST(Search, OrderingPutsTableMoveHintKillersThenHistoryFirst) {
  int side = 0;
  auto g = game_at("W:W31-50:B1-20", &side);
  g->clear_search_tables();
  const int p = 3;
  g->ply = p;
  ASSERT_EQ(g->generate_moves(side), 9);
  // Generation order: 35-30 34-30 34-29 33-29 33-28 32-28 32-27 31-27 31-26.
  TtEntry entry{};
  entry.from = square_index(31);
  entry.to = square_index(26);
  g->pv_hint[p] = make(32, 27);
  g->store_killer(make(34, 30), p);
  g->store_killer(make(33, 28), p);                         // now first, 34-30 second
  g->set_history(square_index(35), square_index(30), 7, 10);  // 7 * 30 / 10 = 21
  g->set_history(square_index(34), square_index(29), 5, 0);   // never tried: 5
  g->order_moves(p, &entry, 0);
  std::vector<std::string> order;
  for (int i = 0; i < 6; ++i) order.push_back(move_text(g->move_list(p)[i]));
  EXPECT_EQ(order,
            (std::vector<std::string>{"31-26", "32-27", "33-28", "34-30", "35-30", "34-29"}));

  // Off the principal variation the hint does not count.
  g->ply = p;
  g->generate_moves(side);
  g->order_moves(p, nullptr, 1);
  EXPECT_EQ(move_text(g->move_list(p)[0]), "33-28");
  EXPECT_EQ(move_text(g->move_list(p)[1]), "34-30");
}

// ---------------------------------------------------------------------------
// End conditions of the deepening, on a clock the test moves by hand

constexpr const char* kMiddlegame =
    "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
    ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24";

struct DeepeningCase {
  const char* what;
  int allocation;
  int step;  // seconds the clock moves after each finished iteration
  std::vector<int> depths;
};

TEST(Deepening, EndsByTheAllocationRules) {
  const DeepeningCase cases[] = {
      // Depths 2 and 3 end one second after the start: the start moves on.
      {"one-second rule", 1, 1, {2, 3, 4}},
      {"more than half of 10 seconds", 10, 6, {2}},
      {"half of 5 seconds does not count; used up", 5, 3, {2, 3}},
      {"used up at the end of an iteration", 7, 2, {2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    auto g = game_at(kMiddlegame);
    int64_t now = 1000;
    g->seconds_source = [&now] { return now; };
    g->on_report = [&](const SearchReport& r) {
      if (r.marker == ' ' && !r.closing) now += c.step;
    };
    g->fixed_allocation = c.allocation;
    g->machine_move(kWhite);
    std::vector<int> depths;
    for (const auto& r : g->iterations()) depths.push_back(r.depth);
    EXPECT_EQ(depths, c.depths) << c.what;
    EXPECT_EQ(g->record.block.cursor, 1) << c.what;
  }
}

TEST(Deepening, DepthLimitEndsIt) {
  auto g = game_at(kMiddlegame);
  g->max_depth_limit = 5;
  g->fixed_allocation = 1000;
  g->machine_move(kWhite);
  const auto it = g->iterations();
  ASSERT_EQ(it.size(), 4u);
  EXPECT_EQ(it.back().depth, 5);
  // Each iteration is reported with its line, which starts with the move played last.
  EXPECT_EQ(g->texts.back().substr(0, 6), move_text(g->record.moves[0]) + " ");
}

// The hard limit: an iteration that runs past 1.8 times the allocation is
// abandoned; the board comes back and the best move known is played.
TEST(Deepening, AbortAtTheHardLimitRestoresTheBoardAndPlaysTheKnownLine) {
  // Node counts of the iterations, to set a clock that reaches the limit in
  // the middle of one.
  auto probe = game_at(kMiddlegame);
  probe->max_depth_limit = 9;
  probe->fixed_allocation = 1000;
  probe->machine_move(kWhite);
  const auto it = probe->iterations();
  ASSERT_EQ(it.size(), 8u);
  // "Seconds" are eighths of the node count: depth 8 ends in time and within
  // half of the allocation, depth 9 would end past 1.8 times it.
  auto clock = [](uint64_t nodes) { return static_cast<int64_t>(nodes / 8); };
  const int64_t t7 = clock(it[5].nodes), t8 = clock(it[6].nodes), t9 = clock(it[7].nodes);
  const int64_t allocation = std::max(2 * (t8 - t7) + 1, t8 + 1);
  ASSERT_LT(allocation, 1000000);
  ASSERT_GT(t9, allocation * 18 / 10 + clock(2 * 15000)) << "the iterations grow too slowly";

  auto g = game_at(kMiddlegame);
  RecordingAltai* raw = g.get();
  g->seconds_source = [raw, clock] { return clock(raw->node_count); };
  g->fixed_allocation = static_cast<int32_t>(allocation);
  const Board before = g->terrain;
  Board seen{};
  std::string differences = "not shown";
  g->on_show_move = [&](const Move&, int) {
    seen = raw->terrain;
    differences = summary_differences(*raw);
  };
  g->machine_move(kWhite);
  const auto done = g->iterations();
  ASSERT_EQ(done.size(), 7u);
  EXPECT_EQ(done.back().depth, 8);
  EXPECT_GT(clock(g->node_count), allocation * 18 / 10);
  EXPECT_LT(g->node_count, it[7].nodes);
  EXPECT_EQ(seen, before);
  EXPECT_EQ(differences, "");
  // The line played is a line of the interrupted iteration or of depth 8;
  // either way its first move is legal and was played.
  auto check = game_at(kMiddlegame);
  const auto moves = legal_moves(*check, kWhite);
  EXPECT_TRUE(is_listed(moves, g->record.moves[0]));
  EXPECT_EQ(summary_differences(*g), "");
}

// ---------------------------------------------------------------------------
// Book and pondering result: a move without a search

TEST(MachineMove, PlaysTheBookMoveWithoutSearching) {
  // 32-28 '+' (no replies), then 31-26 '-': White can only choose 32-28.
  const uint8_t bytes[] = {
      0x9c, 0x0c, '+', 0, 16, 0, 0, 0,  // 3228, next sibling at 16
      0,    0,    0,   0, 0,  0, 0, 0,  // its replies: none
      0x36, 0x0c, '-', 0, 0,  0, 0, 0,  // 3126, last of the list
      0,    0,    0,   0, 0,  0, 0, 0,
  };
  const std::string path = testing::TempDir() + "altai_search_book.bib";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);

  auto g = game_at("W:W31-50:B1-20");
  g->book.open(path);
  ASSERT_TRUE(g->book.is_open());
  g->bib_ouvertures = 1;
  g->machine_move(kWhite);
  std::remove(path.c_str());
  ASSERT_EQ(g->record.block.cursor, 1);
  EXPECT_EQ(move_text(g->record.moves[0]), "32-28");
  EXPECT_EQ(g->node_count, 0u);
  ASSERT_EQ(g->reports.size(), 1u);
  EXPECT_EQ(g->reports[0].score, 1);  // marked for the engine's side
}

TEST(MachineMove, PonderingHitIsPlayedAtOnceAndAMissIsSearched) {
  PvLine pondered;
  pv_clear(pondered);
  pv_set(pondered, make(31, 27), nullptr);
  for (const bool hit : {true, false}) {
    auto g = game_at("W:W31-50:B1-20");
    g->ponder_active = 1;
    g->expected_move = make(19, 23);
    g->opponent_move = hit ? make(19, 23) : make(19, 24);
    g->ponder_line = pondered;
    g->ponder_score = 123;
    g->ponder_time = 10;
    g->fixed_allocation = 3;
    g->max_depth_limit = 4;
    g->node_count = 777;
    g->machine_move(kWhite);
    EXPECT_EQ(g->ponder_active, 0) << hit;
    ASSERT_EQ(g->record.block.cursor, 1);
    if (hit) {
      EXPECT_EQ(move_text(g->record.moves[0]), "31-27");
      EXPECT_EQ(g->reports.back().score, 123);
      EXPECT_EQ(g->node_count, 777u);  // nothing searched
      EXPECT_TRUE(g->iterations().empty());
    } else {
      EXPECT_EQ(g->iterations().size(), 3u);      // depths 2 to 4
      EXPECT_LT(g->iterations()[0].nodes, 777u);  // the count started again
    }
  }
}

// ---------------------------------------------------------------------------
// Forced combinations: a sacrifice (or two, three) that forces captures,
// then a multiple capture. Each is checked first by an exhaustive search on
// material alone, then found by the engine.

int material(const ALTAI& g, int side) {
  const int white = 600 * g.code_counts[kWhiteMan] + 1800 * g.code_counts[kWhiteKing];
  const int black = 600 * g.code_counts[kBlackMan] + 1800 * g.code_counts[kBlackKing];
  return side == kWhite ? white - black : black - white;
}

// Full-width alpha-beta on material over depth plies, captures followed to
// their end.
int exhaustive(ALTAI& g, int side, int depth, int p, int alpha, int beta) {
  g.ply = p;
  const int n = g.generate_moves(side);
  if (n == 0) return -20000 + p;
  if (depth <= 0 && !g.captures_flag) return material(g, side);
  std::vector<Move> list(g.move_list(p), g.move_list(p) + n);
  int best = -30000;
  for (const Move& m : list) {
    g.make_move(m, side, p);
    const int v = -exhaustive(g, 1 - side, depth - 1, p + 1, -beta, -alpha);
    g.unmake_move(m, p, side);
    best = std::max(best, v);
    alpha = std::max(alpha, v);
    if (alpha >= beta) break;
  }
  return best;
}

using test::kCombinations;

TEST(ForcedWins, ExhaustiveSearchConfirmsEachCombination) {
  for (const auto& c : kCombinations) {
    int side = 0;
    auto g = game_at(c.fen, &side);
    const int base = material(*g, side);
    const auto moves = legal_moves(*g, side);
    int found = -30000, others = -30000;
    for (const Move& m : moves) {
      g->make_move(m, side, 1);
      const int v = -exhaustive(*g, 1 - side, c.plies - 1, 2, -30000, 30000);
      g->unmake_move(m, 1, side);
      if (move_text(m) == c.first)
        found = v;
      else
        others = std::max(others, v);
    }
    EXPECT_GE(found, base + 600) << c.fen;
    EXPECT_LE(others, found - 600) << c.fen << ": another move does as well";
  }
}

TEST(ForcedWins, EngineFindsEachCombination) {
  for (const auto& c : kCombinations) {
    int side = 0;
    auto g = game_at(c.fen, &side);
    g->max_depth_limit = 8;
    g->fixed_allocation = 1000;
    g->machine_move(side);
    ASSERT_EQ(g->record.block.cursor, 1) << c.fen;
    EXPECT_EQ(move_text(g->record.moves[0]), c.first) << c.fen << " (" << c.line << ")";
    EXPECT_GE(g->reports.back().score, 400) << c.fen;
  }
}

// ---------------------------------------------------------------------------
// Engine against engine: many short games from random openings. Searches
// are cut short by the stop flag set from the message pump at random
// moments; every move must be legal and the board and its summaries intact.

TEST(EngineGames, EveryMoveLegalAndBoardIntactAfterAborts) {
  std::mt19937 rng(20240531);
  auto g = std::make_unique<RecordingAltai>();
  g->bib_ouvertures = 0;
  g->fixed_allocation = 1000;
  int aborted = 0, moves_played = 0;
  for (int game = 0; game < 12; ++game) {
    // A random opening of 2 to 9 plies from the initial position.
    g->set_board(initial_position().board);
    int side = kWhite;
    const int opening = 2 + static_cast<int>(rng() % 8);
    for (int i = 0; i < opening; ++i) {
      const auto moves = legal_moves(*g, side);
      g->make_move(moves[rng() % moves.size()], side, 0);
      side = 1 - side;
    }
    g->set_board(g->terrain);
    g->record.block.cursor = 0;
    g->record.block.move_count = 0;
    g->game_plies = 0;

    for (int ply = 0; ply < 60; ++ply) {
      const auto moves = legal_moves(*g, side);
      const Board before = g->terrain;
      g->reports.clear();
      g->results.clear();
      g->max_depth_limit = 3 + static_cast<int>(rng() % 5);
      g->pump_interval = 20 + rng() % 200;
      const int stop_at = 1 + static_cast<int>(rng() % 12);
      g->pumps = 0;
      g->on_pump = [&] {
        if (g->pumps == stop_at) g->user_stop = 1;
      };
      std::string at_show = "not shown";
      g->on_show_move = [&](const Move&, int) {
        at_show = g->terrain == before ? summary_differences(*g) : "board differs";
      };
      g->machine_move(side);

      if (moves.empty()) {
        EXPECT_EQ(g->results, std::vector<int>{side == kWhite ? 0 : 2});
        break;
      }
      ASSERT_TRUE(g->results.empty());
      ASSERT_EQ(g->record.block.cursor, ply + 1);
      const Move played = g->record.moves[ply];
      ASSERT_TRUE(is_listed(moves, played))
          << "game " << game << " ply " << ply << ": " << move_text(played);
      ASSERT_EQ(at_show, "") << "game " << game << " ply " << ply;
      // The board after is the board before with the move played.
      auto expected = std::make_unique<HeadlessAltai>();
      expected->set_board(before);
      expected->make_move(played, side, 1);
      ASSERT_EQ(g->terrain, expected->terrain) << "game " << game << " ply " << ply;
      ASSERT_EQ(summary_differences(*g), "") << "game " << game << " ply " << ply;

      const auto it = g->iterations();
      const SearchReport& closing = g->reports.back();
      if (it.empty() || closing.nodes > it.back().nodes) ++aborted;
      ++moves_played;
      side = 1 - side;
    }
  }
  EXPECT_GT(moves_played, 300);
  EXPECT_GT(aborted, moves_played / 4) << "too few searches were cut short to test the abort";
}

// ---------------------------------------------------------------------------
// The bench signature: an intended change of the search or the evaluation
// updates this figure in the same commit.

constexpr uint64_t kBenchNodes = 5186143;

TEST(Bench, NodeTotalIsTheRecordedFigure) {
  auto g = std::make_unique<HeadlessAltai>();
  const BenchResult r = run_bench(*g);
  EXPECT_EQ(r.nodes, kBenchNodes);
}

// ---------------------------------------------------------------------------
// The command line

struct CliRun {
  int status;
  std::string out;
};

CliRun run_cli(const std::string& arguments) {
  const std::string command = std::string("'") + ALTAI_CLI + "' " + arguments + " 2>&1";
  CliRun r{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(SearchCommand, PrintsEachIterationThenTheMove) {
  const CliRun r = run_cli("search --depth 4");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::regex iteration(
      R"(depth ([0-9]+) score -?[0-9]+ time [0-9]+\.[0-9]{3} nodes [0-9]+ hits [0-9]+ pv( [0-9]{2}[-x][0-9]{2})+ ?)");
  const std::regex last(R"(bestmove [0-9]{2}[-x][0-9]{2} score -?[0-9]+ nodes [0-9]+ nps [0-9]+)");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(r.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 4u) << r.out;  // depths 2, 3, 4 and the move
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, iteration)) << lines[i];
    EXPECT_EQ(m[1], std::to_string(i + 2));
  }
  EXPECT_TRUE(std::regex_match(lines[3], last)) << lines[3];

  const CliRun forced = run_cli("search 'W:W32,45:B28,3' --depth 6");
  EXPECT_EQ(forced.status, 0);
  EXPECT_NE(forced.out.find("bestmove 32x23 score -32001"), std::string::npos) << forced.out;
}

TEST(SearchCommand, BadArgumentsChangeNothingAndSayWhy) {
  const char* cases[] = {
      "search --depth 0",
      "search --depth x",
      "search --time 0",
      "search --depth 3 --time 2",
      "search W:W99:B1",
      "search --frobnicate",
      "search --book /nonexistent/book.bib",
      "bench extra",
  };
  for (const char* c : cases) {
    const CliRun r = run_cli(c);
    EXPECT_EQ(r.status, 2) << c;
    EXPECT_EQ(r.out.rfind("altai-cli: ", 0), 0u) << c << ": " << r.out;
    EXPECT_EQ(r.out.find("bestmove"), std::string::npos) << c;
  }
}

}  // namespace
}  // namespace altai
