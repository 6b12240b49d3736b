/*
 * Edits a time control through digit fields: fill puts the values in, the user confirms or
 * cancels, and values reads them back. An event filter shared by the three fields drops unwanted
 * characters as they are typed, and the confirming button checks the number of moves before the
 * dialog closes. The hidden Fischer widgets take part in fill and values like the visible ones, so
 * their settings survive a round trip.
 */
#include "app/form_cadence.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/form_style.h"
#include "app/translate.h"
#include "support/ini_file.h"

TForm_Cadence::TForm_Cadence(QWidget* parent)
    : QDialog(parent, kDialogFlags) {
  set_up_dialog(this, "Form_Cadence", QStringLiteral("Niveau de jeu"), QSize(265, 128));
  Bevel1 = make_frame(this, "Bevel1", QRect(0, 0, 265, 128), QFrame::Panel | QFrame::Raised);
  Bevel2 = make_frame(this, "Bevel2", QRect(8, 8, 249, 76), QFrame::Box | QFrame::Sunken);

  Label1 = make_label(this, "Label1", "Nombre de coups", QRect(20, 18, 110, 20));
  Ed_nb_cps = make_digit_field(this, "Ed_nb_cps", 3, QRect(136, 16, 40, 22));
  Label2 = make_label(this, "Label2", "En", QRect(20, 48, 30, 20));
  Ed_nb_min = make_digit_field(this, "Ed_nb_min", 4, QRect(56, 46, 48, 22));
  Label3 = make_label(this, "Label3", "minutes", QRect(112, 48, 70, 20));

  chkbox_Fischer =
      make_check(this, "chkbox_Fischer", QStringLiteral("Fischer,    plus"), QRect(20, 92, 110, 20));
  Ed_FischerSec = make_digit_field(this, "Ed_FischerSec", 4, QRect(132, 90, 40, 22));
  Label4 = make_label(this, "Label4", "secondes  / coup", QRect(178, 92, 90, 20));
  // This row spans y 90 to 112 and the buttons start at y 94. Showing it again means moving the
  // buttons.
  chkbox_Fischer->hide();
  Ed_FischerSec->hide();
  Label4->hide();

  Button1 = make_button(this, "Button1", QStringLiteral("Valider"), QRect(48, 94, 75, 25));
  Button1->setDefault(true);
  Button2 = make_button(this, "Button2", QStringLiteral("Annuler"), QRect(142, 94, 75, 25));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  for (QLineEdit* e : {Ed_nb_cps, Ed_nb_min, Ed_FischerSec}) e->installEventFilter(this);
  setTabOrder(Ed_nb_cps, Ed_nb_min);
  setTabOrder(Ed_nb_min, Button1);
  setTabOrder(Button1, Button2);

  notify = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };

  translate_form(this);
}

// An empty field counts as 0, so an empty number of moves falls under the minimum and is corrected
// on confirming.
int32_t TForm_Cadence::field_value(const QString& text) {
  return altai::parse_leading_int(text.toStdString()).value_or(0);
}

void TForm_Cadence::fill(const CadenceValues& v) {
  Ed_nb_min->setText(QString::number(v.nb_minutes));
  Ed_nb_cps->setText(QString::number(v.nb_coups));
  // Any non-zero flag ticks the box, and values gives it back as 1: a 5 put in comes out as 1.
  chkbox_Fischer->setChecked(v.systeme_Fischer != 0);
  Ed_FischerSec->setText(QString::number(v.secondes_Fischer));
}

CadenceValues TForm_Cadence::values() const {
  CadenceValues v;
  v.nb_minutes = field_value(Ed_nb_min->text());
  v.nb_coups = field_value(Ed_nb_cps->text());
  v.systeme_Fischer = chkbox_Fischer->isChecked() ? 1 : 0;
  v.secondes_Fischer = field_value(Ed_FischerSec->text());
  return v;
}

void TForm_Cadence::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The focus is set on each showing, since a dialog shown again would otherwise keep it where the
  // user left it.
  Ed_nb_cps->setFocus(Qt::TabFocusReason);
  Ed_nb_cps->selectAll();
}

bool TForm_Cadence::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString t = key->text();
    // Enter and Escape belong to the dialog's buttons; keys without a
    // character (arrows, Delete, Home) are not typing.
    const bool dialog_key = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                            key->key() == Qt::Key_Escape;
    // Return carries the character 13 and Escape 27, both above 9. Without the exception the digit
    // test would swallow them and the keyboard could neither confirm nor cancel.
    if (!t.isEmpty() && !dialog_key) {
      const char16_t c = t.at(0).unicode();
      // Backspace is 8 and tab is 9, so both pass. A minus sign (45) does not, so no negative
      // number can be typed.
      const bool passes = (c >= u'0' && c <= u'9') || c <= 9;
      if (!passes) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// With 1 in the field, the first press writes the minimum, shows the message and returns before
// accept. The second press finds a valid number and closes the dialog.
void TForm_Cadence::Button1Click() {
  if (field_value(Ed_nb_cps->text()) < kMinMoves) {
    Ed_nb_cps->setText(QString::number(kMinMoves));
    // The message spells out the minimum as 2 instead of taking it from kMinMoves, so a change of
    // the constant needs a change of this text and its translations.
    notify(tr_altai("Niveau de jeu"),
           tr_altai("Le nombre de coups doit être au moins 2 : il a été remplacé par 2."));
    Ed_nb_cps->setFocus();
    return;
  }
  accept();
}
