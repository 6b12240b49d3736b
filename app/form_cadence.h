// TForm_Cadence, "Niveau de jeu": the time control, a number of moves in a
// number of minutes. The Fischer increment fields exist but stay hidden (the
// increment is set in the settings file); their values go through unchanged.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

#include "support/settings.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The values the dialog edits, as in the game object's time-control record.
struct CadenceValues {
  int32_t nb_coups = 50;
  int32_t nb_minutes = 3;
  uint8_t systeme_Fischer = 0;
  int32_t secondes_Fischer = 0;
};

class TForm_Cadence : public QDialog {
  Q_OBJECT

 public:
  // The fewest moves a control may have: the engine's time allocation
  // divides by half the number of moves.
  static constexpr int32_t kMinMoves = altai::kMinMoves;

  explicit TForm_Cadence(QWidget* parent = nullptr);

  // Fills the fields from the values, numbers in decimal.
  void fill(const CadenceValues& v);
  // The fields' values (field_value of each; the box ticked gives 1).
  CadenceValues values() const;
  // A field's integer: leading blanks skipped, an optional sign, then the
  // digits up to the first non-digit; no digit gives 0.
  static int32_t field_value(const QString& text);

  // Shows a message (caption, text); a message box unless replaced (tests).
  std::function<void(const QString&, const QString&)> notify;

  QFrame* Bevel1;
  QFrame* Bevel2;  // inner frame
  QLabel* Label1;  // "Nombre de coups"
  QLabel* Label2;  // "En"
  QLabel* Label3;  // "minutes"
  QLabel* Label4;  // "secondes  / coup"
  QLineEdit* Ed_nb_cps;
  QLineEdit* Ed_nb_min;
  QCheckBox* chkbox_Fischer;
  QLineEdit* Ed_FischerSec;
  QPushButton* Button1;  // "Valider"
  QPushButton* Button2;  // "Annuler"

 protected:
  // Each showing starts in the number of moves, its text selected.
  void showEvent(QShowEvent* event) override;
  // Ed_nb_cpsKeyPress, for the three fields: digits and the control codes 0
  // to 9 (backspace, tab) pass; any other character is dropped.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // "Valider": a number of moves below kMinMoves is replaced by kMinMoves in
  // the field and the user told so; the dialog then stays open to be
  // confirmed again. Otherwise it closes with the result Accepted.
  void Button1Click();
};
