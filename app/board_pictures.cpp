/*
 * Paints the board's textures and pieces into images, with no picture files. BoardPictures::make
 * calls wood_texture for the two woods and the piece functions for the rest. The wood takes its
 * colour from a sine wave over y, disturbed by Noise, whose values depend on coordinates and seed
 * alone. The pieces are vector shapes on transparent images, so the wood shows round them when
 * they are drawn on a square.
 */
#include "app/board_pictures.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Value noise on an integer lattice, smoothly interpolated; 0..1.
class Noise {
 public:
  explicit Noise(unsigned seed) : seed_(seed) {}

  // Blends the four lattice points round (x, y), first along x, then along y. At (2.5, 3) both
  // weights are exact: tx is 0.5 and ty is 0, giving the mean of lattice(2, 3) and lattice(3, 3).
  double at(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
    const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }

  // Three octaves.
  double fractal(double x, double y) const {
    // The weights 4, 2 and 1 add up to the divisor 7, which keeps the sum within 0..1.
    return (at(x, y) * 4 + at(x * 2.1, y * 2.1) * 2 + at(x * 4.3, y * 4.3)) / 7;
  }

 private:
  // The slope is zero at 0 and at 1, so neighbouring cells join without a visible crease; 0.25
  // becomes 0.15625.
  static double smooth(double t) { return t * t * (3 - 2 * t); }
  double lattice(int x, int y) const {
    // Unsigned arithmetic wraps by definition, so large products are harmless and a seed gives the
    // same lattice everywhere.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed_ * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0xFFFFFF);
  }
  unsigned seed_;
};

QRgb mix(QRgb a, QRgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}

QImage transparent_image(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels; without this fill, rubbish would show round the piece.
  img.fill(Qt::transparent);
  return img;
}

struct PieceColours {
  QColor face, shade, rim, ring;
};

PieceColours colours(bool white) {
  if (white) return {QColor(0xF6, 0xF2, 0xE6), QColor(0xC9, 0xC1, 0xAE), QColor(0x6E, 0x66, 0x58),
                     QColor(0xA8, 0x9F, 0x8C)};
  return {QColor(0x3A, 0x34, 0x30), QColor(0x14, 0x12, 0x10), QColor(0x05, 0x05, 0x05),
          QColor(0x6A, 0x62, 0x5C)};
}

// A flat man filling most of a 60 x 60 picture.
void paint_flat_man(QPainter& p, bool white) {
  const PieceColours c = colours(white);
  const QPointF centre(30, 30);
  QRadialGradient g(QPointF(22, 21), 34);
  // The black face needs a much stronger factor than the white one for its highlight to show.
  g.setColorAt(0, c.face.lighter(white ? 104 : 170));
  g.setColorAt(0.7, c.face);
  g.setColorAt(1, c.shade);
  p.setPen(QPen(c.rim, 1.6));
  p.setBrush(g);
  p.drawEllipse(centre, 27, 27);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.ring, 1.4));
  p.drawEllipse(centre, 19, 19);
  p.drawEllipse(centre, 11, 11);
}

// A crown on a flat man: the king.
void paint_crown(QPainter& p, bool white) {
  const QColor gold = white ? QColor(0xC8, 0x8A, 0x1E) : QColor(0xE8, 0xB8, 0x40);
  QPainterPath crown;
  crown.moveTo(17, 38);
  crown.lineTo(15, 23);
  crown.lineTo(22.5, 30);
  crown.lineTo(30, 19);
  crown.lineTo(37.5, 30);
  crown.lineTo(45, 23);
  crown.lineTo(43, 38);
  crown.closeSubpath();
  p.setPen(QPen(gold.darker(150), 1.2));
  p.setBrush(gold);
  p.drawPath(crown);
  p.drawRect(QRectF(17, 38.5, 26, 3.5));
  p.setBrush(gold.lighter(140));
  for (const QPointF& tip : {QPointF(15, 23), QPointF(30, 19), QPointF(45, 23)})
    p.drawEllipse(tip, 2.2, 2.2);
}

// A man in relief, 60 x 48: the top face as an ellipse over the side band.
void paint_relief_man(QPainter& p, bool white) {
  const PieceColours c = colours(white);
  const QRectF top(2, 2, 56, 30);
  const double band = 12;
  // Side band: the lower half of the face ellipse swept down by band.
  QPainterPath side;
  // Starts at the left end of the face, drops to the lower ellipse and follows its bottom half to
  // the right, then climbs and returns along the face's own bottom half. Positive sweeps run
  // anticlockwise in Qt, hence 180 on the way out and -180 on the way back.
  side.moveTo(top.left(), top.center().y());
  side.arcTo(top.translated(0, band), 180, 180);
  side.lineTo(top.right(), top.center().y());
  side.arcTo(top, 0, -180);
  side.closeSubpath();
  QLinearGradient sg(top.left(), 0, top.right(), 0);
  sg.setColorAt(0, c.shade.darker(white ? 115 : 100));
  sg.setColorAt(0.35, c.face.darker(white ? 108 : 80));
  sg.setColorAt(1, c.shade.darker(white ? 135 : 120));
  p.setPen(QPen(c.rim, 1.4));
  p.setBrush(sg);
  p.drawPath(side);
  // Grooves round the side.
  p.setPen(QPen(c.ring.darker(white ? 110 : 60), 1));
  p.setBrush(Qt::NoBrush);
  // drawArc counts in sixteenths of a degree, hence the factor 16; the groove lies 6 pixels down,
  // half the band.
  p.drawArc(top.translated(0, band / 2), 180 * 16, 180 * 16);
  // Face.
  QRadialGradient g(QPointF(22, 11), 34);
  g.setColorAt(0, c.face.lighter(white ? 104 : 170));
  g.setColorAt(0.8, c.face);
  g.setColorAt(1, c.shade);
  p.setPen(QPen(c.rim, 1.4));
  p.setBrush(g);
  p.drawEllipse(top);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(c.ring, 1.2));
  p.drawEllipse(top.adjusted(8, 4.5, -8, -4.5));
  p.drawEllipse(top.adjusted(17, 9, -17, -9));
}

QImage flat_piece(bool white, bool king) {
  QImage img = transparent_image(60, 60);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paint_flat_man(p, white);
  if (king) paint_crown(p, white);
  return img;
}

QImage relief_man(bool white) {
  QImage img = transparent_image(60, 48);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paint_relief_man(p, white);
  return img;
}

}  // namespace

QImage wood_texture(int size, QRgb light, QRgb dark, unsigned seed) {
  QImage img(size, size, QImage::Format_RGB32);
  // Different seeds keep the three fields from repeating each other's pattern.
  const Noise warp(seed), streak(seed + 7), knot(seed + 13);
  constexpr double kTau = 6.283185307179586;
  for (int y = 0; y < size; ++y) {
    // Format_RGB32 holds one 32-bit QRgb per pixel, which this cast relies on.
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < size; ++x) {
      // Grain runs along x: rings are bands in y, bent by a slow warp and
      // pulled round an occasional knot.
      const double bend = 26 * warp.fractal(x / 90.0, y / 70.0);
      const double k = knot.at(x / 140.0, y / 140.0);
      const double ring = std::sin((y + bend + 14 * k * k) * kTau / 23.0);
      // Dividing y by far less than x stretches the noise into thin streaks along the grain.
      const double fine = streak.fractal(x / 55.0, y / 1.7);
      // With ring in -1..1 and fine in 0..1, t stays between 0.155 and about 0.905 even after the
      // late wood, inside the range mix clamps to.
      double t = 0.55 + 0.22 * ring + 0.35 * (fine - 0.5);
      // Late wood: the dark edge of each ring.
      if (ring > 0.82) t -= 0.18 * (ring - 0.82) / 0.18;
      line[x] = mix(dark, light, t);
    }
  }
  return img;
}

BoardPictures BoardPictures::make() {
  BoardPictures b;
  // A 72 x 70 square cut from this texture stays inside it for offsets up to 253 across and 255
  // down.
  b.Img_CaseBlanche = wood_texture(325, qRgb(0xF2, 0xDB, 0xAE), qRgb(0xD4, 0xAE, 0x74), 11);
  b.Img_CaseNoire = wood_texture(325, qRgb(0x9A, 0x62, 0x34), qRgb(0x5C, 0x34, 0x16), 29);
  b.Img_PB = flat_piece(true, false);
  b.Img_DB = flat_piece(true, true);
  b.Img_PN = flat_piece(false, false);
  b.Img_DN = flat_piece(false, true);
  b.Img_pb3d = relief_man(true);
  b.Img_pn3d = relief_man(false);
  return b;
}
