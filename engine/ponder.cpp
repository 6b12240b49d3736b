// Thinking on the person's time, the timed single-move search of the game
// analysis, and the endless analysis of the position shown.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/deepening.h"
#include "engine/engine.h"
#include "support/language.h"

namespace altai {

namespace {

constexpr int kPonderStartDepth = 4;
constexpr int kPonderWindow = 30;
constexpr int kAnalysisWindow = 80;
// The endless analysis: the first depth and the aspiration window of a computer move.
constexpr int kEndlessStartDepth = 2;
constexpr int kEndlessWindow = 80;

Move empty_slot() {
  Move m{};
  m.from = kEmptySlot;
  return m;
}

void clear_killers(Engine& g) {
  const Move empty = empty_slot();
  for (auto& k : g.killer_moves) k = {empty, empty};
}

// The evaluation's fixed terms for a search from the position on terrain.
void prepare_evaluation(Engine& g) {
  g.load_tempo_tables();
  g.count_pieces();
  g.set_phase();
  g.load_square_tables();
  g.reset_runaway_cache();
}

// The key and the two sums of the root, for the moves made at ply 0.
void save_root_undo(Engine& g) {
  UndoRecord& root = g.undo[0];
  root.saved_key[0] = g.position_key[0];
  root.saved_key[1] = g.position_key[1];
  root.saved_eval_sum = g.tempo_sum;
  root.saved_square_sum = g.square_sum;
}

}  // namespace

bool Engine::choose_expected_move(Move& out) {
  ply = 0;
  count_pieces();
  const int n = generate_moves(human_side);
  if (n == 0) return false;
  const Move* list = move_list(0);
  // The reply the last computer move predicted, when it can be played here.
  if (search_line.count >= 2) {
    for (int i = 0; i < n; ++i) {
      if (same_move(list[i], search_line.moves[1])) {
        out = list[i];
        return true;
      }
    }
  }
  if (n > 1) {
    for (const Move& killer : killer_moves[2]) {
      for (int i = 0; i < n; ++i) {
        if (same_ends(list[i], killer)) {
          out = list[i];
          return true;
        }
      }
    }
  }
  out = list[0];
  return true;
}

void Engine::ponder(int side) {
  // 1.
  time_out = 0;
  pending_command = 0;
  engine_busy = 1;
  stop_requested = 0;
  engine_side = side;
  human_side = 1 - side;
  clear_killers(*this);
  root_count = 0;
  taken_count.fill(0);
  root_ready = 0;
  prepare_evaluation(*this);
  tt_clear();
  clear_history();
  compute_key();
  save_root_undo(*this);
  game_plies += 2;
  ponder_time = 0;

  // 2-3. Nothing to think about without pieces or without a reply.
  if (white_count == 0 || black_count == 0 || !choose_expected_move(expected_move)) {
    engine_busy = 0;
    return;
  }

  // 4-5. The expected reply on the board, and a root for the engine there.
  pv_clear(search_line);
  const Board before = terrain;
  make_move(expected_move, human_side, 0);
  prepare_evaluation(*this);
  tt_clear();
  compute_key();
  save_root_undo(*this);

  // 6.
  if (white_count == 0 || black_count == 0) {
    set_board(before);
    taken_count.fill(0);
    ply = 0;
    engine_busy = 0;
    return;
  }

  // 7.
  ponder_active = 1;
  stop_requested = 0;
  pump_count = 0;
  const int64_t start = seconds_now();
  node_count = 0;
  root_ready = 0;
  clear_killers(*this);
  tt_clear();
  compute_key();
  pv_hint.fill(empty_slot());
  reset_runaway_cache();
  int alpha = -kInfinity;
  int beta = kInfinity;
  int depth = kPonderStartDepth;
  arm_clock();
  start_helpers(side);

  // 8. No clock: only a stop request, a forced answer or a decided score
  //    ends the deepening. A stop lands here as an abort, or as a root that
  //    returns after the pump with stop_requested set.
  try {
    while (!stop_requested) {
      search_depth = depth;
      const int budget = 10 * depth;
      int score = profile_search(1, depth, alpha, beta, side, 0, budget, 0, search_line);
      if (score == kSingleMove) {
        if (!stop_requested) {
          ponder_line = search_line;
          ponder_score = kSingleMove;
          ponder_time = static_cast<int32_t>(seconds_now() - start);
        }
        break;
      }
      if (stop_requested) break;
      if (score >= beta) {
        set_pv_hint(search_line);
        score = profile_search(1, depth, score, kInfinity, side, 0, budget, 0, search_line);
      } else if (score <= alpha) {
        set_pv_hint(search_line);
        score = profile_search(1, depth, -kInfinity, score, side, 0, budget, 0, search_line);
      }
      // A re-search stopped by the pump returns no score worth keeping.
      if (stop_requested) break;
      set_pv_hint(search_line);
      ponder_line = search_line;
      ponder_score = score;
      ponder_time = static_cast<int32_t>(seconds_now() - start);
      alpha = score - kPonderWindow;
      beta = score + kPonderWindow;
      report_search(iteration_report(*this, depth, score, start, 0), line_text());
      if (score > kDecided || score < -kDecided) break;
      ++depth;
    }
  } catch (const SearchAbort&) {
    // The board stands where the search stopped; it is rebuilt below.
  }
  stop_helpers();

  // 9. The position before the expected reply, every summary rebuilt.
  set_board(before);
  taken_count.fill(0);
  ply = 0;
  ponder_time = static_cast<int32_t>(seconds_now() - start);
  engine_busy = 0;
  if (stop_requested && pending_command != 0) post_deferred(pending_command);
}

void Engine::analyse_move(int origin, int destination, int seconds, int side, int mode) {
  // A move to analyse that is not legal here changes nothing.
  ply = 1;
  count_pieces();
  int n = generate_moves(side);
  int wanted = -1;
  for (int i = 0; i < n && wanted < 0; ++i)
    if (move_list(1)[i].from == origin && move_list(1)[i].to == destination) wanted = i;
  if (mode == 1 && n != 1 && wanted < 0) {
    show_message(TranslateString("ALTAI - Jeu de Dames (international 10x10)"),
                 TranslateString("Coup non trouvé ") + std::to_string(origin) + "-" +
                     std::to_string(destination));
    return;
  }

  // 1. The history tables keep the counts of the earlier analyses.
  stop_requested = 0;
  pump_count = 0;
  engine_side = side;
  human_side = 1 - side;
  clear_killers(*this);
  pv_clear(search_line);
  root_count = 0;
  taken_count.fill(0);
  prepare_evaluation(*this);
  compute_key();
  save_root_undo(*this);
  pv_hint.fill(empty_slot());

  // 2.
  search_start = seconds_now();
  search_start_tick = std::chrono::steady_clock::now();
  carried_seconds = 0;
  time_out = 0;
  time_allocated = seconds <= 0 || seconds > kMaxAllocation ? 1 : seconds;
  tt_clear();
  node_count = 0;
  ponder_active = 0;
  last_line.count = 0;
  last_score = 0;
  int depth = 1;
  int alpha = -kInfinity;
  int beta = kInfinity;
  user_stop = 0;

  // 3. The root list, kept for every iteration.
  ply = 1;
  n = generate_moves(side);
  capture_depth[1] = longest_capture;
  root_count = n;
  root_ready = 1;
  const Board before = terrain;
  Move* list = move_list(1);
  analysis_report = iteration_report(*this, 0, 0, search_start, n);
  bool aborted = false;

  if (n == 1) {
    // 4. A forced move is not searched.
    pv_set(search_line, list[0], nullptr);
    analysis_report = iteration_report(*this, 1, 0, search_start, 1);
  } else {
    // 5. Only the move played, in mode 1.
    if (mode == 1) {
      for (int i = 0; i < n; ++i) {
        if (list[i].from == origin && list[i].to == destination) {
          std::swap(list[0], list[i]);
          break;
        }
      }
      root_count = 1;
      analysis_report.root_moves = 1;
    }
    // 6.
    std::memcpy(root_moves.data(), list, static_cast<size_t>(root_count) * sizeof(Move));
    arm_clock();
    start_helpers(side);

    // 7. Iterative deepening until the time is used, a decided score or the stop button.
    try {
      for (;;) {
        ++depth;
        if (depth >= kPlies - 1) break;
        SearchReport shown = analysis_report;
        const int64_t iteration_start = seconds_now();
        const int score = iterate(*this, depth, alpha, beta, side, shown, true);
        if (score == kSingleMove || time_out) break;
        if (search_line.count > 0) {
          last_line = search_line;
          last_score = score;
        }
        alpha = score - kAnalysisWindow;
        beta = score + kAnalysisWindow;
        set_pv_hint(search_line);
        analysis_report = iteration_report(*this, depth, score, search_start, root_count);
        report_search(analysis_report, line_text());

        if (score > kDecided || score < -kDecided) break;
        const int64_t now = seconds_now();
        if (time_allocated > 5 && now - iteration_start > time_allocated / 2) break;
        if (user_stop) break;
        if (now - search_start >= time_allocated) break;
      }
    } catch (const SearchAbort&) {
      aborted = true;
    }
    stop_helpers();
  }

  // 8. The board as it was; the last finished line.
  set_board(before);
  taken_count.fill(0);
  if (aborted && last_line.count > 0) search_line = last_line;
  report_search(analysis_report, line_text());
  const int64_t spent = std::max<int64_t>(1, seconds_now() - search_start);
  recalibrate_pump();
  SearchReport closing = analysis_report;
  closing.seconds = static_cast<double>(seconds_now() - search_start);
  closing.nodes = total_nodes();
  report_search(closing, line_text());
  charge_time(side, static_cast<int>(spent));
}

void Engine::analyse_position(int side) {
  // The interlock as while pondering: commands defer and stop the search.
  engine_busy = 1;
  pending_command = 0;
  analysis_interrupted = 0;
  prepare_search(side);
  fort.target_ms = fort.limit_ms = 0;
  if (fort.draw_rules) fort_prepare_root();
  // No time limit: the search ignores the clock and polls stop_requested.
  ponder_active = 1;
  expected_move = Move{};
  time_allocated = 0;
  tt_clear();
  node_count = 0;
  last_line.count = 0;
  last_score = 0;
  const Board before = terrain;
  // Commands wait for the next pump: twice as often as in a computer move,
  // about sixteen times a second, so that they act well within a quarter of
  // a second.
  pump_interval = std::max<uint32_t>(15000, pump_interval / 2);
  arm_clock();
  start_helpers(side);

  try {
    int alpha = -kInfinity;
    int beta = kInfinity;
    for (int depth = kEndlessStartDepth; depth < kPlies - 1 && !stop_requested; ++depth) {
      SearchReport shown = iteration_report(*this, depth, 0, search_start, 0);
      const int score = iterate(*this, depth, alpha, beta, side, shown, true);
      // A stop seen at the pump returns no score worth showing.
      if (stop_requested) break;
      report_search(iteration_report(*this, depth, score, search_start, 0), line_text());
      if (score == kSingleMove || score > kDecided || score < -kDecided) break;
      const int centre =
          std::clamp(score, -kInfinity + kEndlessWindow, kInfinity - kEndlessWindow);
      alpha = centre - kEndlessWindow;
      beta = centre + kEndlessWindow;
      set_pv_hint(search_line);
    }
  } catch (const SearchAbort&) {
    // The board stands where the search stopped; it is rebuilt below.
  }
  stop_helpers();

  set_board(before);
  taken_count.fill(0);
  ply = 0;
  recalibrate_pump();
  ponder_active = 0;
  human_side = side;
  engine_side = 1 - side;
  engine_busy = 0;
  if (stop_requested && pending_command != 0) {
    analysis_interrupted = 1;
    post_deferred(pending_command);
  }
}

}  // namespace altai
