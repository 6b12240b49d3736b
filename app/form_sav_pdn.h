// TFormSav_PDN_: the game's circumstances (event, date, site, round, the two
// players, the result) and, in the analysis layout, the analysis options
// (the side analysed and the seconds per move). Built in the analysis
// layout; SetDialogMode(1) turns it into the PDN save dialog.
#pragma once

#include <QDialog>

#include "pdn/pdn_writer.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormSav_PDN_ : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 356;
  static constexpr int kHeight = 412;  // analysis layout
  // The save layout's height of 348 counts the title bar and the borders
  // (28 pixels for a dialog frame); the client area is what is left.
  static constexpr int kSaveHeight = 348 - 28;
  static constexpr int kSaveButtonsTop = 286;

  explicit TFormSav_PDN_(QWidget* parent = nullptr);

  // 1: the save layout (no "Analyse" group, buttons moved up, a shorter
  // dialog, caption "Sauvegarde de partie PDN"). Any other value: nothing.
  void SetDialogMode(int mode);

  // The header of the fields: Edit_evenement, Edit_date, Edit_site,
  // Edit_blancs, Edit_noirs, the selected result, Edit_ronde.
  altai::PdnHeader header() const;
  // The fields from header: each text that is not empty, and its result
  // when it is one of the list's.
  void fill(const altai::PdnHeader& header);

  QFrame* Bevel1;
  QGroupBox* GroupBox2;  // "Circonstances"
  QLabel* Label1;        // "Evénement"
  QLineEdit* Edit_evenement;
  QLabel* Label2;  // "Date"
  QLineEdit* Edit_date;
  QLabel* Label3;  // "Lieu"
  QLineEdit* Edit_site;
  QLabel* Label4;  // "Ronde"
  QLineEdit* Edit_ronde;
  QGroupBox* GroupBox1;  // "Partie"
  QLabel* Shape_blancs;  // a white circle
  QLineEdit* Edit_blancs;
  QLabel* Shape_noirs;  // a black circle
  QLineEdit* Edit_noirs;
  QLabel* Label5;  // "Résultat"
  QComboBox* ComboBox1;
  QGroupBox* GroupBox3;  // "Analyse"
  QLabel* Label6;        // "Pour le joueur "
  QRadioButton* RadioButton1;  // "Blancs", checked
  QRadioButton* RadioButton2;  // "Noirs"
  QLabel* Label7;              // "Temps / coup"
  QLineEdit* Edit_temps;
  QPushButton* BtValider;  // accepts
  QPushButton* Button1;    // "&Annuler", rejects

 protected:
  // Edit_tempsKeyPress: backspace and the digits pass, any other character
  // is dropped.
  bool eventFilter(QObject* watched, QEvent* event) override;
};
