// TForm_PDN: the game picker. It lists the games of a PDN file (a
// PdnPicker holds the table), sorts them, loads the one chosen into the game
// object: a double click shows it on the main board behind the open picker,
// Valider loads it and closes. It also carries the hidden extraction tool.
#pragma once

#include <QDialog>

#include "pdn/pdn_reader.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class PdnGridModel;

class TForm_PDN : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 688;
  static constexpr int kHeight = 432;
  static constexpr int kColumnWidths[5] = {93, 73, 219, 191, 70};
  static constexpr int kRowHeight = 16;

  // The picker loads into game, which also shows its messages.
  explicit TForm_PDN(altai::ALTAI& game, QWidget* parent = nullptr);

  // Scans the file into the table, in file order, and fills the grid when a
  // game was found; the number of games, 0 after the message when the file
  // cannot be opened. A scan longer than a second shows a progress bar.
  int Lire_fichier(const std::string& file_name);

  altai::PdnPicker& picker() { return picker_; }

  QLabel* Label1;      // "Veuillez sélectionner une partie dans la liste"
  QLabel* Lbl_nb_PDN;  // games found, in blue
  QLabel* Label2;      // "Triée(s) par"
  QComboBox* CBx_tri;  // the sort orders
  // The games, row r showing table position r; the column titles are the
  // header row. Cells can be edited, which changes nothing else.
  QTableView* StringGrid1;
  QLabel* Label3;  // the preview hint
  QPushButton* BtValider;
  QPushButton* Button1;    // "&Annuler"
  QPushButton* BtExtract;  // "Extraire", never shown

 private:
  void fill_grid();
  // The selected order: the table reordered, the grid refilled.
  void CBx_triChange();
  // Loads the game of the current row; on failure the message, and the
  // picker stays open. Valider then closes; a double click never does.
  bool load_current_row();
  void BtValiderClick();
  void StringGrid1DblClick();
  // The extraction tool, with its source file and output folder from the
  // "PDN" keys "extraction_source" and "extraction_dossier" (the program's
  // folder when that key is missing).
  void BtExtractClick();

  altai::ALTAI& game_;
  altai::PdnPicker picker_;
  PdnGridModel* grid_;
};
