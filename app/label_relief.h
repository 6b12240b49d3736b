// TLabelRelief: one line of text drawn embossed, raised (relief) or sunken
// (creux), on a transparent background so that it can stand on a picture.
// The text is drawn four times in a light and a dark colour, offset by one
// or two pixels, then once in the font's colour on top.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

enum class EnumRelief { relief = 0, creux = 1 };

class TLabelRelief : public QWidget {
  Q_OBJECT

 public:
  // Defaults: text "LabelRelief", "Arial" 12 points bold italic in silver
  // (C0C0C0), raised, light white, dark grey (808080), 120 x 16 pixels.
  explicit TLabelRelief(QWidget* owner = nullptr);

  // Every setter repaints; set_enfonce only when the value changes.
  void set_texte(const QString& text);
  QString get_texte() const { return sktexte; }
  // The font's family, size and style; its colour is set apart.
  void set_fonte(const QFont& font);
  QFont get_fonte() const { return skfonte; }
  // The colour of the face (the font's colour).
  void set_fonte_color(const QColor& color);
  QColor get_fonte_color() const { return skfonte_color; }
  void set_enfonce(EnumRelief relief);
  EnumRelief get_enfonce() const { return skrelief; }
  void set_skcolor_haut(const QColor& color);
  QColor get_skcolor_haut() const { return skcolor_haut; }
  void set_skcolor_bas(const QColor& color);
  QColor get_skcolor_bas() const { return skcolor_bas; }

  // Draws the label with its top-left corner at the painter's origin.
  void Paint(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString sktexte;
  QFont skfonte;
  QColor skfonte_color;
  EnumRelief skrelief = EnumRelief::relief;
  QColor skcolor_haut;
  QColor skcolor_bas;
};
