// The program's own pictures, drawn by code: the icon, the splash picture
// and the about box's pictures.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The program's icon at size x size pixels: a corner of the board with a
// black man and a white man (resources/altai.svg draws the same).
QImage altai_icon_image(int size);
// The icon at the usual sizes, for the windows.
QIcon altai_icon();

// The splash picture: rows of the board with men at the top and the bottom,
// light in the middle where the name and version stand.
QPixmap splash_picture(QSize size = QSize(271, 212));

// The about box's logo (the name on a wooden strip) and the small picture of
// the dedication (a king: two men stacked).
QPixmap about_logo(QSize size);
QPixmap king_picture(int size);
