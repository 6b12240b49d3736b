// What every form of the program shares.
#pragma once

#include <QFont>

// The forms' designed font: "MS Sans Serif" 8 points (fontconfig picks the
// nearest installed face), which the designed sizes and positions fit.
inline QFont form_font() { return QFont(QStringLiteral("MS Sans Serif"), 8); }
