// The splash: its layout, and how long it stays.
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include "app/form_lancement.h"
#include "app/label_relief.h"

namespace {

// Stands for the main window: records a command posted before the splash.
class Receiver : public QObject {
 public:
  static QEvent::Type type() {
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
  }
  const QWidget* splash = nullptr;
  bool handled = false;
  bool splash_was_up = false;
  bool event(QEvent* e) override {
    if (e->type() != type()) return QObject::event(e);
    handled = true;
    splash_was_up = splash && splash->isVisible();
    return true;
  }
};

}  // namespace

class TestSplash : public QObject {
  Q_OBJECT

 private slots:
  void layout() {
    TFormLancement s;
    QCOMPARE(s.size(), QSize(277, 216));
    QVERIFY(s.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(s.palette().color(QPalette::Window), QColor(0xE3, 0xDF, 0xE0));
    QCOMPARE(s.Image1->geometry(), QRect(2, 2, 271, 212));
    QVERIFY(!s.Image1->pixmap().isNull());
    QCOMPARE(s.LabelRelief1->geometry(), QRect(116, 107, 46, 20));
    QCOMPARE(s.LabelRelief2->geometry(), QRect(85, 80, 104, 33));
    QCOMPARE(s.LabelRelief2->get_texte(), QStringLiteral("ALTAI"));
    for (const TLabelRelief* l : {s.LabelRelief1, s.LabelRelief2}) {
      QCOMPARE(l->get_enfonce(), EnumRelief::creux);
      QCOMPARE(l->get_skcolor_haut(), QColor(Qt::white));
      QCOMPARE(l->get_skcolor_bas(), QColor(0x46, 0xAE, 0x86));
      QCOMPARE(l->get_fonte_color(), QColor(Qt::black));
      QVERIFY(l->get_fonte().bold());
    }
    QCOMPARE(s.LabelRelief1->get_fonte().pixelSize(), 13);
    QCOMPARE(s.LabelRelief2->get_fonte().pixelSize(), 27);
    QVERIFY(s.LabelRelief2->get_fonte().italic());
    QVERIFY(s.Label1->isHidden());
  }

  // With a clock that moves 100 ms a reading: up until 2000 ms have passed,
  // the command posted before it runs while it is up, and then it goes.
  void stays_until_two_seconds_on_its_clock() {
    TFormLancement s;
    Receiver r;
    r.splash = &s;
    QCoreApplication::postEvent(&r, new QEvent(Receiver::type()));
    int64_t now = 5000;
    bool up_while_waiting = true;
    int64_t last_reading = 0;
    s.show_until(now, 2000, [&] {
      up_while_waiting = up_while_waiting && s.isVisible();
      last_reading = now;
      now += 100;
      return last_reading;
    });
    QVERIFY(up_while_waiting);
    QVERIFY(r.handled && r.splash_was_up);
    QCOMPARE(last_reading, int64_t{7000});  // the first reading at or past 2000 ms
    QVERIFY(!s.isVisible());
    QCOMPARE(s.LabelRelief1->get_texte(), QStringLiteral("V 3.X.4"));
    QVERIFY(!s.Label1->text().isEmpty());
  }

  // The real clock: at least two seconds pass (no bound above: speed is not
  // this test's business).
  void shown_two_seconds_on_the_steady_clock() {
    TFormLancement s;
    QElapsedTimer timer;
    timer.start();
    s.show_until(steady_milliseconds(), 2000);
    QVERIFY2(timer.elapsed() >= 1999, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!s.isVisible());
  }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
