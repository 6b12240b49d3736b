// The board as the window shows it: geometry on the rendered window, the
// flipped board, square numbers, a move's animation with its crosses, the
// last-move frames and the sound.
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "rules/move.h"
#include "support/ini_file.h"
#include "tests/app/form1_fixture.h"

using namespace altai;

namespace {

// The window's client area as it is painted.
QImage rendered(Window& w) { return w.form->client->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage square_at(const QImage& client, QPoint origin) {
  return client.copy(QRect(origin, QSize(72, 70)));
}

QImage rgb(const QImage& img) { return img.convertToFormat(QImage::Format_RGB32); }

int count_colour(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

}  // namespace

class TestBoardView : public QObject {
  Q_OBJECT

 private slots:
  // Square 1 second from the left on the top row, 46 at the bottom left,
  // 50 second from the right on the bottom row; flipped, 50 takes 1's place.
  // Each square is recognised by its own cut of the wood, its number and its
  // piece, exactly as draw_square composes it.
  void geometry_on_the_rendered_window() {
    Window w;
    ALTAIER& g = w.game();
    QImage client = rendered(w);
    QCOMPARE(square_at(client, QPoint(82, 40)), rgb(g.compose_square(kBlackMan, 0)));
    QCOMPARE(square_at(client, QPoint(10, 670)), rgb(g.compose_square(kWhiteMan, 45)));
    QCOMPARE(square_at(client, QPoint(10 + 72 * 8, 670)), rgb(g.compose_square(kWhiteMan, 49)));
    QVERIFY(square_at(client, QPoint(82, 40)) != rgb(g.compose_square(kBlackMan, 1)));
    // The black frame round the board, one pixel outside the squares.
    for (QPoint p : {QPoint(9, 39), QPoint(730, 39), QPoint(9, 740), QPoint(730, 740),
                     QPoint(370, 39), QPoint(9, 400)})
      QCOMPARE(client.pixel(p) & 0xFFFFFF, 0u);
    QVERIFY((client.pixel(10, 40) & 0xFFFFFF) != 0u);

    const QImage before = client;
    w.form->SpeedButton8->click();
    client = rendered(w);
    QCOMPARE(square_at(client, QPoint(82, 40)), rgb(g.compose_square(kWhiteMan, 49)));
    QCOMPARE(square_at(client, QPoint(10 + 72 * 8, 670)), rgb(g.compose_square(kBlackMan, 0)));
    // A click there is square 50 now.
    QCOMPARE(g.square_origin(49), QPoint(82, 40));
    w.form->SpeedButton8->click();
    QCOMPARE(rendered(w), before);  // the wood is cut the same way every time
  }

  // Digits are white: an empty square shows white pixels only with the
  // numbers on.
  void square_numbers_switch() {
    Window w;
    ALTAIER& g = w.game();
    const QPoint empty_square = g.square_origin(22);  // 23
    QVERIFY(count_colour(square_at(rendered(w), empty_square), qRgb(255, 255, 255)) > 0);
    QVERIFY(count_colour(rgb(g.compose_square(kBlackMan, 0)), qRgb(255, 255, 255)) > 0);
    w.form->afficherlanotation1->trigger();
    QCOMPARE(count_colour(square_at(rendered(w), empty_square), qRgb(255, 255, 255)), 0);
    QCOMPARE(count_colour(rgb(g.compose_square(kBlackMan, 0)), qRgb(255, 255, 255)), 0);
  }

  // A man taking two pieces to promotion: the red crosses are on the
  // captured men while the move is shown, and at the end the pieces are gone
  // and the man is a king, on the displayed board and on the screen.
  void show_move_of_a_capture() {
    Window w;
    ALTAIER& g = w.game();
    w.position(position_text({23}, {18, 7, 40}).c_str(), kWhite);
    QCOMPARE(g.entry_count, 1);
    const Move m = g.move_list(0)[0];
    QCOMPARE(move_text(m), std::string("23x01"));
    g.animation_percent = 100;
    bool crossed_18 = false, crossed_7 = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      const QImage& canvas = w.form->board->canvas();
      auto red_on = [&](int s) {
        const QRect r = BoardView::to_canvas(QRect(g.square_origin(s), QSize(72, 70)));
        return count_colour(canvas.copy(r), qRgb(255, 0, 0)) > 50;
      };
      crossed_18 = crossed_18 || red_on(17);
      crossed_7 = crossed_7 || red_on(6);
    });
    watch.start(15);
    w.form->BtArreter->setFocus();
    g.show_move(m, kWhite);
    watch.stop();
    QVERIFY(crossed_18);
    QVERIFY(crossed_7);
    QCOMPARE(g.sav_terrain, [] {
      Board b;
      read_position_text(position_text({}, {40}, {1}), b);
      return b;
    }());
    QCOMPARE(w.form->Lbl_coup_joue->text(), QStringLiteral("23x01"));
    QCOMPARE(w.form->Lbl_PN->text(), QStringLiteral("1"));
    const QImage client = rendered(w);
    QCOMPARE(square_at(client, g.square_origin(0)), rgb(g.compose_square(kWhiteKing, 0)));
    QCOMPARE(square_at(client, g.square_origin(17)), rgb(g.compose_square(kEmpty, 17)));
  }

  // With "montrer_coup" the last move's squares get magenta frames; the
  // sound goes with the engine's moves when "Beep" is ticked.
  void last_move_frames_and_sound() {
    Window w;
    ALTAIER& g = w.game();
    g.montrer_coup = 1;
    w.form->Beep1->trigger();
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    QCOMPARE(g.sounds_played, 1);  // the engine's reply, not the person's move
    const Move reply = g.record.moves[1];
    QCOMPARE(g.last_move_from, int(reply.from));
    QCOMPARE(g.last_move_to, int(reply.to));
    const QImage client = rendered(w);
    const QRgb magenta = qRgb(0xFF, 0x40, 0xFF);
    QVERIFY(count_colour(square_at(client, g.square_origin(reply.to)), magenta) > 100);
    QVERIFY(count_colour(square_at(client, g.square_origin(reply.from)), magenta) > 100);
    QCOMPARE(count_colour(square_at(client, g.square_origin(31)), magenta), 0);  // 32: older
  }

  // "Afficher le dernier coup" turned on after a move frames that move at
  // once, turned off takes the frames away; each toggle is written.
  void last_move_menu_item() {
    Window w;
    ALTAIER& g = w.game();
    QVERIFY(!w.form->montrerlecoup1->isChecked());
    w.play(32, 28);
    QVERIFY(w.wait_person_turn(kWhite));
    const Move reply = g.record.moves[1];
    const QRgb magenta = qRgb(0xFF, 0x40, 0xFF);
    for (const bool on : {true, false}) {
      w.form->montrerlecoup1->trigger();
      QCOMPARE(w.form->montrerlecoup1->isChecked(), on);
      QCOMPARE(int(g.montrer_coup), on ? 1 : 0);
      const QImage client = rendered(w);
      for (const int s : {int(reply.from), int(reply.to)})
        QCOMPARE(count_colour(square_at(client, g.square_origin(s)), magenta) > 100, on);
      QCOMPARE(altai::IniFile(w.ini_path()).read_int(altai::kSectionConfig, "montrer_coup", -1),
               on ? 1 : 0);
    }
  }

  // The blue marks of the squares a chosen piece may go to.
  void entry_marks_are_blue_frames() {
    Window w;
    ALTAIER& g = w.game();
    w.click(33);
    const QImage client = rendered(w);
    const QRgb blue = qRgb(0, 0, 0xFF);
    QVERIFY(count_colour(square_at(client, g.square_origin(27)), blue) > 100);
    QVERIFY(count_colour(square_at(client, g.square_origin(28)), blue) > 100);
    QCOMPARE(count_colour(square_at(client, g.square_origin(26)), blue), 0);
    w.click(33, Qt::RightButton);
    QCOMPARE(count_colour(square_at(rendered(w), g.square_origin(27)), blue), 0);
  }
};

QTEST_MAIN(TestBoardView)
#include "tst_board_view.moc"
