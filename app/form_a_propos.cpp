/*
 * Builds a fixed-size dialog of pictures, centred texts and one label that acts as a link. The
 * constructor places the children at absolute positions, translates them, then hides the lower
 * note and moves the button up into its place. A left-button release on the link label reaches the
 * click handler through the event filter; the handler flashes the text and passes the address to a
 * replaceable function.
 */
#include "app/form_a_propos.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>

#include "app/pictures.h"
#include "app/form_style.h"
#include "app/translate.h"

#ifndef ALTAI_WEB_ADDRESS
// A build that defines its own address must give a quoted string literal, because QStringLiteral
// works on the literal itself at compile time.
#define ALTAI_WEB_ADDRESS "https://altai-dames.example.org/"
#endif

namespace {

// The text is taken as UTF-8, which the accented French letters need.
QLabel* text_label(QWidget* parent, const char* name, const char* text, QRect geometry) {
  QLabel* l = make_label(parent, name, QString::fromUtf8(text), geometry);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  return l;
}

// QLabel draws its text with the WindowText role. Changing that one role in a copy of the label's
// palette leaves its other colours as they were.
void set_text_colour(QLabel* l, const QColor& c) {
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c);
  l->setPalette(pal);
}

}  // namespace

QUrl TForm_A_propos::web_address() { return QUrl(QStringLiteral(ALTAI_WEB_ADDRESS)); }

TForm_A_propos::TForm_A_propos(QWidget* parent)
    : QDialog(parent, kDialogFlags) {
  set_up_dialog(this, "Form_A_propos", QStringLiteral("A propos de ALTAI"), QSize());
  resize(285, 355);
  QPalette pal = palette();
  // 14737379 is 0xE0DFE3 with red in the low byte, hence red E3, green DF, blue E0.
  pal.setColor(QPalette::Window, QColor(0xE3, 0xDF, 0xE0));  // colour value 14737379
  setPalette(pal);
  setAutoFillBackground(true);

  Image1 = make_label(this, "Image1", QString(), QRect(10, 8, 48, 48));
  Image1->setPixmap(QPixmap::fromImage(altai_icon_image(48)));
  Image2 = make_label(this, "Image2", QString(), QRect(66, 8, 209, 48));
  Image2->setPixmap(about_logo(QSize(209, 48)));
  Bevel1 = make_frame(this, "Bevel1", QRect(8, 62, 269, 2), QFrame::HLine | QFrame::Sunken);

  Label1 = text_label(this, "Label1", "Programme écrit par l'équipe ALTAI", QRect(8, 70, 269, 18));
  Label4 = text_label(this, "Label4", "", QRect(8, 90, 269, 18));
  Label4->setText(web_address().toString());
  QFont link = Label4->font();
  link.setUnderline(true);
  Label4->setFont(link);
  set_text_colour(Label4, Qt::blue);
  Label4->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the dialog watches the label's mouse events itself.
  Label4->installEventFilter(this);

  Bevel3 = make_frame(this, "Bevel3", QRect(8, 114, 269, 50), QFrame::Box | QFrame::Sunken);
  Image3 = make_label(this, "Image3", QString(), QRect(14, 123, 32, 32));
  Image3->setPixmap(king_picture(32));
  Label2 = text_label(this, "Label2",
                      "À tous ceux qui font vivre le jeu de dames, dans les clubs et ailleurs.",
                      QRect(50, 118, 222, 42));
  Label5 = text_label(this, "Label5", "Et à ceux qui le découvrent.", QRect(8, 170, 269, 18));

  Bevel2 = make_frame(this, "Bevel2", QRect(8, 196, 269, 110), QFrame::Box | QFrame::Sunken);
  Label3 = text_label(this, "Label3",
                      "Cette édition pour Linux reprend le programme écrit d'abord pour un autre "
                      "système : mêmes règles, mêmes fichiers, même moteur.",
                      QRect(16, 204, 253, 94));

  Button1 = make_button(this, "Button1", QStringLiteral("&Fermer"), QRect(105, 318, 75, 25));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  // Creation: translate; the note is hidden and the box shortened to a
  // window height of 260 (the client area without the usual title bar),
  // with the button at 195.
  translate_form(this);
  // The frame begins at y 196 and the button's final place at y 195, so the two cannot be shown
  // together.
  Bevel2->hide();
  Label3->hide();
  // 234 is the window height of 260 less 26 for the title bar. The button then ends at 195 + 25 =
  // 220, which leaves 14 pixels below it.
  setFixedSize(285, 234);
  Button1->move(105, 195);
}

// Runs wholly in the GUI thread and blocks it for about 170 ms before the address is opened. The
// whole palette is saved first, so the link gets back exactly the colours it had.
void TForm_A_propos::Label4Click() {
  const QPalette saved = Label4->palette();
  set_text_colour(Label4, Qt::red);
  // The new colour is painted only when events run. Without this call the thread would go straight
  // to sleep and the red would not show.
  QCoreApplication::processEvents();
  QThread::msleep(150);
  Label4->setPalette(saved);
  QCoreApplication::processEvents();
  QThread::msleep(20);
  open_url(web_address());
}

// The link reacts to the release, not the press, and returning true ends the event's handling
// there. Everything else goes on to QDialog.
bool TForm_A_propos::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label4 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    Label4Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
