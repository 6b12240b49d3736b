// TForm_Config_moteur, "Configuration du moteur": the opening book and the
// pondering switches, the engine profile and its threads. The endgame-database box only shows its setting: it is
// disabled, and its value is written back as it came.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The game object's switches behind the boxes.
struct EngineOptions {
  bool bib_ouvertures = true;
  bool bib_finales = true;
  bool refl_tps_adv = true;
  bool fort = false;  // the "fort" engine profile instead of the standard one
  std::string hub_command;  // the external engine's command line, "" our own engine
  int threads = 1;          // threads of the "fort" profile's search
};

class TForm_Config_moteur : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_Config_moteur(QWidget* parent = nullptr);

  // Ticks the boxes from the switches.
  void fill(const EngineOptions& o);
  // The boxes' states.
  EngineOptions values() const;

  QFrame* Bevel1;
  QFrame* Bevel2;  // inner frame
  QCheckBox* Chk_biblio;
  QCheckBox* Chk_Refl_tps_adv;
  QCheckBox* Chk_BibF;
  QLabel* Label1;   // "Taille en Ko, pour les Hash Tables"
  QLineEdit* Edit1; // shown only: the tables have a fixed size
  QComboBox* Cmb_Moteur;  // engine profile: "Standard" or "Fort"
  // Threads of the "fort" profile's search, 1 to 64; enabled while "Fort" is chosen.
  QLabel* Label_Threads;
  QSpinBox* Spin_Threads;
  // "Moteur externe (Hub)...": choose_command gives the command line
  // ("" for our own engine, cancelled: the old one); by default a file
  // chooser for the program, then its command line to edit ("PROGRAM hub").
  QPushButton* Btn_Hub;
  std::function<std::optional<std::string>(const std::string& current)> choose_command;
  QPushButton* Button1;  // "Valider"
  QPushButton* Button2;  // "Annuler"

 private:
  void show_command();
  std::string hub_command_;
};
