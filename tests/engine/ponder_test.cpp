// Thinking on the person's time through the headless flow (the reply it
// expects, the board restored, a command deferred meanwhile, the result used
// or dropped by the next computer move) and the analysis search.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/altai.h"
#include "game/game_flow.h"
#include "tests/game/flow_support.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::sq;
using Queue = std::vector<std::pair<int, int>>;

Move make(int from, int to, std::initializer_list<int> captured = {}) {
  Move m{};
  m.from = sq(from);
  m.to = sq(to);
  int i = 0;
  for (int c : captured) m.captured[i++] = sq(c);
  return m;
}

// What differs between the game's summaries and those rebuilt from its terrain.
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
  if (game.taken_count[0] != 0 || game.taken_count[1] != 0) d += "taken_count; ";
  return d;
}

std::vector<Move> legal_moves(const Board& board, int side) {
  auto g = std::make_unique<HeadlessAltai>();
  g->set_board(board);
  return test::generate(*g, side);
}

bool is_listed(const std::vector<Move>& moves, const Move& m) {
  for (const Move& x : moves)
    if (same_move(x, m)) return true;
  return false;
}

// A headless game whose clock moves only when a test says so, with the
// search reports kept and a hook in the message pump. A pondering search
// that nothing stops is ended with a failure instead of running on.
struct PonderGame {
  static constexpr int kMaxPumps = 200000;
  test::Flow f;
  HeadlessGame& g = *f.game;
  int64_t now = 1000;
  int pumps = 0;
  std::vector<SearchReport> reports;
  std::function<void()> pump;

  PonderGame() {
    g.seconds_source = [this] { return now; };
    g.bib_ouvertures = 0;
    g.fixed_allocation = 1;
    g.max_depth_limit = 4;
    g.refl_tps_adv = 1;
    g.on_search_info = [this](const SearchReport& r, const std::string&) { reports.push_back(r); };
    g.on_pump = [this] {
      if (pump) pump();
      if (++pumps == kMaxPumps) {
        ADD_FAILURE() << "the search was never stopped";
        g.stop_requested = 1;
      }
    };
  }

  // Mode "Joueur / Machine": the person plays 32-28, the engine answers;
  // the person's second turn (which ponders) is the next command.
  void to_second_turn() {
    f.new_game(kModeEngineBlack);
    ASSERT_TRUE(f.person_plays("32-28"));
    ASSERT_EQ(f.queued(), (Queue{{kCmdEngineMove, kBlack}}));
    f.mailbox.dispatch_one();
    ASSERT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}}));
    g.pump_interval = 200;  // pump often
    reports.clear();
  }

  std::vector<SearchReport> iterations() const {
    std::vector<SearchReport> out;
    for (const SearchReport& r : reports)
      if (r.marker == ' ' && !r.closing) out.push_back(r);
    return out;
  }
};

// ---------------------------------------------------------------------------
// Pondering in the game flow

TEST(Ponder, ResultUsedAfterTheExpectedReplyAndDroppedAfterAnother) {
  struct Case {
    const char* what;
    bool expected_reply;
    bool carry_on;  // continuer_refl_tps_adv
  };
  for (const Case c : {Case{"hit, played at once", true, false},
                       Case{"hit, searched on", true, true},
                       Case{"miss", false, false}}) {
    SCOPED_TRACE(c.what);
    PonderGame p;
    HeadlessGame& g = p.g;
    p.to_second_turn();
    g.continuer_refl_tps_adv = c.carry_on ? 1 : 0;
    ASSERT_GE(g.search_line.count, 2);
    const Move predicted = g.search_line.moves[1];
    const Board before = g.terrain;

    // The person clicks once two pondering iterations are done: the click
    // waits, as the window's handler makes it wait.
    int busy_pumps = 0;
    p.pump = [&] {
      ASSERT_EQ(g.engine_busy, 1);
      ++busy_pumps;
      if (p.iterations().size() >= 2 && g.pending_command == 0) {
        p.now += 5;
        g.defer(kCmdBoardClick);
      }
    };
    p.f.mailbox.dispatch_one();
    p.pump = nullptr;

    ASSERT_GT(busy_pumps, 0);
    EXPECT_EQ(g.engine_busy, 0);
    EXPECT_EQ(g.ponder_active, 1);
    EXPECT_TRUE(same_move(g.expected_move, predicted)) << move_text(g.expected_move);
    EXPECT_EQ(p.f.queued(), (Queue{{kCmdBoardClick, 0}}));
    const auto done = p.iterations();
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(done[0].depth, 4);
    EXPECT_EQ(done[1].depth, 5);
    EXPECT_EQ(g.ponder_score, done.back().score);
    EXPECT_EQ(g.ponder_time, 5);
    // The answer is a legal move of the engine after the expected reply.
    auto after = std::make_unique<HeadlessAltai>();
    after->set_board(before);
    after->make_move(predicted, kWhite, 0);
    ASSERT_GT(g.ponder_line.count, 0);
    EXPECT_TRUE(is_listed(legal_moves(after->terrain, kBlack), g.ponder_line.moves[0]));

    // The board, its summaries and the person's entry are as before.
    EXPECT_EQ(g.terrain, before);
    EXPECT_EQ(g.sav_terrain, before);
    EXPECT_EQ(summary_differences(g), "");
    const auto person = legal_moves(before, kWhite);
    ASSERT_EQ(g.entry_count, static_cast<int>(person.size()));
    EXPECT_EQ(g.entry_allowed, 1);
    for (int i = 0; i < g.entry_count; ++i) {
      EXPECT_TRUE(same_move(g.move_list(0)[i], person[static_cast<size_t>(i)])) << i;
      uint8_t path[kPathSize];
      g.capture_path(person[static_cast<size_t>(i)], path);
      int length = 0;
      while (length < kPathSize && path[length] != kPathEnd) ++length;
      EXPECT_EQ(0, std::memcmp(path, g.entry_paths[i], static_cast<size_t>(length))) << i;
    }

    // The deferred click runs, then the person's move completes.
    p.f.mailbox.dispatch_one();
    ASSERT_FALSE(g.screen.actions.empty());
    EXPECT_EQ(g.screen.actions.back(), "replay_board_click");
    int entry = -1;
    for (int i = 0; i < g.entry_count && entry < 0; ++i)
      if (same_move(g.move_list(0)[i], predicted) == c.expected_reply) entry = i;
    ASSERT_GE(entry, 0);
    ASSERT_TRUE(g.play_human_move(entry));
    ASSERT_EQ(p.f.queued(), (Queue{{kCmdEngineMove, kBlack}}));

    const PvLine pondered = g.ponder_line;
    const int pondered_score = g.ponder_score;
    const uint64_t ponder_nodes = g.node_count;
    p.reports.clear();
    p.f.mailbox.dispatch_one();
    EXPECT_EQ(g.ponder_active, 0);
    ASSERT_EQ(g.record.block.cursor, 4);
    const auto searched = p.iterations();
    if (c.expected_reply && !c.carry_on) {
      EXPECT_TRUE(same_move(g.record.moves[3], pondered.moves[0]));
      EXPECT_TRUE(searched.empty());
      ASSERT_FALSE(p.reports.empty());
      EXPECT_EQ(p.reports.back().score, pondered_score);
    } else {
      ASSERT_EQ(searched.size(), 3u);  // depths 2 to 4
      if (c.carry_on)
        EXPECT_GT(searched[0].nodes, ponder_nodes);  // the count carried on
      else
        EXPECT_LT(searched[0].nodes, ponder_nodes);  // a search from scratch
    }
  }
}

TEST(Ponder, FortWithThreadsPondersWithItsHelpersAndStopsWithThem) {
  PonderGame p;
  HeadlessGame& g = p.g;
  ASSERT_EQ(g.set_profile(EngineProfile::kFort), "");
  // The first move alone, so that the line pondered is the same every run
  // (after a reply found with helpers it could leave one legal move, which
  // is not pondered); then the helpers.
  p.to_second_turn();
  ASSERT_TRUE(g.set_threads(3));
  const Board before = g.terrain;
  // Per report: its nodes, then the main engine's and the helpers' counts
  // when it arrives (the main count has not moved since it was made).
  std::vector<std::array<uint64_t, 3>> counts;
  const auto keep = g.on_search_info;
  g.on_search_info = [&](const SearchReport& r, const std::string& text) {
    keep(r, text);
    counts.push_back({r.nodes, g.node_count, g.helper_nodes()});
  };
  p.pump = [&] {
    if (p.iterations().size() >= 2 && g.pending_command == 0) g.defer(kCmdBoardClick);
  };
  p.f.mailbox.dispatch_one();
  p.pump = nullptr;
  EXPECT_EQ(g.engine_busy, 0);
  EXPECT_EQ(g.ponder_active, 1);
  EXPECT_EQ(p.f.queued(), (Queue{{kCmdBoardClick, 0}}));
  EXPECT_GT(g.helper_nodes(), 0u);
  EXPECT_EQ(g.terrain, before);
  EXPECT_EQ(summary_differences(g), "");
  auto after = std::make_unique<HeadlessAltai>();
  after->set_board(before);
  after->make_move(g.expected_move, kWhite, 0);
  ASSERT_GT(g.ponder_line.count, 0);
  EXPECT_TRUE(is_listed(legal_moves(after->terrain, kBlack), g.ponder_line.moves[0]));
  // The reports count the helpers' nodes too: once the helpers have
  // searched, every later report counts more than the main engine's nodes.
  ASSERT_GE(p.iterations().size(), 2u);
  bool helpers_seen = false;
  for (size_t i = 0; i < counts.size(); ++i) {
    const auto [reported, main, helpers] = counts[i];
    EXPECT_GE(reported, main) << i;
    EXPECT_LE(reported, main + helpers) << i;
    if (helpers_seen) {
      EXPECT_GT(reported, main) << i;
    }
    helpers_seen = helpers_seen || helpers > 0;
  }
}

TEST(Ponder, CommandsGivenMeanwhileWaitAndOnlyTheLastRuns) {
  PonderGame p;
  HeadlessGame& g = p.g;
  p.to_second_turn();
  const Board before = g.terrain;
  int busy_pumps = 0;
  p.pump = [&] {
    if (g.engine_busy == 0) return;
    if (++busy_pumps != 3) return;
    // "Avancer" then "Reculer": both wait for the search to stop.
    p.f.mailbox.step_forward();
    p.f.mailbox.step_back();
    EXPECT_EQ(g.record.block.cursor, 2);
    EXPECT_TRUE(p.f.queued().empty());
  };
  p.f.mailbox.dispatch_one();
  EXPECT_EQ(busy_pumps, 3);  // stopped at the next check
  EXPECT_EQ(g.engine_busy, 0);
  EXPECT_EQ(g.terrain, before);
  EXPECT_EQ(summary_differences(g), "");
  EXPECT_EQ(p.f.queued(), (Queue{{kCmdBack, 0}}));

  // "Reculer" then runs as with the engine idle; back at the start the
  // person's turn does not ponder, and the stale result is forgotten.
  p.f.run();
  EXPECT_EQ(busy_pumps, 3);
  EXPECT_EQ(g.ponder_active, 0);

  PonderGame idle;
  idle.g.refl_tps_adv = 0;
  idle.to_second_turn();
  idle.f.run();
  idle.f.mailbox.step_back();
  idle.f.run();
  EXPECT_EQ(g.record.block.cursor, 0);
  EXPECT_EQ(g.record.block.cursor, idle.g.record.block.cursor);
  EXPECT_EQ(g.record.block.move_count, 2);
  EXPECT_EQ(g.terrain, p.f.boards[0]);
  EXPECT_EQ(g.terrain, idle.g.terrain);
  EXPECT_EQ(g.screen.lines, idle.g.screen.lines);
  EXPECT_EQ(g.entry_allowed, 1);
  EXPECT_EQ(g.human_side, kWhite);
}

TEST(Ponder, EndsByItselfOnAForcedAnswerAndDoesNothingWithoutAReply) {
  // Black's only move 23x32 leaves White the single capture 38x27.
  {
    PonderGame p;
    HeadlessGame& g = p.g;
    g.set_board(test::parse_fen("B:W28,38,43:B23,3").board);
    const Board before = g.terrain;
    p.pump = [&] { EXPECT_EQ(g.engine_busy, 1); };
    g.ponder(kWhite);
    EXPECT_EQ(g.engine_busy, 0);
    EXPECT_EQ(g.ponder_active, 1);
    EXPECT_TRUE(same_move(g.expected_move, make(23, 32, {28})));
    EXPECT_EQ(g.ponder_score, kSingleMove);
    ASSERT_EQ(g.ponder_line.count, 1);
    EXPECT_TRUE(same_move(g.ponder_line.moves[0], make(38, 27, {32})));
    EXPECT_EQ(g.terrain, before);
    EXPECT_EQ(summary_differences(g), "");
    EXPECT_TRUE(p.f.queued().empty());
  }
  // Black has no legal move: nothing is searched.
  {
    PonderGame p;
    HeadlessGame& g = p.g;
    g.set_board(test::parse_fen("B:W41,47:B36").board);
    const Board before = g.terrain;
    g.expected_move = make(1, 7);
    g.node_count = 55;
    g.ponder(kWhite);
    EXPECT_EQ(g.engine_busy, 0);
    EXPECT_EQ(g.ponder_active, 0);
    EXPECT_TRUE(same_move(g.expected_move, make(1, 7)));
    EXPECT_EQ(g.node_count, 55u);
    EXPECT_EQ(g.terrain, before);
    EXPECT_EQ(p.pumps, 0);
  }
}

TEST(Ponder, ExpectedMoveChoice) {
  // White to move: 46-41, 31-27, 31-26.
  const Board board = test::parse_fen("W:W31,46:B22,23").board;
  const Move none = [] {
    Move m{};
    m.from = kEmptySlot;
    return m;
  }();
  struct Case {
    const char* what;
    std::vector<Move> line;  // search_line of the last computer move
    Move killer1, killer2;   // of ply 2
    int expected_from, expected_to;  // 0: the first legal move
  };
  const std::vector<Case> cases = {
      {"predicted reply", {make(19, 24), make(31, 26)}, make(31, 27), none, 31, 26},
      {"predicted reply not legal here", {make(19, 24), make(32, 28)}, make(31, 27), none, 31, 27},
      {"line of one move", {make(19, 24)}, make(31, 27), none, 31, 27},
      {"second killer", {}, make(12, 17), make(31, 26), 31, 26},
      {"nothing known", {}, none, none, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto g = std::make_unique<HeadlessAltai>();
    g->set_board(board);
    g->human_side = kWhite;
    pv_clear(g->search_line);
    for (const Move& m : c.line) g->search_line.moves[g->search_line.count++] = m;
    g->killer_moves[2] = {c.killer1, c.killer2};
    Move chosen{};
    ASSERT_TRUE(g->choose_expected_move(chosen));
    const Move first = legal_moves(board, kWhite)[0];
    const Move want = c.expected_from == 0 ? first : make(c.expected_from, c.expected_to);
    EXPECT_TRUE(same_ends(chosen, want)) << move_text(chosen);
  }
  auto g = std::make_unique<HeadlessAltai>();
  g->set_board(test::parse_fen("B:W41,47:B36").board);
  g->human_side = kBlack;
  Move chosen{};
  EXPECT_FALSE(g->choose_expected_move(chosen));
}

// ---------------------------------------------------------------------------
// Analysis

TEST(AnalyseMove, AMoveThatIsNotLegalIsToldAndChangesNothing) {
  PonderGame p;
  HeadlessGame& g = p.g;
  g.set_board(test::parse_fen("W:W31,46:B22,23").board);
  const Board before = g.terrain;
  g.analysis_report.depth = 7;
  g.analysis_report.score = 321;
  g.analysis_report.root_moves = 9;
  pv_clear(g.search_line);
  pv_set(g.search_line, make(12, 18), nullptr);
  g.ponder_active = 1;
  g.elapsed = {3, 4};
  g.analyse_move(sq(32), sq(28), 1, kWhite, 1);
  ASSERT_EQ(g.screen.messages.size(), 1u);
  EXPECT_EQ(g.screen.messages[0].text, "Coup non trouvé 31-27");
  EXPECT_EQ(g.analysis_report.depth, 7);
  EXPECT_EQ(g.analysis_report.score, 321);
  EXPECT_EQ(g.analysis_report.root_moves, 9);
  ASSERT_EQ(g.search_line.count, 1);
  EXPECT_TRUE(same_move(g.search_line.moves[0], make(12, 18)));
  EXPECT_EQ(g.ponder_active, 1);
  EXPECT_EQ(g.elapsed, (std::array<int32_t, 2>{3, 4}));
  EXPECT_EQ(g.terrain, before);
  EXPECT_TRUE(p.reports.empty());
}

TEST(AnalyseMove, ASingleLegalMoveIsNotSearchedInEitherMode) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    PonderGame p;
    HeadlessGame& g = p.g;
    g.set_board(test::parse_fen("W:W32:B28,19").board);  // 32x14 is forced
    const Board before = g.terrain;
    // In mode 1 even a move that is not the forced one.
    g.analyse_move(sq(32), sq(27), 20, kWhite, mode);
    EXPECT_TRUE(g.screen.messages.empty());
    EXPECT_EQ(g.analysis_report.root_moves, 1);
    EXPECT_EQ(g.analysis_report.depth, 1);
    EXPECT_EQ(g.analysis_report.score, 0);
    EXPECT_EQ(g.analysis_report.allocation, 20);
    ASSERT_EQ(g.search_line.count, 1);
    EXPECT_TRUE(same_move(g.search_line.moves[0], make(32, 14, {28, 19})));
    EXPECT_EQ(g.node_count, 0u);
    EXPECT_EQ(g.elapsed[kWhite], 1);  // at least a second is charged
    EXPECT_EQ(g.terrain, before);
  }
}

TEST(AnalyseMove, ReportOfTheMovePlayedAndOfAllMoves) {
  // White to move, a man behind; 31-27 gives another away (22x31) and loses.
  const Board board = test::parse_fen("W:W31,46:B22,23").board;
  struct Result {
    SearchReport report;
    PvLine line;
  };
  auto analyse = [&](int from, int to, int mode, int threads) {
    PonderGame p;
    HeadlessGame& g = p.g;
    if (threads > 1) {
      // The standard evaluation, as without helpers.
      EXPECT_EQ(g.set_profile(EngineProfile::kFort, fort::kNoWeights), "");
      EXPECT_TRUE(g.set_threads(threads));
    }
    g.set_board(board);
    // The second runs out after the iteration of depth 4.
    g.on_search_info = [&](const SearchReport& r, const std::string&) {
      p.reports.push_back(r);
      if (r.marker == ' ' && r.depth == 4 && p.now == 1000) p.now += 1;
    };
    g.analyse_move(sq(from), sq(to), 1, kWhite, mode);
    EXPECT_EQ(g.terrain, board);
    EXPECT_EQ(summary_differences(g), "");
    EXPECT_EQ(g.elapsed[kWhite], 1);
    return Result{g.analysis_report, g.search_line};
  };
  // Alone, and with helpers searching the same root (only the move played in mode 1).
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const Result all = analyse(31, 27, 0, threads);
    const Result played = analyse(31, 27, 1, threads);
    EXPECT_EQ(all.report.depth, 4);
    EXPECT_LT(all.report.score, -300);
    EXPECT_GT(all.report.score, -kDecided);
    // A decided score ends the deepening at once.
    EXPECT_EQ(played.report.depth, 2);
    EXPECT_LT(played.report.score, -kDecided);
    for (const Result* r : {&all, &played}) {
      EXPECT_EQ(r->report.allocation, 1);
      EXPECT_EQ(r->report.marker, ' ');
      EXPECT_GT(r->report.nodes, 0u);
      ASSERT_GT(r->line.count, 0);
    }
    EXPECT_EQ(all.report.root_moves, 3);
    EXPECT_EQ(played.report.root_moves, 1);
    EXPECT_TRUE(same_move(played.line.moves[0], make(31, 27)));
    EXPECT_FALSE(same_ends(all.line.moves[0], make(31, 27)));
    EXPECT_TRUE(is_listed(legal_moves(board, kWhite), all.line.moves[0]));
  }
}

TEST(AnalyseMove, AbortKeepsTheLastFinishedIteration) {
  PonderGame p;
  HeadlessGame& g = p.g;
  g.set_board(test::parse_fen("W:W31-50:B1-20").board);
  const Board before = g.terrain;
  g.pump_interval = 100;
  bool jump = false;
  std::string line4;
  g.on_search_info = [&](const SearchReport& r, const std::string& text) {
    p.reports.push_back(r);
    if (r.marker == ' ' && r.depth == 4 && !jump) {
      jump = true;
      line4 = text;
    }
  };
  // Two seconds pass during the iteration of depth 5: past 1.8 x 1 second.
  p.pump = [&] {
    if (jump && p.now == 1000) p.now += 2;
  };
  g.analyse_move(0, 0, 1, kWhite, 0);
  ASSERT_TRUE(jump);
  EXPECT_EQ(g.analysis_report.depth, 4);
  EXPECT_EQ(g.analysis_report.root_moves, 9);
  EXPECT_EQ(std::string(g.line_text()), line4);
  EXPECT_EQ(g.terrain, before);
  EXPECT_EQ(summary_differences(g), "");
  EXPECT_EQ(g.elapsed[kWhite], 2);
  // The last two reports: the one kept, then with the final figures.
  ASSERT_GE(p.reports.size(), 2u);
  EXPECT_EQ(p.reports.back().depth, 4);
  EXPECT_EQ(p.reports.back().seconds, 2.0);
  EXPECT_EQ(p.reports.back().nodes, g.node_count);
}

}  // namespace
}  // namespace altai
