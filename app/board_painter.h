// The board painter for surfaces other than the main window's board: image
// files, the clipboard picture, printer pages. Plain filled shapes in real
// geometry, so a board scales from a few pixels to printer dots.
#pragma once

#include <QPainter>
#include <QString>

#include "rules/board.h"

// Column and row 0..9 of square index 0..49 on the drawn board; flipped puts
// square 50 where square 1 is.
void SquareToCell(bool flipped, int index, int& column, int& row);

// The 100 cells (white where column + row is even, silver otherwise, each
// overlapping the next by one unit) from (left, top), then every piece.
void DrawBoard(QPainter& painter, bool flipped, int square_width, int square_height, int left,
               int top, const altai::Board& position);

// One piece of code value (1..4; anything else draws nothing) on square index.
void DrawPiece(QPainter& painter, bool flipped, int value, int index, int square_width,
               int square_height, int left, int top);

// The black frame around a board drawn at (x, y) of width w and height h:
// sides v wide left and right, hz wide top and bottom.
void DrawBitmapFrame(QPainter& painter, int x, int y, int w, int h, int v, int hz);

// The position drawn from White's side on an image of border x 2 + square x
// 10 pixels square with its frame, saved as a Windows bitmap. False when the
// file cannot be written.
bool SaveBoardBitmap(const QString& path, const altai::Board& position, int square, int border);
