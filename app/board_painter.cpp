// Board painter. Coordinates follow the drawing primitives of the program's
// first platform: a rectangle fill leaves out its right and bottom edges, an
// ellipse is inscribed in its rectangle with the same right and bottom
// edges left out.
#include "app/board_painter.h"

#include <QImage>
#include <algorithm>

namespace {

const QColor kLight(0xFF, 0xFF, 0xFF);
const QColor kDark(0xC0, 0xC0, 0xC0);

int to_int(double v) { return static_cast<int>(v); }

// Filled and outlined in one colour inside [x1, x2) x [y1, y2), the corners
// in either order.
void ellipse(QPainter& p, const QColor& colour, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  p.setPen(QPen(colour, 1));
  p.setBrush(colour);
  // Qt's aliased outline covers width + 1 pixels.
  p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

}  // namespace

void SquareToCell(bool flipped, int index, int& column, int& row) {
  if (flipped) index = 49 - index;
  row = index / 5;
  column = 2 * (index % 5) + (row % 2 == 0 ? 1 : 0);
}

void DrawBoard(QPainter& painter, bool flipped, int square_width, int square_height, int left,
               int top, const altai::Board& position) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setPen(QPen(Qt::black, 1));
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j)
      painter.fillRect(QRect(left + i * square_width, top + j * square_height, square_width + 1,
                             square_height + 1),
                       (i + j) % 2 == 0 ? kLight : kDark);
  for (int s = 0; s < altai::kSquares; ++s)
    if (position[static_cast<size_t>(s)] != 0)
      DrawPiece(painter, flipped, position[static_cast<size_t>(s)], s, square_width, square_height,
                left, top);
  painter.restore();
}

void DrawPiece(QPainter& painter, bool flipped, int value, int index, int square_width,
               int square_height, int left, int top) {
  if (value < 1 || value > 4) return;
  const bool white = value <= 2;
  const bool king = value == 2 || value == 4;
  const QColor face = white ? Qt::white : Qt::black;
  const QColor edge = white ? Qt::black : Qt::white;

  int column = 0, row = 0;
  SquareToCell(flipped, index, column, row);
  const double x = left + column * square_width;
  const double y = top + row * square_height;
  const double w = square_width;
  const double h = square_height;
  const double wu = w / 24;
  const double hu = 3 * h / 70;
  const int h2 = square_height / 2;
  // The base line, lifted to centre the piece in its cell.
  int b = to_int(y) + to_int(h - hu);
  b -= king ? to_int((h - h2 - 6 * hu) / 2) : to_int((h - h2 - 3 * hu) / 2);

  const int x1 = to_int(x + wu);
  const int x2 = to_int(x + w - wu + 1);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  ellipse(painter, edge, x1, to_int(b + hu), x2, to_int(b - hu - h2));
  ellipse(painter, face, x1, b, x2, to_int(b - 2 * hu - h2));
  if (king) {
    ellipse(painter, edge, x1, to_int(b - 2 * hu), x2, to_int(b - 4 * hu - h2));
    ellipse(painter, face, x1, to_int(b - 3 * hu), x2, to_int(b - 5 * hu - h2));
  }
  painter.restore();
}

void DrawBitmapFrame(QPainter& painter, int x, int y, int w, int h, int v, int hz) {
  // Each side as the band a pen of its width covers, the line's end point
  // left out.
  painter.save();
  const QColor black(Qt::black);
  painter.fillRect(QRect(x - v, y - hz, w + 1 + v, hz), black);      // top
  painter.fillRect(QRect(x - v, y + h, w + 1 + v, hz), black);        // bottom
  painter.fillRect(QRect(x - v, y - hz, v, h + 1 + hz), black);       // left
  painter.fillRect(QRect(x + w, y - hz, v, h + 1 + hz + 1), black);   // right
  painter.restore();
}

bool SaveBoardBitmap(const QString& path, const altai::Board& position, int square, int border) {
  const int size = border * 2 + square * 10;
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    DrawBoard(painter, false, square, square, border, border, position);
    DrawBitmapFrame(painter, border, border, square * 10, square * 10, border, border);
  }
  return image.save(path, "BMP");
}
