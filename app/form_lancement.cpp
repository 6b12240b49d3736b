/*
 * Builds the start-up window at fixed pixel positions and keeps it on screen until a given time
 * has passed. The constructor creates the panel, picture and captions, translates them and centres
 * the window, without showing it. show_until then fills in the late texts, shows the window and
 * alternates event processing with short sleeps before hiding it. Its start value must come from
 * the same clock that it is given, by default steady_milliseconds.
 */
#include "app/form_lancement.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <chrono>

#include "app/label_relief.h"
#include "app/pictures.h"
#include "app/form_style.h"
#include "app/translate.h"

int64_t steady_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

QFont arial_bold(int pixels, bool italic) {
  QFont f(QStringLiteral("Arial"));
  f.setBold(true);
  f.setItalic(italic);
  // Sized in pixels, not points, so that the captions fit their pixel geometry at any screen
  // resolution.
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

TFormLancement::TFormLancement(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FormLancement"));
  setFont(form_font());
  setWindowTitle(QStringLiteral("ALTAI"));
  setFixedSize(277, 216);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xE3, 0xDF, 0xE0));
  setPalette(pal);
  setAutoFillBackground(true);

  Panel1 = make_frame(this, "Panel1", QRect(0, 0, 277, 216), QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  Bevel1 = make_frame(Panel1, "Bevel1", QRect(0, 0, 277, 216), QFrame::Box | QFrame::Sunken);

  Image1 = make_label(Panel1, "Image1", QString(), QRect(2, 2, 271, 212));
  Image1->setScaledContents(true);
  Image1->setPixmap(splash_picture(QSize(271, 212)));

  Label1 = make_label(Panel1, "Label1", QString(), QRect(32, 232, 321, 21));
  Label1->setAlignment(Qt::AlignCenter);
  QFont sans(QStringLiteral("MS Sans Serif"));
  sans.setBold(true);
  Label1->setFont(sans);
  // An explicit hide survives show() on the parent, so the text set in show_until stays out of
  // sight.
  Label1->hide();

  // Created after Image1, so Qt stacks both captions above the picture.
  LabelRelief2 = new TLabelRelief(Panel1);
  LabelRelief2->setObjectName(QStringLiteral("LabelRelief2"));
  LabelRelief2->setGeometry(85, 80, 104, 33);
  LabelRelief2->set_texte(QStringLiteral("ALTAI"));
  LabelRelief2->set_fonte(arial_bold(27, true));

  LabelRelief1 = new TLabelRelief(Panel1);
  LabelRelief1->setObjectName(QStringLiteral("LabelRelief1"));
  LabelRelief1->setGeometry(116, 107, 46, 20);
  LabelRelief1->set_fonte(arial_bold(13, false));

  for (TLabelRelief* l : {LabelRelief1, LabelRelief2}) {
    l->set_fonte_color(Qt::black);
    l->set_enfonce(EnumRelief::creux);
    l->set_skcolor_haut(Qt::white);
    l->set_skcolor_bas(QColor(0x46, 0xAE, 0x86));
  }

  translate_form(this);

  // Without a primary screen the window keeps its default position. rect().center() is (138, 107),
  // so an available area of 1920 x 1080 at the origin, centre (959, 539), puts the corner at (821,
  // 432).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TFormLancement::show_until(int64_t start_ms, int duration_ms, const MillisecondClock& clock) {
  // The credit line and the version, as start-up gives them.
  QFont sans(QStringLiteral("MS Sans Serif"));
  sans.setPointSize(8);
  Label1->setFont(sans);
  QPalette pal = Label1->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(pal);
  Label1->setText(tr_altai("ALTAI, jeu de dames international"));
  LabelRelief1->set_texte(QString::fromLatin1(kAltaiVersion));

  show();
  raise();
  QCoreApplication::processEvents();
  // With start 5000 and duration 2000 the loop ends once the clock reads 7000. If that moment is
  // already past, the body is skipped and the window hides at once.
  while (clock() - start_ms < duration_ms) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(10);
  }
  hide();
}
