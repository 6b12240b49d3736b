// The evaluation graph of a game analysis: the played moves' scores along
// the game, drawn as SVG for the report (the window paints the same points).
#pragma once

#include <string>
#include <vector>

#include "rules/board.h"

namespace altai {

// One point of the evaluation graph: a judged move of the record that was
// searched (a forced move is not), with the played move's score turned to
// White's side.
struct GraphPoint {
  int ply = 0;      // index of the move in the record, from 0
  int number = 0;   // its move number, as the report's headers give it
  int mover = kWhite;
  int score = 0;    // engine units (600 = one man) from White's side, not clipped
  int marker = 0;   // as AnalysisOutcome::markers
  std::string move; // "32-28"
};

// The graph shows scores within +/- kGraphClip units (5 points); beyond
// (a decided or database score) a point stands on the edge.
inline constexpr int kGraphClip = 3000;
inline int graph_clipped(int score) {
  return score > kGraphClip ? kGraphClip : score < -kGraphClip ? -kGraphClip : score;
}

// A score in points, score / 600 with two decimals and its sign ("+0.50"),
// in every locale.
std::string graph_points_text(int score);

// The graph as an SVG element for the report: one circle per point
// (White's moves white, Black's black; a move with a better one ringed,
// orange within 100 units, red beyond, and linked to its verdict), x the
// moves played, y the clipped score, the zero line, axis texts in French
// through the language file. move_count is the record's length, start_side
// who moved first. Integers only: the same text on every run, in every locale.
std::string evaluation_graph_svg(const std::vector<GraphPoint>& points, int move_count,
                                 int start_side);

}  // namespace altai
