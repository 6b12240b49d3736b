// The board area of the main window. The board operations of the game
// object (ALTAIER, board_view.cpp) draw on a canvas that stands for the
// window's rectangle (9, 39)-(730, 740), frame included; the widget shows the
// canvas as it stands and passes mouse presses on in window coordinates.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

#include "app/board_pictures.h"

// Board geometry in window client coordinates.
namespace board_geometry {
inline constexpr int kSquareWidth = 72;
inline constexpr int kSquareHeight = 70;
inline constexpr int kBoardLeft = 10;   // squares from x 10 to 729
inline constexpr int kBoardTop = 40;    // and from y 40 to 739
inline constexpr int kFrameLeft = 9;    // frame (9, 39)-(731, 741), lines at
inline constexpr int kFrameTop = 39;    // x 9 and 730, y 39 and 740
inline constexpr int kFrameWidth = 722;
inline constexpr int kFrameHeight = 702;

// Top-left corner of square index s (0..49) on the window; square 1 is at
// (82, 40) and square 46 at (10, 670) unless the board is flipped, when
// square 50 takes square 1's place.
constexpr QPoint square_origin(int s, bool flipped) {
  const int t = flipped ? 49 - s : s;
  const int row = t / 5;
  return QPoint((2 * (t % 5) + (row % 2 == 0 ? 1 : 0)) * kSquareWidth + kBoardLeft,
                row * kSquareHeight + kBoardTop);
}
static_assert(square_origin(0, false) == QPoint(82, 40));
static_assert(square_origin(45, false) == QPoint(10, 670));
static_assert(square_origin(49, true) == QPoint(82, 40));
}  // namespace board_geometry

class BoardView : public QWidget {
  Q_OBJECT

 public:
  explicit BoardView(QWidget* parent = nullptr);

  // The picture of the board area; (0, 0) is the window's (9, 39).
  QImage& canvas() { return canvas_; }
  const QImage& canvas() const { return canvas_; }
  // A rectangle of the window in canvas coordinates, and back.
  static QRect to_canvas(const QRect& window_rect) {
    return window_rect.translated(-board_geometry::kFrameLeft, -board_geometry::kFrameTop);
  }
  // Shows the canvas within window_rect at the next paint.
  void show_area(const QRect& window_rect);

  // The wood and the pieces, drawn once with the window.
  const BoardPictures pictures;

  // A press of the left (0) or right (1) button at window coordinates; other
  // buttons are not passed on.
  std::function<void(int button, int x, int y)> on_mouse_down;
  // The left button released at window coordinates after the mouse was
  // dragged from where it was pressed.
  std::function<void(int x, int y)> on_drop;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage canvas_;
  QPoint press_at_;
  bool dragging_ = false;
};
