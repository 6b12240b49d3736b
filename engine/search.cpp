// The search: Negascout alpha-beta over a branching budget, with a
// quiescence search at the horizon, a transposition table from the third ply,
// extensions, extended futility pruning, a reduction in quiet lines where the
// side to move is behind in captures, multi-cut, and move ordering by table
// move, previous principal variation, killers and a history ratio.
//
// The standard profile's search knows no draw rule: its draws come only from
// the endgame databases and the evaluation. With the "fort" profile's draw
// rules on, repetitions and the ends of move counts score 0 in the tree.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/search_parts.h"
#include "rules/check.h"

namespace altai {

using namespace search_parts;

void Engine::clear_search_tables() {
  Move empty{};
  empty.from = kEmptySlot;
  for (auto& k : killer_moves) k = {empty, empty};
  clear_history();
  pv_hint.fill(empty);
  root_count = 0;
  root_ready = 0;
}

void Engine::clear_history() {
  for (auto& row : history_good) row.fill(0);
  for (auto& row : history_tried) row.fill(0);
  for (auto& row : history_score) row.fill(0);
}

void Engine::set_pv_hint(const PvLine& line) {
  Move empty{};
  empty.from = kEmptySlot;
  pv_hint.fill(empty);
  for (int k = 0; k < line.count && k + 1 < kPlies; ++k)
    pv_hint[static_cast<size_t>(k + 1)] = line.moves[k];
}

int64_t Engine::search_milliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               search_start_tick)
      .count();
}

void Engine::recalibrate_pump() {
  const int64_t ms = search_milliseconds();
  // Under a tenth of a second the rate is too noisy: count it as one second.
  const uint64_t per_second =
      ms < 100 ? node_count : node_count * 1000 / static_cast<uint64_t>(ms);
  pump_interval = static_cast<uint32_t>(std::max<uint64_t>(15000, per_second / 8));
}

void Engine::arm_clock() {
  const uint64_t interval = pump_interval != 0 ? pump_interval : 1;
  uint64_t at = node_count - node_count % interval + 10 % interval;
  if (at <= node_count) at += interval;
  next_clock_node = at;
}

bool Engine::clock_due() {
  // The clock is read at a node whose count is 10 modulo pump_interval; a
  // node that returns before its clock test lets that count pass unread.
  const bool due = node_count == next_clock_node;
  arm_clock();
  return due;
}

void Engine::store_killer(const Move& move, int p) {
  auto& k = killer_moves[static_cast<size_t>(p)];
  if (same_ends(move, k[0])) return;
  k[1] = k[0];
  k[0] = move;
}

bool Engine::select_move(int p, int i) {
  const int n = move_count(p);
  Move* list = move_list(p);
  int32_t* score = order_scores[static_cast<size_t>(p)].data();
  int best = i;
  bool descending = true;  // score[i..n-1] in order: this and every later step keep it
  for (int j = i + 1; j < n; ++j) {
    if (score[j] > score[best]) best = j;
    if (score[j] > score[j - 1]) descending = false;
  }
  if (best != i) {
    const Move m = list[i];
    list[i] = list[best];
    list[best] = m;
    const int32_t s = score[i];
    score[i] = score[best];
    score[best] = s;
  }
  return descending;
}

void Engine::sort_moves(int p) {
  const int n = move_count(p);
  for (int i = 0; i < n - 1; ++i)
    if (select_move(p, i)) return;
}

namespace {
// Origin and destination of a move as one number; 99 (an empty slot) as the
// origin matches no move.
inline uint32_t ends(int from, int to) {
  return static_cast<uint32_t>(from) | static_cast<uint32_t>(to) << 8;
}
inline uint32_t ends(const Move& m) {
  uint16_t e;
  std::memcpy(&e, &m.from, sizeof e);  // from, then to
  return e;
}
constexpr uint32_t kNoEnds = kEmptySlot;
}  // namespace

bool Engine::score_moves(int p, const TtEntry* entry, int child_kind) {
  const int n = move_count(p);
  Move* list = move_list(p);
  int32_t* score = order_scores[static_cast<size_t>(p)].data();
  const uint32_t table = entry != nullptr ? ends(entry->from, entry->to) : kNoEnds;
  const uint32_t hint = child_kind == 0 ? ends(pv_hint[static_cast<size_t>(p)]) : kNoEnds;
  const uint32_t k1 = ends(killer_moves[static_cast<size_t>(p)][0]);
  const uint32_t k2 = ends(killer_moves[static_cast<size_t>(p)][1]);
  // The table move, the hint and the killers take their scores through the
  // history row itself for the time of the loop: written lowest priority
  // first, so that the first of them in that order wins where two share
  // their ends, and put back in the opposite order. Ends off the board (an
  // empty slot) match no move and are not written.
  struct Patch {
    int32_t* cell;
    int32_t saved;
  };
  Patch patches[4];
  int patched = 0;
  const auto patch = [&](uint32_t e, int32_t v) {
    const uint32_t from = e & 0xff;
    const uint32_t to = e >> 8;
    if (from >= kSquares || to >= kSquares) return;
    int32_t* cell = &history_score[from][to];
    patches[patched++] = {cell, *cell};
    *cell = v;
  };
  patch(k2, kKiller2Score);
  patch(k1, kKiller1Score);
  patch(hint, kHintScore);
  patch(table, kTableMoveScore);
  const auto value = [&](const Move& m) -> int32_t { return history_score[m.from][m.to]; };
  // The first step of the sort as the scores are written: the first
  // greatest, and whether the list is in order already.
  int32_t previous = value(list[0]);
  score[0] = previous;
  int best = 0;
  int32_t best_score = previous;
  bool descending = true;
  for (int i = 1; i < n; ++i) {
    const int32_t v = value(list[i]);
    score[i] = v;
    descending &= v <= previous;
    if (v > best_score) {
      best = i;
      best_score = v;
    }
    previous = v;
  }
  while (patched > 0) {
    --patched;
    *patches[patched].cell = patches[patched].saved;
  }
  if (best != 0) {
    const Move m = list[0];
    list[0] = list[best];
    list[best] = m;
    score[best] = score[0];
    score[0] = best_score;
  }
  return descending;
}

void Engine::order_moves(int p, const TtEntry* entry, int child_kind) {
  const int n = move_count(p);
  if (n < 2 || score_moves(p, entry, child_kind)) return;
  for (int i = 1; i < n - 1; ++i)
    if (select_move(p, i)) return;
}

int Engine::quiescence(int ply, int alpha, int beta, int side, PvLine& line) {
  ++node_count;
  ALTAI_CHECK(alpha < beta, "alpha < beta");
  line.count = 0;
  if (ply >= kPlies - 1) return evaluate(ply, side);

  // 2-3. Stand pat, even when a capture is compulsory (the fort profile
  //      stands pat only without one, below).
  const bool fort_profile = fort.fort();
  if (!fort_profile) {
    const int stand = evaluate(ply, side);
    if (stand >= beta) return beta;
    if (stand > alpha) alpha = stand;
  }

  // 4. The clock only raises time_out here; the abort follows at the next
  //    stop check.
  if (node_count >= next_clock_node && clock_due()) {
    if (!ponder_active &&
        (static_cast<double>(seconds_now() - search_start) > 1.8 * time_allocated || user_stop ||
         (fort.limit_ms > 0 && fort_ms_elapsed() > fort.limit_ms)))
      time_out = 1;
  }

  // 5-6. Only captures (then every move), promotions and men entering the
  //    last rows are searched: the list holds only those.
  this->ply = ply;
  bool none = false;
  const int n = generate_forcing_moves(side, none);
  capture_depth[static_cast<size_t>(ply)] = longest_capture;
  if (none) return ply - kLost;
  // A side that must capture cannot keep the position's value.
  if (fort_profile && longest_capture == 0) {
    const int stand = evaluate(ply, side);
    if (stand >= beta) return beta;
    if (stand > alpha) alpha = stand;
  }

  const Move* list = move_list(ply);
  PvLine& child = child_lines[static_cast<size_t>(ply + 1)];
  int best = kNoScore;
  for (int i = 0; i < n; ++i) {
    const Move& m = list[i];
    ALTAI_CHECK(extends(m, terrain[m.from]), "forcing move");
    make_move(m, side, ply);
    const int score = -quiescence(ply + 1, -beta, -alpha, 1 - side, child);
    unmake_move(m, ply, side);

    if (stopped_after_move(*this)) return -kInfinity;

    if (score > best) {
      pv_set(line, m, &child);
      best = score;
    }
    if (score > alpha) {
      if (score >= beta) return beta;
      alpha = score;
    }
  }
  return alpha;
}

[[gnu::always_inline]] inline int Engine::descend(int ply, int depth, int alpha, int beta,
                                                 int side, int last_kind, int budget, int kind,
                                                 PvLine& line) {
  if (budget > 0) return search(ply, depth, alpha, beta, side, last_kind, budget, kind, line);
  return enter_node(ply, alpha, beta, side, budget, line);
}

int Engine::search(int ply, int depth, int alpha, int beta, int side, int last_kind, int budget,
                  int kind, PvLine& line) {
  if (const int v = enter_node(ply, alpha, beta, side, budget, line); v != kNodeGoesOn) return v;

  // 4. make_move saves the key and the two sums in the undo record of ply.
  // 5. The clock, once every pump_interval nodes.
  if (node_count >= next_clock_node && clock_due()) {
    if (!ponder_active) {
      time_out =
          static_cast<double>(seconds_now() - search_start) > 1.8 * time_allocated || user_stop ||
          (fort.limit_ms > 0 && fort_ms_elapsed() > fort.limit_ms);
      if (time_out) throw SearchAbort{};
    }
  }

  // 6. Kind of the children.
  int child_kind = kind == 0 ? 0 : -kind;

  // 7. The table, from the third ply. An entry found orders the moves and
  //    takes the store at the end even when it reaches too short. The list
  //    is made while the slot loads.
  TtEntry* entry = nullptr;
  int n = 0;
  if (ply >= 3) {
    prefetch_slot(tt_tables[side], tt_tables.mask(), position_key[1]);
    this->ply = ply;
    n = generate_moves(side);
    entry = tt_probe(side, ply);
    int v;
    if (entry != nullptr && entry->horizon >= game_plies + ply + depth &&
        table_decides(*entry, alpha, beta, v))
      return v;
  }

  // 8. Moves. The root list is generated and ordered once per search and
  //    reordered from that order in the later iterations.
  const bool multi_cut = last_kind == 0 && kind == -1 && budget >= 20 && beta == alpha + 1;
  bool sorted = true;
  if (ply == 1) {
    if (root_list(side, line, n)) return kSingleMove;
  } else {
    if (ply < 3) {
      this->ply = ply;
      n = generate_moves(side);
    }
    if (ply >= 2 && budget - n > 0)
      prefetch_children(tt_tables[1 - side], tt_tables.mask(), terrain, position_key[1],
                        move_list(ply), n);
    // The selection sort of order_moves places move i knowing only moves
    // 0..i-1, so its steps after the first can wait until move i is wanted:
    // a cutoff then spares the rest. Multi-cut trials and re-sorts need the
    // whole order.
    if (multi_cut) {
      order_moves(ply, entry, child_kind);
    } else if (n >= 2) {
      sorted = score_moves(ply, entry, child_kind);
    }
    capture_depth[static_cast<size_t>(ply)] = longest_capture;
  }

  // 9. No move: lost.
  if (n == 0) return ply - kLost;

  Move* list = move_list(ply);
  PvLine& child = child_lines[static_cast<size_t>(ply + 1)];
  const int other = 1 - side;
  const bool has_capture = capture_depth[static_cast<size_t>(ply)] != 0;

  // 10. Multi-cut: at null-window nodes off the principal variation after a
  //     quiet move, enough of the first moves failing high on a shallower
  //     search cut the node.
  if (multi_cut) {
    const int k = n / 2 < 6 ? n / 2 : 6;
    const int needed = n / 2 < 3 ? n / 2 : 3;
    int32_t* order = order_scores[static_cast<size_t>(ply)].data();
    int hits = 0;
    bool rescored = false;
    for (int i = 0; i < k; ++i) {
      const Move& m = list[i];
      const int kind_m = make_move(m, side, ply);
      if (fort.draw_rules)
        fort.reversible[static_cast<size_t>(ply)] = kind_m == 0 && is_king(terrain[m.to]);
      const int score = -descend(ply + 1, depth - 3, -beta, -beta + 1, other, kind_m,
                                 budget - n - 20, kind, child);
      unmake_move(m, ply, side);
      if (score >= beta) {
        if (++hits >= needed) return beta;
        if (order[i] == 0) {
          order[i] = score - beta + kMultiCutBase;
          rescored = true;
        }
      }
    }
    if (rescored) sort_moves(ply);
  }

  // 11-12. Futility and the reduction share one material estimate.
  bool futile = false;
  bool have_estimate = false;
  int estimate = 0;
  auto estimate_once = [&]() {
    if (!have_estimate) {
      estimate = material_estimate(side);
      have_estimate = true;
    }
    return estimate;
  };
  if (kind != 0 && last_kind == 0 && !has_capture && depth <= kFutilityDepth &&
      estimate_once() <= alpha - kFutilityMargin)
    futile = true;
  if (!futile && kind != 0 && ply > 3 && !has_capture &&
      capture_depth[static_cast<size_t>(ply - 1)] == 0 &&
      capture_depth[static_cast<size_t>(ply - 2)] == 0 &&
      taken_count[other] - taken_count[side] > 0 && estimate_once() + 1200 < alpha)
    depth -= 1;

  // 13. A single quiet move costs no depth.
  if (n == 1 && !has_capture) depth += 1;

  // 14. The moves.
  int best = kNoScore;
  const Move* best_move = &list[0];
  int bound = kBoundUpper;
  int scout = beta;
  int searched = 0;
  for (int i = 0; i < n; ++i) {
    if (!sorted && i > 0 && i < n - 1) sorted = select_move(ply, i);
    const Move& m = list[i];
    if (futile && !extends(m, terrain[m.from])) continue;
    const int kind_m = make_move(m, side, ply);
    const uint8_t placed = terrain[m.to];
    if (fort.draw_rules) fort.reversible[static_cast<size_t>(ply)] = kind_m == 0 && is_king(placed);
    const bool extend = kind_m != 0 || enters_last_rows(placed, m.to);
    const int new_depth = extend ? depth + 1 : depth;

    ++searched;
    int score;
    if (searched == 1) {
      score = -descend(ply + 1, new_depth - 1, -beta, -alpha, other, kind_m, budget - n,
                       child_kind, child);
    } else {
      score = -descend(ply + 1, new_depth - 1, -scout, -alpha, other, kind_m, budget - n,
                       child_kind, child);
      if (alpha < score && score < beta)
        score = -descend(ply + 1, new_depth - 1, -beta, -score, other, kind_m, budget - n,
                         child_kind, child);
    }
    unmake_move(m, ply, side);
    if (child_kind == 0) child_kind = 1;

    if (stopped_after_move(*this)) return -kInfinity;

    if (score > best) {
      pv_set(line, m, &child);
      if (score > alpha) {
        if (score >= beta) {
          // 15. Cutoff.
          store_killer(m, ply);
          if (ply >= 3) tt_store_node(entry, score, m, game_plies + ply + depth, kBoundLower, side);
          if (kind_m == 0)
            set_history(m.from, m.to, history_good[m.from][m.to] + 1, history_tried[m.from][m.to]);
          return score;
        }
        bound = kBoundExact;
        alpha = score;
      }
      best = score;
      best_move = &m;
    }
    if (kind_m == 0)
      set_history(m.from, m.to, history_good[m.from][m.to], history_tried[m.from][m.to] + 1);
    scout = alpha + 1;
  }

  // 16. Fail-soft result; a node whose moves were all pruned is worth at most
  //     alpha, as the table may have raised it (the alpha it was called with
  //     can be the window's bound, a false lost score).
  if (searched == 0) best = alpha;
  if (ply >= 3) tt_store_node(entry, best, *best_move, game_plies + ply + depth, bound, side);
  return best;
}

}  // namespace altai
