// The computer's move: book, pondering result, iterative deepening with an
// aspiration window, and the search report.
#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "engine/deepening.h"
#include "engine/engine.h"

namespace altai {

namespace {

constexpr int kAspiration = 80;
constexpr int kLineTextMoves = 66;

}  // namespace

void Engine::prepare_search(int side) {
  // 1.
  stop_requested = 0;
  pump_count = 0;
  engine_side = side;
  human_side = 1 - side;
  taken_count.fill(0);
  // 2-3. Piece sets, tables, and the evaluation's fixed terms for this search.
  clear_search_tables();
  pv_clear(search_line);
  load_tempo_tables();
  count_pieces();
  set_phase();
  load_square_tables();
  reset_runaway_cache();
  // 4.
  compute_key();
  UndoRecord& root = undo[0];
  root.saved_key[0] = position_key[0];
  root.saved_key[1] = position_key[1];
  root.saved_eval_sum = tempo_sum;
  root.saved_square_sum = square_sum;
  // 5.
  search_start = seconds_now();
  search_start_tick = std::chrono::steady_clock::now();
  carried_seconds = 0;
  time_out = 0;
}

const char* Engine::line_text() {
  char* out = line_text_buffer;
  const int n = std::min<int>(search_line.count, kLineTextMoves);
  for (int i = 0; i < n; ++i) {
    const std::string t = move_text(search_line.moves[i]);
    std::memcpy(out, t.data(), t.size());
    out += t.size();
    *out++ = ' ';
  }
  *out = '\0';
  return line_text_buffer;
}

void Engine::report_with_marker(SearchReport& r, int score, char marker) {
  r.depth = search_depth;
  r.score = score;
  r.seconds = static_cast<double>(seconds_now() - search_start + carried_seconds);
  r.marker = marker;
  report_search(r, line_text());
}

SearchReport iteration_report(const Engine& e, int depth, int score, int64_t start,
                              int root_moves) {
  SearchReport r;
  r.depth = depth;
  r.score = score;
  r.seconds = static_cast<double>(e.seconds_now() - start);
  r.nodes = e.total_nodes();
  r.table_hits = e.tt_hits;
  r.phase = e.phase;
  r.allocation = e.time_allocated;
  r.marker = ' ';
  r.root_moves = root_moves;
  return r;
}

int iterate(Engine& e, int depth, int alpha, int beta, int side, SearchReport& shown,
            bool counts) {
  e.search_depth = depth;
  const int budget = 10 * depth;
  e.compute_key();
  int score = e.profile_search(1, depth, alpha, beta, side, 0, budget, 0, e.search_line);
  if (score == kSingleMove) return score;
  if (searched_again(score, alpha, beta)) {
    if (counts) {
      shown.nodes = e.total_nodes();
      shown.table_hits = e.tt_hits;
    }
    const bool high = score >= beta;
    e.report_with_marker(shown, score, high ? '+' : '-');
    e.set_pv_hint(e.search_line);
    score = high ? e.profile_search(1, depth, score, kInfinity, side, 0, budget, 0, e.search_line)
                 : e.profile_search(1, depth, -kInfinity, score, side, 0, budget, 0, e.search_line);
  }
  if (e.time_out) {
    score = e.last_score;
    if (e.last_line.count > 0) e.search_line = e.last_line;
  }
  return score;
}

void Engine::machine_move(int side) {
  // 1-5.
  prepare_search(side);

  // 6.
  fort.target_ms = fort.limit_ms = 0;
  if (fort.draw_rules) fort_prepare_root();
  TimeShare share;
  if (fixed_allocation > 0) {
    time_allocated = std::min(fixed_allocation, kMaxAllocation);
  } else if (fort.millisecond_clock && share_time_ms(side, share)) {
    // The millisecond shares decide; the whole-second abort stays beyond them.
    fort.target_ms = share.target_ms;
    fort.limit_ms = share.limit_ms;
    time_allocated = static_cast<int32_t>(fort.limit_ms / 1000 + 2);
  } else {
    time_allocated = allocate_time(side);
  }

  report = SearchReport{};
  report.phase = phase;
  report.allocation = time_allocated;
  int score = 0;
  search_depth = 0;
  bool play_at_once = false;

  // 7. The book, in the opening and the middlegame.
  if (phase <= 1 && bib_ouvertures) {
    ply = 1;
    generate_moves(side);
    int index = 0, value = 0;
    if (book_move(1, index, value)) {
      pv_set(search_line, move_list(1)[index], nullptr);
      score = value;
      play_at_once = true;
      node_count = 0;  // nothing searched for this move
    }
  }

  // 8. A pondering result for the move the opponent really played.
  if (!play_at_once) {
    bool carried = false;
    if (ponder_active) {
      if (same_move(opponent_move, expected_move)) {
        carried = true;
        carried_seconds = ponder_time;
        search_start_tick -= std::chrono::seconds(ponder_time);
        search_line = ponder_line;
        score = ponder_score;
        if (!continuer_refl_tps_adv && ponder_time >= time_allocated && search_line.count > 0) {
          // Consumed: a later move must not take this line for its own.
          ponder_active = 0;
          play_at_once = true;
        }
      } else {
        ponder_active = 0;
        root_ready = 0;
      }
    }
    if (!carried) {
      // Fort keeps the table from one move of a game to its next: a horizon
      // counts from the game's start, so what it holds stays true.
      const int since = game_plies - fort.table_plies;
      if (!fort.fort() || fort.table_plies < 0 || since < 1 || since > 2) tt_clear();
      node_count = 0;
    }
    fort.table_plies = game_plies;
  }

  if (!play_at_once) {
    // 9.
    ponder_active = 0;
    last_line.count = 0;
    last_score = 0;
    int alpha = -kInfinity;
    int beta = kInfinity;
    int depth = 1;
    user_stop = 0;
    time_out = 0;
    score = 0;
    search_board = terrain;
    arm_clock();
    start_helpers(side);

    // 10. Iterative deepening; an abort lands at the end of the search.
    try {
      for (;;) {
        ++depth;
        if (depth >= kPlies - 1) break;
        const int64_t iteration_start = seconds_now();
        score = iterate(*this, depth, alpha, beta, side, report, false);
        if (score == kSingleMove || time_out) break;
        const int centre = std::clamp(score, -kInfinity + kAspiration, kInfinity - kAspiration);
        alpha = centre - kAspiration;
        beta = centre + kAspiration;
        set_pv_hint(search_line);
        report = iteration_report(*this, depth, score, search_start - carried_seconds, 0);
        report_search(report, line_text());
        last_line = search_line;
        last_score = score;

        if (score > kDecided || score < -kDecided) break;
        if (max_depth_limit > 0 && depth >= max_depth_limit) break;
        // The next iteration would take about twice this one's time or more.
        if (fort.target_ms > 0 && fort_ms_elapsed() >= fort.target_ms / 2) break;
        const int64_t now = seconds_now();
        if ((time_allocated > 5 && now - iteration_start > time_allocated / 2) || user_stop) break;
        // A one-second allocation would otherwise end on the second's edge
        // after the first shallow iterations.
        if (now - search_start == 1 && time_allocated == 1 && depth < 4) ++search_start;
        if (now - search_start >= time_allocated) break;
      }
    } catch (const SearchAbort&) {
      // The line holds the best root move finished in the interrupted
      // iteration; without one, the last finished iteration's line.
      if (search_line.count == 0) search_line = last_line;
    } catch (const std::exception& e) {
      report_engine_error(1, std::string("Pb dans machine joue : ") + e.what());
      if (search_line.count == 0) search_line = last_line;
    }
    stop_helpers();

    // 11. The board as it was, every summary rebuilt; a pump interval of
    //     about an eighth of a second at the speed just measured.
    set_board(search_board);
    taken_count.fill(0);
    recalibrate_pump();
  }

  // 12. Report, charge the time, play.
  report = iteration_report(*this, search_depth, score, search_start - carried_seconds, 0);
  report.closing = true;
  report_search(report, line_text());
  report.closing = false;
  if (fort.target_ms > 0) {
    charge_time_ms(side, fort_ms_elapsed());
    fort.target_ms = fort.limit_ms = 0;
  } else {
    const int64_t t = std::max<int64_t>(1, seconds_now() - search_start);
    charge_time(side, static_cast<int>(t));
  }
  if (score == -kLost + 1) {
    announce_result(human_side == kWhite ? 2 : 0);
    return;
  }
  if (search_line.count == 0) {
    // Stopped before any root move was searched: the first legal move.
    ply = 1;
    if (generate_moves(side) == 0) {
      announce_result(human_side == kWhite ? 2 : 0);
      return;
    }
    pv_set(search_line, move_list(1)[0], nullptr);
  }
  const Move m = search_line.moves[0];
  play_engine_move(m, side);
}

}  // namespace altai
