// The board's pictures, drawn by code once: the two wood textures the
// squares are cut from and the piece pictures, flat and in relief.
#pragma once

#include <QImage>

struct BoardPictures {
  // 325 x 325 wood: light squares and dark squares.
  QImage Img_CaseBlanche;
  QImage Img_CaseNoire;
  // 60 x 60 flat pieces on a transparent ground: white man and king, black
  // man and king.
  QImage Img_PB, Img_DB, Img_PN, Img_DN;
  // 60 x 48 men in relief (a disc seen from above and in front); a king in
  // relief is two of them stacked.
  QImage Img_pb3d, Img_pn3d;

  // Every picture, drawn the same way each time (the wood's grain is fixed).
  static BoardPictures make();
};

// A wood texture of size x size pixels: grain lines around a base colour,
// the same for the same seed.
QImage wood_texture(int size, QRgb light, QRgb dark, unsigned seed);
