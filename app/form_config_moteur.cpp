/*
 * Edits the engine's options: fill copies them into the widgets, values builds a new set from
 * them, and nothing is written outside the dialog. The external engine's command line has no field
 * of its own. It is kept in a private string, changed through a replaceable chooser function and
 * shown as the button's tooltip.
 */
#include "app/form_config_moteur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/form_style.h"
#include "app/translate.h"
#include "support/settings.h"

namespace {

// The boxes share their left edge and size, so only the height on the dialog varies.
QCheckBox* box(QWidget* parent, const char* name, const char* text, int y) {
  return make_check(parent, name, QString::fromUtf8(text), QRect(18, y, 205, 20));
}

}  // namespace

TForm_Config_moteur::TForm_Config_moteur(QWidget* parent)
    : QDialog(parent, kDialogFlags) {
  set_up_dialog(this, "Form_Config_moteur", QStringLiteral("Configuration du moteur"),
                QSize(233, 254));
  Bevel1 = make_frame(this, "Bevel1", QRect(0, 0, 233, 254), QFrame::Panel | QFrame::Raised);
  Bevel2 = make_frame(this, "Bevel2", QRect(8, 8, 217, 140), QFrame::Box | QFrame::Sunken);

  // On screen: book, endgame databases, pondering; in tab order the
  // pondering box comes second.
  Chk_biblio = box(this, "Chk_biblio", "Utiliser bibliothèque d'ouvertures", 16);
  Chk_BibF = box(this, "Chk_BibF", "Utiliser bibliothèque de finales", 42);
  Chk_Refl_tps_adv = box(this, "Chk_Refl_tps_adv", "Réflexion sur temps adverse", 68);
  Label1 = make_label(this, "Label1", QStringLiteral("Taille en Ko, pour les Hash Tables"),
                      QRect(18, 96, 200, 18));
  // The text typed here is not part of what values returns.
  Edit1 = new QLineEdit(QStringLiteral("4000"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(18, 116, 64, 22);
  Cmb_Moteur = new QComboBox(this);
  Cmb_Moteur->setObjectName(QStringLiteral("Cmb_Moteur"));
  Cmb_Moteur->setGeometry(100, 116, 115, 22);
  // The order of the items matters: index 0 is the standard profile and index 1 the "fort" one in
  // fill, in values and in the handler that enables the threads field.
  Cmb_Moteur->addItem(QStringLiteral("Standard"));
  Cmb_Moteur->addItem(QStringLiteral("Fort"));

  // Below the frame: the external engine; the buttons and the dialog one row lower.
  Btn_Hub = make_button(this, "Btn_Hub", QStringLiteral("Moteur externe (Hub)..."),
                        QRect(18, 156, 197, 24));
  // An empty optional means cancelled, at either of the two steps, and keeps the old command. An
  // empty string is a real answer and selects the program's own engine.
  choose_command = [this](const std::string& current) -> std::optional<std::string> {
    const QString program = QFileDialog::getOpenFileName(
        this, tr_altai("Moteur externe (Hub)"));
    if (program.isEmpty()) return std::nullopt;
    bool ok = false;
    // For a program at /opt/my engine the line offered for editing is '/opt/my engine' hub, with
    // the quotes around the path.
    const QString line = QInputDialog::getText(
        this, tr_altai("Moteur externe (Hub)"),
        tr_altai("Commande (vide : moteur ALTAI) :"), QLineEdit::Normal,
        QStringLiteral("'%1' hub").arg(program), &ok);
    (void)current;
    if (!ok) return std::nullopt;
    // Trimming makes a line of blanks equal to an empty one, so it too selects the program's own
    // engine.
    return line.trimmed().toStdString();
  };
  connect(Btn_Hub, &QPushButton::clicked, this, [this] {
    // The condition tests whether there is an answer, not whether it has text, so an empty command
    // is stored as well.
    if (const auto chosen = choose_command(hub_command_)) {
      hub_command_ = *chosen;
      show_command();
    }
  });
  // Below it, the threads of the "fort" profile.
  Label_Threads = make_label(this, "Label_Threads", QStringLiteral("Threads (profil Fort) :"),
                             QRect(18, 190, 140, 20));
  Spin_Threads = new QSpinBox(this);
  Spin_Threads->setObjectName(QStringLiteral("Spin_Threads"));
  Spin_Threads->setGeometry(160, 189, 55, 22);
  // The spin box forces values into this range: a setting of 0 passed to fill shows as 1, and
  // values then returns 1.
  Spin_Threads->setRange(1, altai::kMaxThreads);
  connect(Cmb_Moteur, &QComboBox::currentIndexChanged, this,
          [this](int index) { Spin_Threads->setEnabled(index == 1); });
  Button1 = make_button(this, "Button1", QStringLiteral("Valider"), QRect(30, 220, 75, 25));
  Button1->setDefault(true);
  Button2 = make_button(this, "Button2", QStringLiteral("Annuler"), QRect(128, 220, 75, 25));
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  setTabOrder(Chk_biblio, Chk_Refl_tps_adv);
  setTabOrder(Chk_Refl_tps_adv, Chk_BibF);
  setTabOrder(Chk_BibF, Edit1);
  setTabOrder(Edit1, Cmb_Moteur);
  setTabOrder(Cmb_Moteur, Spin_Threads);
  setTabOrder(Spin_Threads, Button1);
  setTabOrder(Button1, Button2);
  // The external engine's button comes last in the tab order although it stands above Valider and
  // Annuler.
  setTabOrder(Button2, Btn_Hub);

  translate_form(this);
  // A disabled box still keeps its tick, so fill and values carry the setting through while the
  // user cannot change it.
  Chk_BibF->setEnabled(false);
}

void TForm_Config_moteur::fill(const EngineOptions& o) {
  Chk_biblio->setChecked(o.bib_ouvertures);
  Chk_BibF->setChecked(o.bib_finales);
  Chk_Refl_tps_adv->setChecked(o.refl_tps_adv);
  Cmb_Moteur->setCurrentIndex(o.fort ? 1 : 0);
  Spin_Threads->setValue(o.threads);
  // The combo box signals only a change of index. When the profile is the one already shown, the
  // handler does not run, so the enabled state is set here too.
  Spin_Threads->setEnabled(o.fort);
  hub_command_ = o.hub_command;
  show_command();
}

// Must follow each change of hub_command_, or the tooltip would show the former command. An empty
// command is shown as ALTAI.
void TForm_Config_moteur::show_command() {
  Btn_Hub->setToolTip(hub_command_.empty() ? QStringLiteral("ALTAI")
                                           : QString::fromStdString(hub_command_));
}

// The values are matched to the members of EngineOptions by position. The first four are all bool,
// so swapping two of them, here or in the struct, would still compile. The number of threads is
// returned under either profile, so it is kept while the standard one is chosen.
EngineOptions TForm_Config_moteur::values() const {
  return {Chk_biblio->isChecked(), Chk_BibF->isChecked(), Chk_Refl_tps_adv->isChecked(),
          Cmb_Moteur->currentIndex() == 1, hub_command_, Spin_Threads->value()};
}
