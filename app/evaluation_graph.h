// The notebook's "Graphique" page: the evaluation graph of the last game
// analysis, drawn down the page (the moves from top to bottom as in the move
// list, the score across it, White's advantage to the right, clipped as in
// the report). A click on a point asks for the position after that move.
#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>
#include <vector>

#include "analysis/evaluation_graph.h"
#include "rules/move.h"

namespace altai {
class ALTAI;
}

// The page's tab: a small curve on its axes (the notebook has no room for
// a fourth title).
QIcon graph_tab_icon();

class EvaluationGraph : public QWidget {
 public:
  explicit EvaluationGraph(const altai::ALTAI& game, QWidget* parent = nullptr);

  // The points of an analysis of the game's record as it stands now.
  void set_analysis(std::vector<altai::GraphPoint> points);
  const std::vector<altai::GraphPoint>& points() const { return points_; }
  // Where point i is drawn.
  QPoint point_position(size_t i) const;
  // The point within a click's reach of pos, nearest first; -1 none.
  int point_at(QPoint pos) const;
  // The game's record still starts as the analysed one did (same start,
  // the analysed moves first); a graph of another game takes no clicks.
  bool shows_game() const;
  // The point last clicked, -1 none.
  int selected() const { return selected_; }

  // Told the number of moves played after the clicked point's move.
  std::function<void(int plies)> on_point_clicked;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QRect plot() const;
  int x_of(int score) const;
  int y_of(int plies) const;

  const altai::ALTAI& game_;
  std::vector<altai::GraphPoint> points_;
  int move_count_ = 0;
  int start_side_ = 1;
  uint8_t start_[50]{};
  std::vector<altai::Move> moves_;  // the analysed record
  int selected_ = -1;
};
