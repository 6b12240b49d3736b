// Drawing the board: the canvas widget, and the board operations of the game
// object. Every square is composed off screen and put on the canvas in one
// piece; the canvas is what the window shows.
#include "app/board_view.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <cstring>

#include "app/altaier.h"
#include "app/form1.h"
#include "dxp/dxp_link.h"
#include "rules/board.h"

using namespace altai;
using namespace board_geometry;

// ---------------------------------------------------------------------------
// The widget

BoardView::BoardView(QWidget* parent)
    : QWidget(parent),
      pictures(BoardPictures::make()),
      canvas_(kFrameWidth, kFrameHeight, QImage::Format_RGB32) {
  // The image starts with undefined pixels; it stays black until the board is first drawn.
  canvas_.fill(Qt::black);
  setGeometry(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
  // paintEvent covers its whole area with the canvas, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// update only queues a paint, so a change reaches the screen when events are next processed, as
// pause does during an animation.
void BoardView::show_area(const QRect& window_rect) { update(to_canvas(window_rect)); }

void BoardView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect r = event->rect();
  p.drawImage(r.topLeft(), canvas_, r);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
  int button;
  if (event->button() == Qt::LeftButton)
    button = 0;
  else if (event->button() == Qt::RightButton)
    button = 1;
  else
    return;
  const QPoint at = event->position().toPoint();
  // Where the press began, for the drag test in mouseMoveEvent; a new press also ends any earlier
  // drag.
  press_at_ = at;
  dragging_ = false;
  if (on_mouse_down) on_mouse_down(button, at.x() + kFrameLeft, at.y() + kFrameTop);
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
  // A move event reports held buttons in buttons(), not button(). Once a drag has begun, further
  // moves have nothing to add.
  if (!(event->buttons() & Qt::LeftButton) || dragging_) return;
  // Below Qt's drag distance the movement counts as a shaky click and causes no drop.
  if ((event->position().toPoint() - press_at_).manhattanLength() < QApplication::startDragDistance())
    return;
  dragging_ = true;
  setCursor(Qt::ClosedHandCursor);
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  // A plain click ends here: on_mouse_down has already handled it at the press.
  if (event->button() != Qt::LeftButton || !dragging_) return;
  // Cleared before on_drop runs, so the handler finds the drag finished.
  dragging_ = false;
  unsetCursor();
  const QPoint at = event->position().toPoint();
  if (on_drop) on_drop(at.x() + kFrameLeft, at.y() + kFrameTop);
}

// ---------------------------------------------------------------------------
// The board operations of the game object

namespace {

// Square numbers: white "arial" 7 points (9 pixels on a 96 dpi screen).
QFont number_font() {
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(9);
  f.setStyleStrategy(QFont::NoAntialias);  // crisp digits
  return f;
}

QRect square_rect(QPoint origin) { return QRect(origin, QSize(kSquareWidth, kSquareHeight)); }

// The outline through (x + 1, y + 1), (x + 71, y + 1), (x + 71, y + 69),
// (x + 1, y + 69), (x + 1, y), pen width 2.
void draw_outline(QImage& canvas, QPoint origin, const QColor& colour) {
  // From window to canvas coordinates: the canvas begins at the frame's corner.
  const QPoint o = origin - QPoint(kFrameLeft, kFrameTop);
  QPainter p(&canvas);
  p.setPen(QPen(colour, 2));
  const QPoint pts[] = {o + QPoint(1, 1), o + QPoint(71, 1), o + QPoint(71, 69),
                        o + QPoint(1, 69), o + QPoint(1, 0)};
  p.drawPolyline(pts, 5);
}

const QColor kEntryBlue(0x00, 0x00, 0xFF);
const QColor kLastMoveMagenta(0xFF, 0x40, 0xFF);

}  // namespace

// The qualified name is needed: the member hides the free function of the same name.
QPoint ALTAIER::square_origin(int s) const { return board_geometry::square_origin(s, board_flipped); }

void ALTAIER::draw_number(QImage& target, QPoint at, int s) const {
  QPainter p(&target);
  p.setFont(number_font());
  p.setPen(Qt::white);
  // Two digits with a leading zero: index 6 gives "07", index 49 gives "50".
  char digits[3] = {static_cast<char>('0' + (s + 1) / 10), static_cast<char>('0' + (s + 1) % 10), 0};
  p.drawText(QRect(at, QSize(kSquareWidth, kSquareHeight)), Qt::AlignLeft | Qt::AlignTop,
             QString::fromLatin1(digits));
}

QImage ALTAIER::compose_square(int code, int s) const {
  const BoardPictures& pics = form_.board->pictures;
  const QPoint offset = texture_offsets[static_cast<size_t>(s)];
  // copy makes a separate image, so the number and the piece do not mark the shared texture.
  QImage square = pics.Img_CaseNoire.copy(QRect(offset, QSize(kSquareWidth, kSquareHeight)));
  // Comes before the painter below is opened, since draw_number opens its own and an image takes
  // one painter at a time. The piece then lies over the number.
  if (show_square_numbers) draw_number(square, QPoint(1, 0), s);
  QPainter p(&square);
  if (pieces_3d) {
    const bool white = is_white(static_cast<uint8_t>(code));
    const QImage& man = white ? pics.Img_pb3d : pics.Img_pn3d;
    if (is_man(static_cast<uint8_t>(code))) {
      p.drawImage(6, 13, man);
    } else if (is_king(static_cast<uint8_t>(code))) {
      // The lower disc first, then the upper one 14 pixels higher, so that it overlaps the lower
      // and leaves its side showing.
      p.drawImage(6, 18, man);
      p.drawImage(6, 4, man);
    }
  } else {
    const QImage* piece = nullptr;
    switch (code) {
      case kWhiteMan: piece = &pics.Img_PB; break;
      case kWhiteKing: piece = &pics.Img_DB; break;
      case kBlackMan: piece = &pics.Img_PN; break;
      case kBlackKing: piece = &pics.Img_DN; break;
      default: break;
    }
    if (piece) p.drawImage(6, 6, *piece);
  }
  return square;
}

void ALTAIER::draw_square(int code, int s) {
  BoardView& view = *form_.board;
  const QPoint origin = square_origin(s);
  {
    QPainter p(&view.canvas());
    // Replaces the whole 72 x 70 area, which also wipes any outline or cross on the square.
    // sav_terrain is neither read nor changed.
    p.drawImage(origin - QPoint(kFrameLeft, kFrameTop), compose_square(code, s));
  }
  view.show_area(square_rect(origin));
}

void ALTAIER::repaint_board() {
  BoardView& view = *form_.board;
  const BoardPictures& pics = view.pictures;
  {
    QImage& canvas = view.canvas();
    QPainter p(&canvas);
    // 1. The frame.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen covers width + 1 pixels, hence the - 1 to keep the right and bottom lines on
    // the canvas.
    p.drawRect(0, 0, kFrameWidth - 1, kFrameHeight - 1);
    // 2. The wood of every cell, light and dark, each from its own offsets.
    for (int column = 0; column < 10; ++column)
      for (int row = 0; row < 10; ++row) {
        const bool dark = (column + row) % 2 == 1;
        // Counted by cell, 0 to 99, so texture_offsets needs 100 entries; compose_square indexes
        // the same table by square, 0 to 49.
        const QPoint offset = texture_offsets[static_cast<size_t>(10 * column + row)];
        p.drawImage(QPoint(column * kSquareWidth + kBoardLeft - kFrameLeft,
                           row * kSquareHeight + kBoardTop - kFrameTop),
                    dark ? pics.Img_CaseNoire : pics.Img_CaseBlanche,
                    QRect(offset, QSize(kSquareWidth, kSquareHeight)));
      }
  }
  // 3. Pieces on their squares; the number alone on an empty one.
  for (int s = 0; s < kSquares; ++s) {
    // The inner block has closed its painter by now, as draw_square and draw_number each open one
    // on the same canvas.
    const uint8_t code = sav_terrain[static_cast<size_t>(s)];
    if (code != kEmpty)
      draw_square(code, s);
    else if (show_square_numbers)
      draw_number(view.canvas(), square_origin(s) - QPoint(kFrameLeft, kFrameTop), s);
  }
  // 4.
  draw_entry_marks();
  // Outlines come after the pieces, because draw_square would wipe them.
  show_last_move();
  // The wood was drawn without show_area, so the whole widget is marked for painting.
  view.update();
}

void ALTAIER::refresh_board() {
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t code = sav_terrain[static_cast<size_t>(s)];
    // Redraws just the squares whose code differs from last_drawn. draw_square does not record
    // what it draws there, so a square already changed by an animation can be drawn once more
    // here.
    if (code != last_drawn[static_cast<size_t>(s)]) {
      draw_square(code, s);
      last_drawn[static_cast<size_t>(s)] = code;
    }
  }
  show_piece_counts();
}

void ALTAIER::show_piece_counts() {
  int white = 0, black = 0;
  for (uint8_t code : sav_terrain) {
    if (is_white(code)) ++white;
    if (is_black(code)) ++black;
  }
  form_.Lbl_PB->setText(QString::number(white));
  form_.Lbl_PN->setText(QString::number(black));
}

// Draws over the square as it stands and leaves sav_terrain alone; the cross lasts until the
// square is next drawn.
void ALTAIER::mark_captured(int s) {
  BoardView& view = *form_.board;
  const QPoint o = square_origin(s) - QPoint(kFrameLeft, kFrameTop);
  {
    QPainter p(&view.canvas());
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(o + QPoint(1, 1), o + QPoint(71, 69));
    p.drawLine(o + QPoint(1, 69), o + QPoint(71, 1));
  }
  view.show_area(square_rect(square_origin(s)));
}

void ALTAIER::pause(int ms) {
  // The requested time is halved, then scaled: pause(100) waits 50 ms at 100 percent and 75 ms at
  // 150. Widening first keeps the product from overflowing an int.
  const qint64 wait = static_cast<qint64>(ms) / 2 * animation_percent / 100;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // Paint and timers go on; the person's clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Checked after the events, so even a wait of 0 lets queued paints through once.
    const qint64 left = wait - clock.elapsed();
    if (left <= 0) return;
    // Short sleeps keep painting and timers responsive, and the last one does not run past the end
    // by design.
    QThread::msleep(static_cast<unsigned long>(left < 5 ? left : 5));
  }
}

// Eight pauses, 400 ms in all at 100 percent. sav_terrain must already hold the piece at s, and
// the square is left drawn empty, so the caller has to draw the final state.
void ALTAIER::blink(int s) {
  for (int i = 0; i < 4; ++i) {
    draw_square(sav_terrain[static_cast<size_t>(s)], s);
    pause(100);
    draw_square(kEmpty, s);
    pause(100);
  }
  draw_square(kEmpty, s);
}

void ALTAIER::frame_square(int s) {
  const uint8_t code = sav_terrain[static_cast<size_t>(s)];
  // Redrawing the piece removes an earlier outline; an empty square is outlined as it stands.
  if (code != kEmpty) draw_square(code, s);
  draw_outline(form_.board->canvas(), square_origin(s), kLastMoveMagenta);
  form_.board->show_area(square_rect(square_origin(s)));
}

void ALTAIER::draw_entry_marks() {
  for (int s = 0; s < kSquares; ++s) {
    if (entry_marks[static_cast<size_t>(s)] == 0) continue;
    draw_outline(form_.board->canvas(), square_origin(s), kEntryBlue);
    form_.board->show_area(square_rect(square_origin(s)));
  }
}

void ALTAIER::clear_entry_marks() {
  for (int s = 0; s < kSquares; ++s) {
    if (entry_marks[static_cast<size_t>(s)] == 0) continue;
    // Drawn empty without consulting sav_terrain, so a piece there would stay hidden until its
    // square is drawn again.
    draw_square(kEmpty, s);
    entry_marks[static_cast<size_t>(s)] = 0;
  }
}

void ALTAIER::show_last_move() {
  if (!montrer_coup || last_move_from < 0) return;
  frame_square(last_move_from);
  frame_square(last_move_to);
}

// Has to run while last_move_from and last_move_to still name the old move, thus before
// frame_new_last_move.
void ALTAIER::unframe_last_move() {
  if (!montrer_coup || last_move_from < 0) return;
  draw_square(sav_terrain[static_cast<size_t>(last_move_from)], last_move_from);
  draw_square(sav_terrain[static_cast<size_t>(last_move_to)], last_move_to);
}

void ALTAIER::frame_new_last_move(const Move& move) {
  // Kept with the marks off too, for "Afficher le dernier coup" turned on.
  last_move_from = move.from;
  last_move_to = move.to;
  if (!montrer_coup) return;
  frame_square(move.from);
  frame_square(move.to);
}

// Plays the move on the screen and in sav_terrain together, so sav_terrain must hold the position
// before the move on entry and holds the one after it on return. Each blink pumps events, so
// timers can run while the position is half changed.
void ALTAIER::show_move(const Move& move, int side) {
  // 1-2.
  if (side == engine_side && beep_on_move) play_sound();
  set_label(ViewLabel::Lbl_coup_joue, move_text(move));

  // 3. The path; the piece flashes where it starts.
  uint8_t path[kPathSize];
  capture_path(move, path);
  blink(path[0]);

  // 4. The last move loses its frames.
  unframe_last_move();

  // 5. Step by step along the path, crossing out each piece taken.
  const uint8_t code = sav_terrain[move.from];
  const int taken = captured_count(move);
  // With path 27, 16, 7 and captures 21 and 11, the first step moves the piece to 16 and crosses
  // out 21, the second moves it to 7 and crosses out 11. The size test comes first so that a full
  // path without an end mark is not overrun.
  for (int i = 0; i + 1 < kPathSize && path[i + 1] != kPathEnd; ++i) {
    sav_terrain[path[i]] = kEmpty;
    // The taken piece is crossed out but stays in sav_terrain until the whole capture is over.
    if (i < taken) mark_captured(move.captured[i]);
    sav_terrain[path[i + 1]] = code;
    blink(path[i + 1]);
  }

  // 6. Promotion.
  uint8_t& arrived = sav_terrain[move.to];
  // Tested on the final square alone, so a man that merely passes through the far row during a
  // capture stays a man. White promotes on indexes 0 to 4, Black on 45 to 49.
  if (arrived == kWhiteMan && move.to < 5) arrived = kWhiteKing;
  if (arrived == kBlackMan && move.to > 44) arrived = kBlackKing;

  // 7. The piece where it ends; a king whose capture comes back to its
  // square keeps it.
  draw_square(arrived, move.to);
  if (move.from != move.to) draw_square(kEmpty, move.from);
  for (int i = 0; i < taken; ++i) {
    sav_terrain[move.captured[i]] = kEmpty;
    draw_square(kEmpty, move.captured[i]);
  }

  // 8-9.
  frame_new_last_move(move);
  // Follows the removal of the taken pieces, since the counts are read from sav_terrain.
  show_piece_counts();
  pump_messages();
  // Over the link, this program's moves go to the peer.
  if (DxpLink* link = form_.dxp_link()) link->move_shown(move, side);
}

// ---------------------------------------------------------------------------
// The sound: a short knock of wood made here as a WAV file.

namespace {

// Builds a complete WAV in memory: a 44-byte header, then 1984 samples of two bytes, 4012 bytes in
// all.
QByteArray knock_wav() {
  constexpr int kRate = 22050;
  constexpr int kSamples = kRate * 9 / 100;  // 90 ms
  QByteArray data(44 + 2 * kSamples, '\0');
  // Writes the low byte first, as WAV requires, whatever the machine's own byte order.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](int at, uint16_t v) {
    data[at] = static_cast<char>(v & 0xFF);
    data[at + 1] = static_cast<char>(v >> 8);
  };
  std::memcpy(data.data(), "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4012 - 8 = 4004.
  put32(4, static_cast<uint32_t>(36 + 2 * kSamples));
  std::memcpy(data.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);  // PCM
  put16(22, 1);  // mono
  put32(24, kRate);
  // Bytes per second: one channel of two-byte samples.
  put32(28, kRate * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(data.data() + 36, "data", 4);
  put32(40, static_cast<uint32_t>(2 * kSamples));
  constexpr double kTau = 6.283185307179586;
  // A fixed start makes the noise, and so the knock, the same each time.
  uint32_t noise = 12345;
  for (int i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    noise = noise * 1103515245u + 12345u;
    // The top 16 bits map to -1..1, fading to nothing over the first 60 samples, about 2.7 ms.
    const double click = i < 60 ? ((noise >> 16) / 32768.0 - 1.0) * (1 - i / 60.0) : 0.0;
    const double body = 0.6 * std::sin(kTau * 820 * t) + 0.3 * std::sin(kTau * 1370 * t) +
                        0.15 * std::sin(kTau * 2900 * t);
    // The peak cannot exceed (0.55 * 1.05 + 0.35) * 0.8 = 0.742, about 24,300 once scaled, so the
    // 16-bit conversion does not overflow.
    const double v = (0.55 * body * std::exp(-t * 55) + 0.35 * click) * 0.8;
    put16(44 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
  }
  return data;
}

}  // namespace

void ALTAIER::play_sound() {
  // Counts requests, including those that stay silent.
  ++sounds_played;
  if (!sound_tried_) {
    // Set before the attempt, so a missing device or a failed file is not tried again at the next
    // move.
    sound_tried_ = true;
    if (QMediaDevices::defaultAudioOutput().isNull()) return;  // no device: silence
    sound_file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                   QStringLiteral("/SON_ALTAI-XXXXXX.wav"));
    // The flush puts the data on disk before the effect reads the file by name. sound_file_ is a
    // member because destroying a QTemporaryFile deletes its file.
    if (!sound_file_->open() || sound_file_->write(knock_wav()) < 0 || !sound_file_->flush()) {
      sound_file_.reset();
      return;
    }
    sound_ = new QSoundEffect(form_.board);
    sound_->setSource(QUrl::fromLocalFile(sound_file_->fileName()));
  }
  if (sound_) sound_->play();
}
