// The main window's small pictures drawn by code.
#pragma once

#include <QIcon>
#include <QPixmap>

enum class Glyph { Open, Save, Dxp, Clipboard, Start, Back, Forward, End, Replay, Flip, Machine };

// A toolbar button's 20 x 20 glyph.
QIcon toolbar_glyph(Glyph g);
// The 16 x 16 clock beside each side's time.
QPixmap clock_icon();
// A white circle, or a black one with a white outline (the set-up page's shapes).
QPixmap piece_shape(bool white);
