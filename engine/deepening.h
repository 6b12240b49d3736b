// Steps of the iterative deepening that the computer's move and the timed
// analysis of a move share.
#pragma once

#include <cstdint>

#include "engine/engine.h"

namespace altai {

// The figures of an iteration: depth and score, the seconds since start,
// the node and table counts, the phase, the allocation and root_moves.
SearchReport iteration_report(const Engine& engine, int depth, int score, int64_t start,
                              int root_moves);

// Whether a root score outside the window is searched again from it: not
// at ±kInfinity, where no window is left.
inline bool searched_again(int score, int alpha, int beta) {
  return (score >= beta && score < kInfinity) || (score <= alpha && score > -kInfinity);
}

// One iteration of the deepening at depth (nominal depth and budget
// 10 x depth) in the window alpha..beta. A score outside the window is shown
// in shown with its marker ('+' above, '-' below; with counts the node and
// table counts brought up to date first) and searched again on its open
// side. Returns the score, or kSingleMove for a root with one legal move.
// When time_out is set at the end the score is last_score, and search_line
// the last finished line when there is one.
int iterate(Engine& engine, int depth, int alpha, int beta, int side, SearchReport& shown,
            bool counts);

}  // namespace altai
