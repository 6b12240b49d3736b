// The main window's small pictures drawn by code: the toolbar glyphs, the
// clock icon and the set-up page's piece shapes.
#include "app/window_glyphs.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

// Paints small pictures with QPainter, each call on a transparent pixmap of its own, in fixed
// pixel coordinates with the origin at the top left. The three functions share no state and keep
// nothing between calls. toolbar_glyph sets a common pen, then lets one case per glyph add its
// shapes, later shapes covering earlier ones; clock_icon and piece_shape draw one picture each. A
// QPixmap needs the application object, so none of them may be called before it exists.
QIcon toolbar_glyph(Glyph g) {
  QPixmap pm(20, 20);
  // A new QPixmap has undefined contents, so without this fill stray pixels could show around the
  // glyph.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x20, 0x30, 0x50), green(0x2E, 0x8B, 0x57), wood(0xC8, 0x8A, 0x4A);
  p.setPen(QPen(ink, 1.2));
  // Draws an arrow head 12 high, centred on y = 10, that points towards tip_x: left when tip_x is
  // less than base_x, right otherwise. The outline takes the pen set at the time of the call.
  auto triangle = [&](qreal tip_x, qreal base_x) {
    QPainterPath t;
    t.moveTo(tip_x, 10);
    t.lineTo(base_x, 4);
    t.lineTo(base_x, 16);
    t.closeSubpath();
    p.fillPath(t, green);
    p.drawPath(t);
  };
  switch (g) {
    // Cases that declare a path have braces of their own, since a jump to a later label may not
    // cross an initialised variable.
    case Glyph::Open: {
      p.setBrush(QColor(0xF0, 0xC8, 0x50));
      QPainterPath folder;
      folder.moveTo(2, 5);
      folder.lineTo(8, 5);
      folder.lineTo(10, 7);
      folder.lineTo(17, 7);
      folder.lineTo(17, 16);
      folder.lineTo(2, 16);
      folder.closeSubpath();
      p.drawPath(folder);
      p.setBrush(QColor(0xF8, 0xDC, 0x80));
      QPainterPath flap;
      flap.moveTo(4, 10);
      flap.lineTo(19, 10);
      flap.lineTo(17, 16);
      flap.lineTo(2, 16);
      flap.closeSubpath();
      p.drawPath(flap);
      break;
    }
    case Glyph::Save:
      p.setBrush(QColor(0x40, 0x60, 0xA0));
      p.drawRect(QRectF(3, 3, 14, 14));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 3, 8, 5));
      p.setBrush(QColor(0xD0, 0xD8, 0xE8));
      p.drawRect(QRectF(5, 11, 10, 6));
      break;
    case Glyph::Dxp:
      p.setBrush(QColor(0xD8, 0xE8, 0xF8));
      p.drawRect(QRectF(1, 3, 8, 7));
      p.drawRect(QRectF(11, 10, 8, 7));
      // The two connectors end on the box edges: one leaves the first box at y = 10 and meets the
      // second at x = 11, the other runs from the second back to x = 9.
      p.setPen(QPen(green, 1.6));
      p.drawLine(QPointF(5, 10), QPointF(5, 14));
      p.drawLine(QPointF(5, 14), QPointF(11, 14));
      p.drawLine(QPointF(15, 10), QPointF(15, 6));
      p.drawLine(QPointF(15, 6), QPointF(9, 6));
      break;
    case Glyph::Clipboard:
      p.setBrush(wood);
      p.drawRoundedRect(QRectF(3, 3, 14, 16), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5, 6, 10, 11));
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawRect(QRectF(7, 1.5, 6, 3));
      p.setPen(QPen(ink, 1));
      for (int y : {9, 12, 15}) p.drawLine(7, y, 13, y);
      break;
    case Glyph::Start:
      p.fillRect(QRectF(3, 4, 2.5, 12), ink);
      triangle(6, 12);
      triangle(11, 17);
      break;
    case Glyph::Back: triangle(5, 14); break;
    case Glyph::Forward: triangle(15, 6); break;
    // Start mirrored about x = 10, each x becoming 20 - x: the tip at 6 moves to 14.
    case Glyph::End:
      triangle(14, 8);
      triangle(9, 3);
      p.fillRect(QRectF(14.5, 4, 2.5, 12), ink);
      break;
    case Glyph::Replay: {
      p.setPen(QPen(green, 2.2));
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc runs
      // from 60 to 340 degrees, and the head sits at its 60 degree end.
      p.drawArc(QRectF(3, 3, 14, 14), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(13.5, 1.5);
      head.lineTo(17.5, 5.5);
      head.lineTo(12, 7.5);
      head.closeSubpath();
      p.fillPath(head, green);
      break;
    }
    case Glyph::Flip: {
      p.setPen(QPen(ink, 1.6));
      p.drawLine(QPointF(7, 3), QPointF(7, 17));
      p.drawLine(QPointF(13, 3), QPointF(13, 17));
      QPainterPath up, down;
      up.moveTo(7, 1);
      up.lineTo(3, 6);
      up.lineTo(11, 6);
      up.closeSubpath();
      down.moveTo(13, 19);
      down.lineTo(9, 14);
      down.lineTo(17, 14);
      down.closeSubpath();
      p.fillPath(up, ink);
      p.fillPath(down, ink);
      break;
    }
    case Glyph::Machine: {
      p.setBrush(QColor(0x70, 0x78, 0x88));
      p.drawRect(QRectF(4, 4, 12, 12));
      p.setPen(QPen(ink, 1.2));
      for (int i = 0; i < 3; ++i) {
        // Pins at 6.5, 10 and 13.5, the same on all four sides, so they stay centred on the body.
        const qreal at = 6.5 + 3.5 * i;
        p.drawLine(QPointF(at, 1), QPointF(at, 4));
        p.drawLine(QPointF(at, 16), QPointF(at, 19));
        p.drawLine(QPointF(1, at), QPointF(4, at));
        p.drawLine(QPointF(16, at), QPointF(19, at));
      }
      p.setBrush(QColor(0xF0, 0xC0, 0x40));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(10, 10), 3, 3);
      break;
    }
  }
  return QIcon(pm);
}

QPixmap clock_icon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
  p.setBrush(QColor(0xFF, 0xFC, 0xF0));
  p.drawEllipse(QPointF(8, 8.5), 6.5, 6.5);
  // This hand points to twelve, the shorter one below to about four.
  p.drawLine(QPointF(8, 8.5), QPointF(8, 4));
  p.drawLine(QPointF(8, 8.5), QPointF(11, 10));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRectF(6.5, 0.5, 3, 1.5));
  return pm;
}

QPixmap piece_shape(bool white) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(white ? QColor(Qt::black) : QColor(Qt::white), 1.5));
  p.setBrush(white ? Qt::white : Qt::black);
  // Radius 9.5 plus half the 1.5 pen is 10.25, which stays inside the 11 pixels from centre to
  // edge.
  p.drawEllipse(QPointF(11, 11), 9.5, 9.5);
  return pm;
}
