/*
 * Everything is painted on demand with QPainter, from three shared colours and one routine for a
 * man, and nothing is cached between calls. The icon is drawn in fixed units and scaled, while the
 * other pictures derive their measures from the size asked for. Those returning a QPixmap need the
 * application object to exist first; altai_icon_image gives a QImage, which altai_icon converts.
 */
#include "app/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kDarkSquare(0x7A, 0x4A, 0x22);
const QColor kLightSquare(0xE8, 0xC8, 0x90);
const QColor kGreen(0x46, 0xAE, 0x86);

// A flat man with a rim and a soft highlight, centred on c.
void draw_man(QPainter& p, QPointF c, qreal r, bool white) {
  const QColor base = white ? QColor(0xF4, 0xF1, 0xE8) : QColor(0x24, 0x22, 0x20);
  const QColor rim = white ? QColor(0x9A, 0x94, 0x88) : QColor(0x60, 0x5C, 0x58);
  // The light comes from the upper left: for r = 25 the gradient's centre is shifted by 8.75 both
  // ways and its radius is 32.5. Beyond that radius the base colour simply continues.
  QRadialGradient g(c - QPointF(r * 0.35, r * 0.35), r * 1.3);
  g.setColorAt(0, base.lighter(white ? 105 : 180));
  g.setColorAt(1, base);
  p.setPen(QPen(rim, qMax<qreal>(1, r / 10)));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  // Without clearing the brush, the inner ring (radius 15.5 for r = 25) would be filled and cover
  // the middle of the highlight.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(rim, qMax<qreal>(1, r / 14)));
  p.drawEllipse(c, r * 0.62, r * 0.62);
}

}  // namespace

QImage altai_icon_image(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the corners outside the rounded frame are never
  // painted.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on all lengths are in a 128 x 128 space: at size 32 the scale is 0.25 and a man's
  // radius of 25 becomes 6.25 pixels.
  p.scale(size / 128.0, size / 128.0);
  QPainterPath frame;
  frame.addRoundedRect(QRectF(2, 2, 124, 124), 16, 16);
  p.setClipPath(frame);
  p.fillRect(QRectF(0, 0, 128, 128), kLightSquare);
  p.fillRect(QRectF(64, 0, 64, 64), kDarkSquare);
  p.fillRect(QRectF(0, 64, 64, 64), kDarkSquare);
  draw_man(p, QPointF(96, 32), 25, false);
  draw_man(p, QPointF(32, 96), 25, true);
  // The 4-wide pen is centred on the path, so the clip would cut off its outer half. The path lies
  // 2 units inside the image, just enough room for that half.
  p.setClipping(false);
  p.setPen(QPen(kGreen, 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(frame);
  return img;
}

QIcon altai_icon() {
  QIcon icon;
  // Each size is painted afresh rather than shrunk from a large one, which keeps the pen's minimum
  // width in force.
  for (int s : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(altai_icon_image(s)));
  return icon;
}

QPixmap splash_picture(QSize size) {
  QPixmap pm(size);
  const int w = size.width(), h = size.height();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, h);
  bg.setColorAt(0, QColor(0xFB, 0xF8, 0xF0));
  bg.setColorAt(0.5, QColor(0xF1, 0xEC, 0xE2));
  bg.setColorAt(1, QColor(0xDC, 0xD6, 0xC8));
  p.fillRect(pm.rect(), bg);

  // One row of ten squares at the top (black men) and at the bottom (white).
  const qreal sq = w / 10.0;
  for (int row = 0; row < 2; ++row) {
    const qreal y = row == 0 ? 0 : h - sq;
    for (int i = 0; i < 10; ++i) {
      // Row 0 is dark at odd columns and row 1 at even ones, so the bottom left corner is dark, as
      // on the playing board, and each row gets five men.
      const bool dark = (i + row) % 2 == 1;
      const QRectF r(i * sq, y, sq, sq);
      p.fillRect(r, dark ? kDarkSquare : kLightSquare);
      if (dark) draw_man(p, r.center(), sq * 0.38, row == 1);
    }
  }
  p.setPen(QPen(kGreen, 2));
  p.drawLine(QPointF(0, sq + 2), QPointF(w, sq + 2));
  p.drawLine(QPointF(0, h - sq - 2), QPointF(w, h - sq - 2));

  // A soft green disc behind the name.
  QRadialGradient halo(QPointF(w / 2.0, h / 2.0), w * 0.42);
  QColor g1 = kGreen, g2 = kGreen;
  g1.setAlpha(70);
  g2.setAlpha(0);
  halo.setColorAt(0, g1);
  halo.setColorAt(1, g2);
  p.setPen(Qt::NoPen);
  p.setBrush(halo);
  // The gradient is a circle but the ellipse is flatter: at 271 x 212 it reaches about 114 across
  // and 59 down, so the green fades out fully at the sides and is still at about half strength at
  // the top and bottom.
  p.drawEllipse(QPointF(w / 2.0, h / 2.0), w * 0.42, h * 0.28);
  return pm;
}

QPixmap about_logo(QSize size) {
  QPixmap pm(size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient wood(0, 0, 0, size.height());
  wood.setColorAt(0, kLightSquare.lighter(110));
  wood.setColorAt(1, kLightSquare.darker(115));
  p.fillRect(pm.rect(), wood);
  p.setPen(QPen(kDarkSquare, 2));
  p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(true);
  // Pixels rather than points, so the lettering follows the strip and not the screen's resolution:
  // a height of 60 gives 40.
  f.setPixelSize(size.height() * 2 / 3);
  p.setFont(f);
  const QRect r = pm.rect();
  p.setPen(Qt::white);
  // Three passes make the letters look raised: white one pixel up and left, green one pixel down
  // and right, then the brown face over both.
  p.drawText(r.translated(-1, -1), Qt::AlignCenter, QStringLiteral("ALTAI"));
  p.setPen(kGreen.darker(140));
  p.drawText(r.translated(1, 1), Qt::AlignCenter, QStringLiteral("ALTAI"));
  p.setPen(kDarkSquare);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("ALTAI"));
  return pm;
}

QPixmap king_picture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal r = size * 0.36;
  // The lower man first, so that the upper one overlaps it. At size 100 the centres are at 60 and
  // 44 with radius 36, so the pair spans 8 to 96.
  draw_man(p, QPointF(size / 2.0, size * 0.60), r, true);
  draw_man(p, QPointF(size / 2.0, size * 0.44), r, true);
  return pm;
}
