// The evaluation graph page.
#include "app/evaluation_graph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

#include "app/form_style.h"
#include "game/altai.h"
#include "support/language.h"

using altai::kGraphClip;
using altai::TranslateString;

namespace {

QString tr_text(const char* french) { return QString::fromStdString(TranslateString(french)); }

constexpr int kPointsShown = kGraphClip / 600;
constexpr int kReach = 8;  // pixels around a point that a click takes

}  // namespace

QIcon graph_tab_icon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
  p.drawLine(QPointF(1.5, 1), QPointF(1.5, 14.5));
  p.drawLine(QPointF(1.5, 14.5), QPointF(15, 14.5));
  p.setPen(QPen(QColor(0x40, 0x60, 0xa0), 1.6));
  const QPointF curve[] = {{3, 9}, {6, 6}, {9, 10}, {12, 4}, {15, 5}};
  p.drawPolyline(curve, 5);
  return QIcon(pixmap);
}

EvaluationGraph::EvaluationGraph(const altai::ALTAI& game, QWidget* parent)
    : QWidget(parent), game_(game) {
  setFont(form_font());
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
}

// Must be called while the record is still the analysed one: its start, side and moves are copied
// here, and shows_game later compares the live record with that copy. The selection is an index
// into the old points, so it is dropped.
void EvaluationGraph::set_analysis(std::vector<altai::GraphPoint> points) {
  points_ = std::move(points);
  const altai::GameRecord& r = game_.record;
  move_count_ = r.block.move_count;
  start_side_ = r.block.start_side;
  std::memcpy(start_, r.block.start_position, sizeof start_);
  moves_.assign(r.moves, r.moves + std::max(move_count_, 0));
  selected_ = -1;
  update();
}

// True while the live record begins with the analysed moves. After an analysis of 40 moves, a
// record of 42 with the same first 40 still matches; one of 39 does not, and the length test also
// keeps the loop within the recorded moves.
bool EvaluationGraph::shows_game() const {
  const altai::GameRecord& r = game_.record;
  if (r.block.start_side != start_side_ || r.block.move_count < move_count_ ||
      std::memcmp(r.block.start_position, start_, sizeof start_) != 0)
    return false;
  for (size_t k = 0; k < moves_.size(); ++k) {
    const altai::Move& a = moves_[k];
    const altai::Move& b = r.moves[k];
    // Two captures can share their start and end squares yet take different pieces, so the
    // captured data is compared too.
    if (a.from != b.from || a.to != b.to || std::memcmp(a.captured, b.captured, sizeof a.captured))
      return false;
  }
  return true;
}

// Move numbers at the left, the score labels above.
QRect EvaluationGraph::plot() const { return QRect(28, 40, width() - 28 - 10, height() - 40 - 10); }

// Maps the clipped score onto the plot's columns, rounding to the nearest. With a plot 201 wide,
// the lower limit lands on column 0, score 0 on 100 and the upper limit on 200.
int EvaluationGraph::x_of(int score) const {
  const QRect p = plot();
  const int v = altai::graph_clipped(score);
  return p.left() + ((v + kGraphClip) * (p.width() - 1) + kGraphClip) / (2 * kGraphClip);
}

// Spreads the plies over the full height, 0 at the top. With 4 moves and a plot 101 high, one ply
// gives (100 + 2) / 4 = 25 pixels. A count of 0 is taken as 1 to avoid dividing by zero.
int EvaluationGraph::y_of(int plies) const {
  const QRect p = plot();
  const int n = std::max(move_count_, 1);
  return p.top() + (plies * (p.height() - 1) + n / 2) / n;
}

// ply counts from 0, so the point sits at ply + 1, the height of the position after its move; a
// click reports the same number.
QPoint EvaluationGraph::point_position(size_t i) const {
  const altai::GraphPoint& g = points_[i];
  return QPoint(x_of(g.score), y_of(g.ply + 1));
}

int EvaluationGraph::point_at(QPoint pos) const {
  int best = -1;
  // One more than the squared reach, so that the strict test accepts a distance of exactly 8
  // pixels (64 < 65) and refuses 6 by 6 (72). On a tie the earlier point stays.
  int best_distance = kReach * kReach + 1;
  for (size_t i = 0; i < points_.size(); ++i) {
    const QPoint d = point_position(i) - pos;
    const int distance = d.x() * d.x() + d.y() * d.y();
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void EvaluationGraph::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !shows_game()) return;
  const int i = point_at(e->position().toPoint());
  if (i < 0) return;
  selected_ = i;
  update();
  if (on_point_clicked) on_point_clicked(points_[static_cast<size_t>(i)].ply + 1);
}

void EvaluationGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm(font());
  if (points_.empty()) {
    p.drawText(rect(), Qt::AlignCenter, tr_text("Aucun coup analysé"));
    return;
  }
  const QRect area = plot();
  const bool current = shows_game();

  // Who is ahead on which side, the score labels, a line each point.
  p.drawText(QRect(area.left(), 2, area.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
             tr_text("Noirs"));
  p.drawText(QRect(area.left(), 2, area.width(), 16), Qt::AlignRight | Qt::AlignVCenter,
             tr_text("Blancs"));
  p.fillRect(area, Qt::white);
  for (int i = -kPointsShown; i <= kPointsShown; ++i) {
    const int x = x_of(i * 600);
    p.setPen(Qt::black);
    if (i == 0 || i == kPointsShown || i == -kPointsShown)
      p.drawText(QRect(x - 15, 20, 30, 16), Qt::AlignCenter,
                 (i > 0 ? QStringLiteral("+") : QString()) + QString::number(i));
    p.setPen(i == 0 ? QPen(Qt::black) : QPen(QColor(0xe0, 0xe0, 0xe0)));
    p.drawLine(x, area.top(), x, area.bottom());
  }
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(area.adjusted(0, 0, -1, -1));

  // Move numbers: White's move of each number shown, at least a line apart.
  const int b = start_side_ == altai::kWhite ? 0 : 1;
  const int n = std::max(move_count_, 1);
  const int last_number = (n - 1 + b) / 2 + 1;
  int step = 1;
  // Takes the first step whose labels are a text line plus 2 pixels apart. At 4 pixels a ply and a
  // font 16 high, steps 1 and 2 give 8 and 16, too little for 18, so 5 is used; if none fits, 50
  // stays.
  for (int candidate : {1, 2, 5, 10, 20, 50}) {
    step = candidate;
    if (2 * candidate * (area.height() - 1) / n >= fm.height() + 2) break;
  }
  p.setPen(Qt::black);
  int last_y = -fm.height();
  for (int m = 1; m <= last_number; m = m == 1 && step > 1 ? step : m + step) {
    // Plies played once White has made move m: 1, 3, 5 when White starts; 0, 2, 4 when Black does,
    // as Black's first move is alone in number 1.
    const int plies = std::max(2 * (m - 1) - b + 1, 0);
    if (plies > n) break;
    const int y = y_of(plies);
    if (y - last_y < fm.height()) continue;  // the 1 too near the first step
    last_y = y;
    p.drawText(QRect(0, y - 8, area.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(m));
  }

  // The points, joined in game order.
  const QColor line = current ? QColor(0x40, 0x60, 0xa0) : QColor(0xa0, 0xa0, 0xa0);
  QPainterPath path;
  for (size_t i = 0; i < points_.size(); ++i) {
    const QPoint at = point_position(i);
    if (i == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  p.setPen(QPen(line, 2));
  p.drawPath(path);
  for (size_t i = 0; i < points_.size(); ++i) {
    const altai::GraphPoint& g = points_[i];
    const QPoint at = point_position(i);
    const int r = g.marker == 2 ? 5 : 4;
    p.setBrush(g.mover == altai::kWhite ? Qt::white : Qt::black);
    p.setPen(g.marker == 2   ? QPen(QColor(0xe0, 0, 0), 2)
             : g.marker == 1 ? QPen(QColor(0xf0, 0x90, 0), 2)
                             : QPen(Qt::black, 1));
    p.drawEllipse(at, r, r);
    if (static_cast<int>(i) == selected_) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(QColor(0x20, 0x60, 0xe0), 2));
      p.drawEllipse(at, r + 4, r + 4);
    }
  }
  // Drawn last so that the note covers the curve.
  if (!current) {
    const QString note = tr_text("La partie n'est plus celle analysée");
    const QRect box(area.left(), area.bottom() - 22, area.width(), 20);
    p.fillRect(box, QColor(0xff, 0xff, 0xe0));
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, note);
  }
}
