#include "app/label_relief.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

TLabelRelief::TLabelRelief(QWidget* owner)
    : QWidget(owner),
      sktexte(QStringLiteral("LabelRelief")),
      skfonte(QStringLiteral("Arial"), 12, QFont::Bold, true),
      skfonte_color(0xC0, 0xC0, 0xC0),
      skcolor_haut(0xFF, 0xFF, 0xFF),
      skcolor_bas(0x80, 0x80, 0x80) {
  // Nothing is filled behind the text: whatever is under the label shows.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  resize(120, 16);
}

void TLabelRelief::set_texte(const QString& text) {
  sktexte = text;
  update();
}

void TLabelRelief::set_fonte(const QFont& font) {
  skfonte = font;
  update();
}

void TLabelRelief::set_fonte_color(const QColor& color) {
  skfonte_color = color;
  update();
}

void TLabelRelief::set_enfonce(EnumRelief relief) {
  if (relief == skrelief) return;
  skrelief = relief;
  update();
}

void TLabelRelief::set_skcolor_haut(const QColor& color) {
  skcolor_haut = color;
  update();
}

void TLabelRelief::set_skcolor_bas(const QColor& color) {
  skcolor_bas = color;
  update();
}

void TLabelRelief::Paint(QPainter& painter) const {
  if (sktexte.isEmpty()) return;
  painter.save();
  painter.setFont(skfonte);
  painter.setBackgroundMode(Qt::TransparentMode);
  const int ascent = QFontMetrics(skfonte).ascent();
  auto text_at = [&](int x, int y, const QColor& color) {
    painter.setPen(color);
    painter.drawText(QPoint(x, y + ascent), sktexte);  // (x, y) is the text's top-left
  };
  // 1. Raised: light first, dark second; sunken: the other way round.
  const bool raised = skrelief == EnumRelief::relief;
  const QColor first = raised ? skcolor_haut : skcolor_bas;
  const QColor second = raised ? skcolor_bas : skcolor_haut;
  // 2.-3. The edges.
  text_at(0, 0, first);
  text_at(0, 1, first);
  text_at(2, 2, second);
  // 4. Always dark: the second colour raised, the first sunken.
  text_at(2, 1, raised ? second : first);
  // 5. The face.
  text_at(1, 1, skfonte_color);
  painter.restore();
}

void TLabelRelief::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}
