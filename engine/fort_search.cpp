// The "fort" profile's search: the standard node (budget horizon, the
// quiescence at its end, extensions, futility, multi-cut, the reduction of
// quiet lines behind in captures) with the draw rules, the table probed and
// stored from the second ply, late-move reductions (a quiet move late in
// the order at enough depth is searched one ply shallower on a null window
// first, and again in full when it beats alpha), a shallow search off the
// principal variation that cuts a node far above beta (probabilistic cut)
// and, near the horizon off the principal variation, late-move pruning.
#include <cstring>

#include "engine/engine.h"
#include "engine/search_parts.h"
#include "rules/check.h"

namespace altai {

using namespace search_parts;

namespace {

// The first ply whose node probes and stores the table (the root orders its
// own list).
constexpr int kTableFromPly = 2;
// Late-move reductions: from this nominal depth, for the quiet moves after
// the first kLateMoves searched ones (kLateMovesPv on the principal
// variation) whose ordering score is below the killers'.
constexpr int kReduceFromDepth = 3;
constexpr int kLateMoves = 3;
constexpr int kLateMovesPv = 5;
// Late-move pruning at the nodes whose children are the last (or the last
// two) before the horizon: the quiet moves after this many searched.
constexpr int kPruneAfterLast = 4;
constexpr int kPruneAfterNext = 7;
// The probabilistic cut: a node off the principal variation with fewer
// pieces than this and more depth is searched first at half the depth and
// half the budget on a null window this far above beta; a score at or above
// it cuts the node at beta.
constexpr int kProbCutPieces = 32;
constexpr int kProbCutAboveDepth = 4;
constexpr int kProbCutMargin = 540;  // nine tenths of a man

}  // namespace

int Engine::fort_search(int ply, int depth, int alpha, int beta, int side, int last_kind,
                        int budget, int kind, PvLine& line) {
  if (const int v = enter_node(ply, alpha, beta, side, budget, line); v != kNodeGoesOn) return v;

  if (node_count >= next_clock_node && clock_due()) {
    if (!ponder_active) {
      time_out =
          static_cast<double>(seconds_now() - search_start) > 1.8 * time_allocated || user_stop ||
          (fort.limit_ms > 0 && fort_ms_elapsed() > fort.limit_ms);
      if (time_out) throw SearchAbort{};
    }
  }

  int child_kind = kind == 0 ? 0 : -kind;

  // The table. An entry found orders the moves and takes the store at the
  // end even when it reaches too short. The list is made while the slot
  // loads.
  TtEntry* entry = nullptr;
  int n = 0;
  bool listed = false;
  if (ply >= kTableFromPly) {
    prefetch_slot(tt_tables[side], tt_tables.mask(), position_key[1]);
    this->ply = ply;
    n = generate_moves(side);
    listed = true;
    entry = tt_probe(side, ply);
    int v;
    if (entry != nullptr && entry->horizon >= game_plies + ply + depth &&
        table_decides(*entry, alpha, beta, v))
      return v;
  }

  // The probabilistic cut, searched on this node's own ply before its list is
  // made; the entry is read again, with the move that search stored.
  if (kind != 0 && beta == alpha + 1 && depth > kProbCutAboveDepth && ply >= kTableFromPly &&
      kSquares - code_counts[kEmpty] < kProbCutPieces && beta > -kDecided &&
      beta + kProbCutMargin < kDecided) {
    const int raised = beta + kProbCutMargin;
    if (fort_search(ply, depth / 2, raised - 1, raised, side, last_kind, budget / 2, kind, line) >=
        raised)
      return beta;
    line.count = 0;
    entry = tt_probe(side, ply);
    listed = false;  // that search made its own list on this ply
  }

  // Moves; the root list is generated and ordered once per search.
  const bool multi_cut = last_kind == 0 && kind == -1 && budget >= 20 && beta == alpha + 1;
  bool sorted = true;
  if (ply == 1) {
    if (root_list(side, line, n)) return kSingleMove;
  } else {
    if (!listed) {
      this->ply = ply;
      n = generate_moves(side);
    }
    if (budget - n > 0)
      prefetch_children(tt_tables[1 - side], tt_tables.mask(), terrain, position_key[1],
                        move_list(ply), n);
    if (multi_cut) {
      order_moves(ply, entry, child_kind);
    } else if (n >= 2) {
      sorted = score_moves(ply, entry, child_kind);
    }
    capture_depth[static_cast<size_t>(ply)] = longest_capture;
  }

  if (n == 0) return ply - kLost;

  Move* list = move_list(ply);
  int32_t* order = order_scores[static_cast<size_t>(ply)].data();
  PvLine& child = child_lines[static_cast<size_t>(ply + 1)];
  const int other = 1 - side;
  const bool has_capture = capture_depth[static_cast<size_t>(ply)] != 0;

  // Multi-cut.
  if (multi_cut) {
    const int k = n / 2 < 6 ? n / 2 : 6;
    const int needed = n / 2 < 3 ? n / 2 : 3;
    int hits = 0;
    bool rescored = false;
    for (int i = 0; i < k; ++i) {
      const Move& m = list[i];
      const int kind_m = make_move(m, side, ply);
      fort.reversible[static_cast<size_t>(ply)] = kind_m == 0 && is_king(terrain[m.to]);
      const int score = -fort_search(ply + 1, depth - 3, -beta, -beta + 1, other, kind_m,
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

  // Futility and the reduction behind in captures share one material estimate.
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

  // A single quiet move costs no depth.
  if (n == 1 && !has_capture) depth += 1;

  const int late_moves = kind == 0 ? kLateMovesPv : kLateMoves;
  const bool may_reduce = !has_capture && depth >= kReduceFromDepth;

  const bool prune_late = kind != 0 && !has_capture && budget <= 2 * n;
  const int late_limit = budget <= n ? kPruneAfterLast : kPruneAfterNext;

  int best = kNoScore;
  const Move* best_move = &list[0];
  int bound = kBoundUpper;
  int scout = beta;
  int searched = 0;
  for (int i = 0; i < n; ++i) {
    if (!sorted && i > 0 && i < n - 1) sorted = select_move(ply, i);
    const Move& m = list[i];
    if (futile && !extends(m, terrain[m.from])) continue;
    // Near the horizon, off the principal variation, the late quiet moves
    // are not searched once a move has kept the node from a lost score.
    if (prune_late && searched >= late_limit && best > -kDecided &&
        order[i] < kKiller2Score && !extends(m, terrain[m.from]))
      continue;
    const int kind_m = make_move(m, side, ply);
    const uint8_t placed = terrain[m.to];
    fort.reversible[static_cast<size_t>(ply)] = kind_m == 0 && is_king(placed);
    const bool extend = kind_m != 0 || enters_last_rows(placed, m.to);
    const int new_depth = extend ? depth + 1 : depth;

    ++searched;
    int score = 0;
    if (searched == 1) {
      score = -fort_search(ply + 1, new_depth - 1, -beta, -alpha, other, kind_m, budget - n,
                           child_kind, child);
    } else {
      // A late quiet move: one ply less (a ply costs this node's branching).
      bool full = true;
      if (may_reduce && !extend && searched > late_moves && order[i] < kKiller2Score) {
        score = -fort_search(ply + 1, new_depth - 2, -scout, -alpha, other, kind_m, budget - 2 * n,
                             child_kind, child);
        full = score > alpha;
      }
      if (full) {
        score = -fort_search(ply + 1, new_depth - 1, -scout, -alpha, other, kind_m, budget - n,
                             child_kind, child);
        if (alpha < score && score < beta)
          score = -fort_search(ply + 1, new_depth - 1, -beta, -score, other, kind_m, budget - n,
                               child_kind, child);
      }
    }
    unmake_move(m, ply, side);
    if (child_kind == 0) child_kind = 1;

    if (stopped_after_move(*this)) return -kInfinity;

    if (score > best) {
      pv_set(line, m, &child);
      if (score > alpha) {
        if (score >= beta) {
          store_killer(m, ply);
          if (ply >= kTableFromPly)
            tt_store_node(entry, score, m, game_plies + ply + depth, kBoundLower, side);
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

  // Every move pruned: the node is worth at most alpha, as the table may have
  // raised it (not the alpha it was called with, which can be the window's
  // bound: a false lost score).
  if (searched == 0) best = alpha;
  if (ply >= kTableFromPly)
    tt_store_node(entry, best, *best_move, game_plies + ply + depth, bound, side);
  return best;
}

}  // namespace altai
