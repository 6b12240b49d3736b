/*
 * Turns what the window shows into clipboard content. List rows become text; the board becomes a
 * picture, either grabbed from the client widget as displayed or painted afresh from the game's
 * current position. clipboard_text and small_board_picture only build a value, and their callers
 * replace the clipboard's content.
 */
#include "app/clipboard_export.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPainter>

#include "app/altaier.h"
#include "app/board_painter.h"
#include "app/board_view.h"
#include "app/form1.h"

QString clipboard_text(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QStringLiteral("\r\n");
    // Only stops the loop early; the truncate below makes the exact cut, which can fall inside a
    // line or between its CR and LF.
    if (text.size() >= kClipboardTextLimit) break;
  }
  text.truncate(kClipboardTextLimit);
  return text;
}

QImage small_board_picture(const altai::Board& position, bool flipped) {
  QImage image(204, 204, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  DrawBoard(p, flipped, 20, 20, 2, 2, position);
  DrawBitmapFrame(p, 2, 2, 200, 200, 2, 2);
  return image;
}

void CopyScreenBoard(TForm1& form) {
  using namespace board_geometry;
  const QImage picture = form.client->grab(QRect(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  QApplication::clipboard()->setImage(picture);
}

void TForm1::Copier_dans_PP(int tag) {
  QListWidget* list = tag == 2 ? Lbx_Eval : tag == 0 ? Lbx_ListeCoups : nullptr;
  if (list == nullptr) return;
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  QApplication::clipboard()->setText(clipboard_text(lines));
}

void TForm1::DamierPetit1Click() {
  ALTAIER& g = *game_;
  QApplication::clipboard()->setImage(small_board_picture(g.terrain, g.board_flipped != 0));
}
