// Copies to the clipboard: the move list or the evaluation list as text, the
// screen board or a small drawn board as a picture.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include "rules/board.h"

class TForm1;

// The most characters a text copy holds; a longer text is cut there.
inline constexpr int kClipboardTextLimit = 3999;

// Every line followed by CR LF, cut at kClipboardTextLimit characters.
QString clipboard_text(const QStringList& lines);

// The 204 x 204 picture of position: squares of 20 pixels at (2, 2) in
// their frame, flipped as the game's board is.
QImage small_board_picture(const altai::Board& position, bool flipped);

// The body of deferred command 20: the window's 722 x 702 board area from
// (9, 39), frame included, as it is shown, onto the clipboard.
void CopyScreenBoard(TForm1& form);
