/*
 * Lays out the form for a game's details and converts between its fields and a PdnHeader. The
 * constructor builds the taller analysis layout, and SetDialogMode can then cut it down for
 * saving. fill and header are the two directions of the exchange: a caller may preset the fields
 * before showing the dialog and read them once it is accepted. The form itself neither checks nor
 * stores the details. An event filter guards typing in the seconds field.
 */
#include "app/form_sav_pdn.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

#include "app/form_style.h"
#include "app/translate.h"
#include "pdn/pdn_texts.h"

namespace {

// The player's colour beside his name: a disc with a dark outline.
QLabel* circle(QWidget* parent, const char* name, QColor fill, QRect geometry) {
  QPixmap disc(geometry.size());
  disc.fill(Qt::transparent);
  {
    // The inner block destroys the painter before the pixmap is handed to the label, since a
    // pixmap should not be copied while it is being painted on.
    QPainter p(&disc);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    // Two pixels less than the shorter side, drawn from (1, 1), leave a margin for the outline. A
    // 20 x 20 label gets a disc of 18, so its smoothed edge is not cut off.
    const int d = std::min(geometry.width(), geometry.height()) - 2;
    p.drawEllipse(QRectF(1, 1, d, d));
  }
  QLabel* l = make_label(parent, name, QString(), geometry);
  l->setPixmap(disc);
  return l;
}

}  // namespace

TFormSav_PDN_::TFormSav_PDN_(QWidget* parent)
    : QDialog(parent, kDialogFlags) {
  set_up_dialog(this, "FormSav_PDN_", QStringLiteral("Analyser une partie"), QSize(kWidth, kHeight));
  // Created first, so it lies below the groups and buttons although it covers the whole dialog.
  Bevel1 = make_frame(this, "Bevel1", QRect(0, 0, kWidth, kHeight), QFrame::Panel | QFrame::Raised);

  // Labels on the left of each group, fields from x 88.
  GroupBox2 = make_group(this, "GroupBox2", "Circonstances", QRect(8, 8, 340, 136));
  Label1 = make_label(GroupBox2, "Label1", "Evénement", QRect(12, 24, 72, 21));
  Edit_evenement = make_field(GroupBox2, "Edit_evenement", 100, QRect(88, 22, 240, 21));
  Label2 = make_label(GroupBox2, "Label2", "Date", QRect(12, 52, 72, 21));
  Edit_date = make_field(GroupBox2, "Edit_date", 10, QRect(88, 50, 90, 21));
  Label3 = make_label(GroupBox2, "Label3", "Lieu", QRect(12, 80, 72, 21));
  Edit_site = make_field(GroupBox2, "Edit_site", 80, QRect(88, 78, 240, 21));
  Label4 = make_label(GroupBox2, "Label4", "Ronde", QRect(12, 108, 72, 21));
  Edit_ronde = make_field(GroupBox2, "Edit_ronde", 50, QRect(88, 106, 90, 21));

  GroupBox1 = make_group(this, "GroupBox1", "Partie", QRect(8, 152, 340, 112));
  Shape_blancs = circle(GroupBox1, "Shape_blancs", Qt::white, QRect(40, 22, 20, 20));
  Edit_blancs = make_field(GroupBox1, "Edit_blancs", 50, QRect(88, 22, 240, 21));
  Shape_noirs = circle(GroupBox1, "Shape_noirs", Qt::black, QRect(40, 50, 20, 20));
  Edit_noirs = make_field(GroupBox1, "Edit_noirs", 50, QRect(88, 50, 240, 21));
  Label5 = make_label(GroupBox1, "Label5", "Résultat", QRect(12, 80, 72, 21));
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(88, 78, 90, 22);
  ComboBox1->addItems({QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("1/2-1/2"),
                       QStringLiteral("*")});

  GroupBox3 = make_group(this, "GroupBox3", "Analyse", QRect(8, 272, 340, 80));
  Label6 = make_label(GroupBox3, "Label6", "Pour le joueur ", QRect(12, 22, 90, 21));
  RadioButton1 = new QRadioButton(QStringLiteral("Blancs"), GroupBox3);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton1->setGeometry(110, 22, 80, 21);
  // Radio buttons with the same parent exclude each other, so choosing RadioButton2 clears this
  // one without further code.
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(QStringLiteral("Noirs"), GroupBox3);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  RadioButton2->setGeometry(200, 22, 80, 21);
  Label7 = make_label(GroupBox3, "Label7", "Temps / coup", QRect(12, 50, 90, 21));
  Edit_temps = make_digit_field(GroupBox3, "Edit_temps", 5, QRect(110, 48, 50, 21));
  // Sends the field's events through eventFilter below before the field sees them, ahead of the
  // validator set by make_digit_field.
  Edit_temps->installEventFilter(this);

  BtValider = make_button(this, "BtValider", QStringLiteral("&Valider"), QRect(84, 368, 75, 25));
  BtValider->setDefault(true);
  Button1 = make_button(this, "Button1", QStringLiteral("&Annuler"), QRect(196, 368, 75, 25));
  connect(BtValider, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

  // Each call puts its second widget right after its first, so the chain has to be built from
  // front to back. Qt passes over hidden widgets, so in the save layout Tab goes from ComboBox1
  // straight to BtValider.
  setTabOrder(Edit_evenement, Edit_date);
  setTabOrder(Edit_date, Edit_site);
  setTabOrder(Edit_site, Edit_ronde);
  setTabOrder(Edit_ronde, Edit_blancs);
  setTabOrder(Edit_blancs, Edit_noirs);
  setTabOrder(Edit_noirs, ComboBox1);
  setTabOrder(ComboBox1, RadioButton1);
  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, Edit_temps);
  setTabOrder(Edit_temps, BtValider);
  setTabOrder(BtValider, Button1);

  // FormCreate: the texts, the first result, today's date.
  translate_form(this);
  ComboBox1->setCurrentIndex(0);
  // Only a default: fill replaces it when the header brings a date.
  Edit_date->setText(QString::fromStdString(altai::PdnToday()));
}

// Works one way, as no mode brings the analysis layout back. Nothing here is under a layout
// manager, so the buttons, the dialog and the bevel each have to be adjusted by hand. At top 286
// the 25-pixel buttons end at 311, inside the new height of 320.
void TFormSav_PDN_::SetDialogMode(int mode) {
  if (mode != 1) return;
  GroupBox3->hide();
  BtValider->move(BtValider->x(), kSaveButtonsTop);
  Button1->move(Button1->x(), kSaveButtonsTop);
  setFixedSize(kWidth, kSaveHeight);
  Bevel1->resize(kWidth, kSaveHeight);
  // translate_form already ran in the constructor, so this new caption has to be translated on its
  // own.
  setWindowTitle(tr_altai(altai::pdn_text::kSaveDialogCaption));
}

// Copies the texts exactly as typed, without trimming them; an empty field gives an empty string.
altai::PdnHeader TFormSav_PDN_::header() const {
  altai::PdnHeader h;
  h.event = Edit_evenement->text().toStdString();
  h.date = Edit_date->text().toStdString();
  h.site = Edit_site->text().toStdString();
  h.white = Edit_blancs->text().toStdString();
  h.black = Edit_noirs->text().toStdString();
  h.result = ComboBox1->currentText().toStdString();
  h.round = Edit_ronde->text().toStdString();
  return h;
}

void TFormSav_PDN_::fill(const altai::PdnHeader& header) {
  // Pairs each field with the address of its text in header, so nothing is copied. The pointers
  // are used only within this call.
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {Edit_evenement, &header.event}, {Edit_date, &header.date},   {Edit_site, &header.site},
      {Edit_blancs, &header.white},    {Edit_noirs, &header.black}, {Edit_ronde, &header.round}};
  // Skipping empty texts protects what a field already holds, such as today's date from the
  // constructor.
  for (const auto& [edit, text] : fields)
    if (!text->empty()) edit->setText(QString::fromStdString(*text));
  const int result = ComboBox1->findText(QString::fromStdString(header.result));
  // findText gives -1 for a result that is not in the list. The present choice then stays, which
  // is "1-0" on a new form.
  if (result >= 0) ComboBox1->setCurrentIndex(result);
}

bool TFormSav_PDN_::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit_temps && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString t = key->text();
    // Focus moves and the dialog's own keys are not typing.
    const int k = key->key();
    // These keys can carry a control character as their text, which the digit test would reject.
    // Without the exception, Enter, Escape and Tab would stop working in this field.
    const bool dialog_key = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape ||
                            k == Qt::Key_Tab || k == Qt::Key_Backtab;
    // Keys without text, such as the arrows, pass as well.
    if (!t.isEmpty() && !dialog_key) {
      const char16_t c = t.at(0).unicode();
      // Returning true swallows the key, so the field never receives it: "7" goes on, "a" stops
      // here. Code 8 is the character of the backspace key.
      if (!((c >= u'0' && c <= u'9') || c == 8)) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
