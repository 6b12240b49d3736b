// The board painter on rendered images: the cells, the ellipses of men and
// kings at two sizes, the flipped board, the frame and the saved bitmap.
#include <QTemporaryDir>
#include <QtTest>

#include "app/board_painter.h"

using namespace altai;

namespace {

constexpr QRgb kBackground = 0xFF00FF;  // a colour the painter never uses

QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kBackground);
  return img;
}

QRgb at(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Bounding box of the pixels of colour (or, with any_but, of every other colour).
QRect box(const QImage& img, QRgb colour, bool any_but = false) {
  int x1 = img.width(), y1 = img.height(), x2 = -1, y2 = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((at(img, x, y) == colour) != any_but) {
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
  return x2 < 0 ? QRect() : QRect(QPoint(x1, y1), QPoint(x2, y2));
}

QImage piece(int value, int w, int h, int left, int top, int index = 0, bool flipped = false) {
  QImage img = canvas(left + 10 * w + 4, top + 10 * h + 4);
  QPainter p(&img);
  DrawPiece(p, flipped, value, index, w, h, left, top);
  return img;
}

}  // namespace

class TestBoardPainter : public QObject {
  Q_OBJECT
 private slots:
  void cells_of_squares() {
    const struct { int index; bool flipped; int column, row; } cases[] = {
        {0, false, 1, 0}, {4, false, 9, 0}, {5, false, 0, 1}, {49, false, 8, 9},
        {49, true, 1, 0}, {0, true, 8, 9}, {27, false, 4, 5},
    };
    for (const auto& c : cases) {
      int column = -1, row = -1;
      SquareToCell(c.flipped, c.index, column, row);
      QCOMPARE(column, c.column);
      QCOMPARE(row, c.row);
    }
  }

  // The ellipses' rectangles (right and bottom left out) seen as the union of
  // the painted pixels, and the edge colour showing under the face.
  void man_and_king_on_small_cells() {
    // White man on square 1, 18-unit cells at (2, 2): black over (20,16)-(38,6),
    // white over (20,16)-(38,5).
    QImage man = piece(1, 18, 18, 2, 2);
    QCOMPARE(box(man, kBackground, true), QRect(QPoint(20, 5), QPoint(37, 15)));
    QCOMPARE(box(man, 0xFFFFFF).top(), 5);
    // King: (20,17)-(38,7) black, (20,17)-(38,6) white, (20,15)-(38,4) black,
    // (20,14)-(38,4) white.
    QImage king = piece(2, 18, 18, 2, 2);
    QCOMPARE(box(king, kBackground, true), QRect(QPoint(20, 4), QPoint(37, 16)));
    // The lower face hides its edge; the upper disc's edge shows one row
    // below its face (row 14).
    QCOMPARE(box(king, 0x000000).bottom(), 14);
    QCOMPARE(at(king, 29, 14), QRgb(0x000000));
    QCOMPARE(at(king, 29, 13), QRgb(0xFFFFFF));
  }

  void man_and_king_on_window_sized_cells() {
    // Man on 72 x 70 cells at (0,0): (75,57)-(142,16) then (75,54)-(142,13).
    QImage man = piece(3, 72, 70, 0, 0);
    QCOMPARE(box(man, kBackground, true), QRect(QPoint(75, 13), QPoint(141, 56)));
    // Black man: white edge crescent at the bottom, black face above it.
    QCOMPARE(box(man, 0xFFFFFF).bottom(), 56);
    QCOMPARE(box(man, 0x000000), QRect(QPoint(75, 13), QPoint(141, 53)));
    // King: (75,62)-(142,21), (75,59)-(142,18), (75,53)-(142,12), (75,50)-(142,9).
    QImage king = piece(4, 72, 70, 0, 0);
    QCOMPARE(box(king, kBackground, true), QRect(QPoint(75, 9), QPoint(141, 61)));
    QCOMPARE(at(king, 108, 61), QRgb(0xFFFFFF));  // lower edge
    QCOMPARE(at(king, 108, 58), QRgb(0x000000));  // lower face
    QCOMPARE(at(king, 108, 52), QRgb(0xFFFFFF));  // upper edge below the upper face
    QCOMPARE(at(king, 108, 49), QRgb(0x000000));  // upper face
    // Values outside 1..4 draw nothing.
    QVERIFY(box(piece(0, 72, 70, 0, 0), kBackground, true).isNull());
    QVERIFY(box(piece(5, 72, 70, 0, 0), kBackground, true).isNull());
  }

  void flipped_board_puts_square_50_top_left() {
    QImage img = piece(1, 18, 18, 2, 2, 49, true);
    QCOMPARE(box(img, kBackground, true), QRect(QPoint(20, 5), QPoint(37, 15)));
  }

  void bare_board_and_frame() {
    QImage img = canvas(184, 184);
    Board empty{};
    {
      QPainter p(&img);
      DrawBoard(p, false, 18, 18, 2, 2, empty);
      DrawBitmapFrame(p, 2, 2, 180, 180, 2, 2);
    }
    QCOMPARE(at(img, 5, 5), QRgb(0xFFFFFF));   // top-left cell white
    QCOMPARE(at(img, 25, 5), QRgb(0xC0C0C0));  // its neighbour silver
    QCOMPARE(at(img, 5, 25), QRgb(0xC0C0C0));
    QCOMPARE(at(img, 25, 25), QRgb(0xFFFFFF));
    // A cell's overlap unit is painted by the next cell: column 20 is silver.
    QCOMPARE(at(img, 20, 10), QRgb(0xC0C0C0));
    QCOMPARE(at(img, 19, 10), QRgb(0xFFFFFF));
    // The frame: two black pixels along each edge, nothing of the background left.
    for (int i = 0; i < 184; ++i) {
      for (int d : {0, 1, 182, 183}) {
        QCOMPARE(at(img, i, d), QRgb(0x000000));
        QCOMPARE(at(img, d, i), QRgb(0x000000));
      }
    }
    QCOMPARE(at(img, 2, 2), QRgb(0xFFFFFF));
    QCOMPARE(at(img, 181, 181), QRgb(0xFFFFFF));
    QVERIFY(box(img, kBackground).isNull());
  }

  void saved_bitmap() {
    QTemporaryDir dir;
    Board board{};
    board[0] = kWhiteMan;
    board[49] = kBlackKing;
    const QString path = dir.filePath("damier.bmp");
    QVERIFY(SaveBoardBitmap(path, board, 18, 2));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("BM"));
    QImage img(path);
    QCOMPARE(img.size(), QSize(184, 184));
    QImage expected = canvas(184, 184);
    {
      QPainter p(&expected);
      DrawBoard(p, false, 18, 18, 2, 2, board);
      DrawBitmapFrame(p, 2, 2, 180, 180, 2, 2);
    }
    QCOMPARE(img.convertToFormat(QImage::Format_RGB32), expected);
    QVERIFY(!SaveBoardBitmap(dir.filePath("no/such/folder/x.bmp"), board, 18, 2));
  }
};

QTEST_MAIN(TestBoardPainter)
#include "tst_board_painter.moc"
