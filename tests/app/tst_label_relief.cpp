// TLabelRelief painted to images: which copy of the text lands where.
#include <QPainter>
#include <QtTest>

#include "app/label_relief.h"

namespace {

const QColor kHaut(255, 0, 0);
const QColor kBas(0, 0, 255);
const QColor kFace(0, 160, 0);

// Sharp edges, so that every pixel has one of the three colours.
QFont sharp_font() {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(24);
  f.setBold(true);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// The label is bigger than the text, which leaves unpainted pixels around it, and haut, bas and
// face get three different colours, so a pixel's colour tells which copy of the text is on top
// there.
void set_up(TLabelRelief& l, EnumRelief r) {
  l.resize(80, 40);
  l.set_texte(QStringLiteral("HT"));
  l.set_fonte(sharp_font());
  l.set_fonte_color(kFace);
  l.set_enfonce(r);
  l.set_skcolor_haut(kHaut);
  l.set_skcolor_bas(kBas);
}

// Calls Paint directly on a transparent image, with no window involved. What stays at alpha 0 was
// not touched by the label, and that is what opaque() and painted_box() rely on.
QImage paint(const TLabelRelief& l) {
  QImage img(l.size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  l.Paint(p);
  return img;
}

bool opaque(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) != 0; }
// Ignores alpha: a transparent pixel comes back as opaque black. Check opaque() first, or pass a
// pixel known to be painted.
QColor at(const QImage& img, int x, int y) { return QColor::fromRgb(img.pixel(x, y)); }

// Inclusive bounds of the painted pixels. The starting values are an empty box: if nothing is
// painted, right stays -1 and left stays INT_MAX, so right > left is false.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

Box painted_box(const QImage& img) {
  Box b;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (opaque(img, x, y)) {
        b.left = qMin(b.left, x), b.right = qMax(b.right, x);
        b.top = qMin(b.top, y), b.bottom = qMax(b.bottom, y);
      }
  return b;
}

// The colours found on one row or column of painted pixels.
QSet<QRgb> colours_of_row(const QImage& img, int y) {
  QSet<QRgb> s;
  for (int x = 0; x < img.width(); ++x)
    if (opaque(img, x, y)) s.insert(img.pixel(x, y));
  return s;
}
QSet<QRgb> colours_of_column(const QImage& img, int x) {
  QSet<QRgb> s;
  for (int y = 0; y < img.height(); ++y)
    if (opaque(img, x, y)) s.insert(img.pixel(x, y));
  return s;
}

}  // namespace

class TestLabelRelief : public QObject {
  Q_OBJECT

 private slots:
  void defaults() {
    TLabelRelief l;
    QCOMPARE(l.size(), QSize(120, 16));
    QCOMPARE(l.get_texte(), QStringLiteral("LabelRelief"));
    QCOMPARE(l.get_fonte().family(), QStringLiteral("Arial"));
    QCOMPARE(l.get_fonte().pointSize(), 12);
    QVERIFY(l.get_fonte().bold() && l.get_fonte().italic());
    QCOMPARE(l.get_fonte_color(), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(l.get_enfonce(), EnumRelief::relief);
    QCOMPARE(l.get_skcolor_haut(), QColor(Qt::white));
    QCOMPARE(l.get_skcolor_bas(), QColor(0x80, 0x80, 0x80));
  }

  void face_is_the_text_at_one_one() {
    TLabelRelief l;
    set_up(l, EnumRelief::relief);
    const QImage img = paint(l);
    // The text alone, in the face colour at (1, 1).
    QImage alone(l.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it must be filled before its alpha means
    // anything.
    alone.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels of alone are read.
      QPainter p(&alone);
      p.setFont(sharp_font());
      p.setPen(kFace);
      // drawText takes the baseline, not the top, so the font's ascent is added to y to put the
      // top left corner of the text at (1, 1).
      p.drawText(QPoint(1, 1 + QFontMetrics(sharp_font()).ascent()), l.get_texte());
    }
    int face = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool in_text = opaque(alone, x, y);
        // Checks both directions: a text pixel must show the face colour, so no other copy may
        // cover it, and the face colour may appear nowhere else.
        QCOMPARE(opaque(img, x, y) && at(img, x, y) == kFace, in_text);
        face += in_text;
      }
    // Without this the loop would also pass if the font drew nothing at all.
    QVERIFY(face > 50);
  }

  void raised_is_light_above_left_dark_below_right() {
    TLabelRelief l;
    set_up(l, EnumRelief::relief);
    const QImage img = paint(l);
    const Box b = painted_box(img);
    QVERIFY(b.right > b.left && b.bottom > b.top);
    QCOMPARE(colours_of_row(img, b.top), QSet<QRgb>{kHaut.rgba()});
    QCOMPARE(colours_of_column(img, b.left), QSet<QRgb>{kHaut.rgba()});
    QCOMPARE(colours_of_row(img, b.bottom), QSet<QRgb>{kBas.rgba()});
    QCOMPARE(colours_of_column(img, b.right), QSet<QRgb>{kBas.rgba()});
    // Nothing is filled behind the text.
    QVERIFY(!opaque(img, img.width() - 1, img.height() - 1));
  }

  void sunken_is_the_other_way_but_row_two_one_stays_dark() {
    TLabelRelief l;
    set_up(l, EnumRelief::creux);
    const QImage img = paint(l);
    const Box b = painted_box(img);
    QCOMPARE(colours_of_row(img, b.top), QSet<QRgb>{kBas.rgba()});
    QCOMPARE(colours_of_column(img, b.left), QSet<QRgb>{kBas.rgba()});
    QCOMPARE(colours_of_row(img, b.bottom), QSet<QRgb>{kHaut.rgba()});
    // The right edge: the copy at (2, 1) is dark over the light one at (2, 2),
    // which shows only on its lowest pixel.
    const QSet<QRgb> right = colours_of_column(img, b.right);
    QVERIFY(right.contains(kBas.rgba()));
    // Walks up from the lowest painted row. The loop ends because b.right is a column with at
    // least one painted pixel.
    int lowest = b.bottom;
    while (!opaque(img, b.right, lowest)) --lowest;
    QCOMPARE(at(img, b.right, lowest), kHaut);
  }

  void equal_colours_give_a_plain_shadow() {
    TLabelRelief l;
    set_up(l, EnumRelief::relief);
    l.set_skcolor_haut(kBas);
    const QImage img = paint(l);
    QSet<QRgb> colours;
    // Rows without painted pixels add an empty set, so the union holds just the colours that were
    // drawn.
    for (int y = 0; y < img.height(); ++y) colours.unite(colours_of_row(img, y));
    QCOMPARE(colours, (QSet<QRgb>{kBas.rgba(), kFace.rgba()}));
  }

  void empty_text_draws_nothing() {
    TLabelRelief l;
    set_up(l, EnumRelief::relief);
    l.set_texte(QString());
    QCOMPARE(painted_box(paint(l)).right, -1);
  }

  void setters_repaint_but_an_unchanged_relief_does_not() {
    QWidget host;
    host.resize(200, 60);
    auto* l = new TLabelRelief(&host);
    int paints = 0;
    // Counts the paint events that reach the label. Returning false passes the event on, so the
    // label still paints itself.
    struct Counter : QObject {
      int* n;
      explicit Counter(int* count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++*n;
        return false;
      }
    } counter(&paints);
    l->installEventFilter(&counter);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTRY_VERIFY(paints > 0);

    paints = 0;
    l->set_enfonce(EnumRelief::relief);  // already raised
    // A repaint asked for with update() arrives later through the event loop, so the loop must run
    // for a while before a count of 0 proves anything.
    QTest::qWait(100);
    QCOMPARE(paints, 0);
    l->set_enfonce(EnumRelief::creux);
    QTRY_VERIFY(paints > 0);

    paints = 0;
    l->set_skcolor_bas(l->get_skcolor_bas());  // same colour: repaints all the same
    QTRY_VERIFY(paints > 0);
    paints = 0;
    l->set_texte(QStringLiteral("ALTAI"));
    QTRY_VERIFY(paints > 0);
  }
};

QTEST_MAIN(TestLabelRelief)
#include "tst_label_relief.moc"
