/*
 * Shows a picker's table of games in a grid and loads the row the user chooses. PdnGridModel reads
 * its cells from the picker on demand, so whatever changes the picker's table must be followed by
 * fill_grid, which resets the model and restores a current row. Reading a file, choosing a sort
 * order and extracting all end that way when there is something to show. Row numbers in the grid
 * are positions in the picker's table as last sorted, and loading relies on this.
 */
#include "app/form_pdn.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <exception>

#include "app/form_style.h"
#include "app/translate.h"
#include "pdn/pdn_texts.h"
#include "game/altai.h"
#include "support/ini_file.h"
#include "support/program_folder.h"
#include "support/settings.h"

// The grid's cells: the picker's rows as they stand, made when shown (a file
// may hold hundreds of thousands of games). An edited cell keeps its new text
// until the grid is filled again; the table itself never changes.
class PdnGridModel : public QAbstractTableModel {
 public:
  // Keeps a reference to the picker, not a copy. The titles are read once here, while rows_ stays
  // 0 until the first refill, so a new grid is empty.
  PdnGridModel(const altai::PdnPicker& picker, QObject* parent)
      : QAbstractTableModel(parent), picker_(picker) {
    for (const std::string& t : altai::PdnPicker::column_titles())
      titles_ << QString::fromStdString(t);
  }

  // The row count is cached here, and the begin and end calls make attached views drop all they
  // know of the old rows. Edits must go too: they are keyed by position, and after a sort the same
  // position may hold another game.
  void refill() {
    beginResetModel();
    rows_ = picker_.nb_PDN();
    edits_.clear();
    endResetModel();
  }

  // A valid parent means a cell, and cells have no children in a flat table, hence 0 here and in
  // columnCount.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // An edited cell hides the picker's text. Otherwise the picker makes the whole row for each
    // cell asked for, and a row shorter than the column number gives an empty text.
    const auto edited = edits_.constFind(key(index));
    if (edited != edits_.constEnd()) return *edited;
    const std::vector<std::string> row = picker_.grid_row(index.row());
    if (index.column() >= static_cast<int>(row.size())) return QString();
    return QString::fromStdString(row[static_cast<size_t>(index.column())]);
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // The new text goes into the overlay only. The signal then makes the view ask data() again,
    // which finds it there.
    edits_.insert(key(index), value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < titles_.size())
      return titles_[section];
    return {};
  }

 private:
  static qint64 key(const QModelIndex& index) {
    // Row and column packed into one number: row 3, column 2 gives 3 * 256 + 2 = 770. Keys stay
    // distinct as long as there are at most 256 columns. The cast comes before the shift so that a
    // large row number cannot overflow an int.
    return (static_cast<qint64>(index.row()) << 8) | index.column();
  }

  const altai::PdnPicker& picker_;
  QStringList titles_;
  int rows_ = 0;
  QHash<qint64, QString> edits_;
};

TForm_PDN::TForm_PDN(altai::ALTAI& game, QWidget* parent)
    : QDialog(parent, kDialogFlags), game_(game), picker_(game) {
  set_up_dialog(this, "Form_PDN", QString::fromUtf8(altai::pdn_text::kPickerCaption),
                QSize(kWidth, kHeight));

  Label1 = make_label(this, "Label1", "Veuillez sélectionner une partie dans la liste",
                 QRect(8, 10, 260, 16));
  Lbl_nb_PDN = make_label(this, "Lbl_nb_PDN", "", QRect(276, 10, 170, 16));
  QPalette blue = Lbl_nb_PDN->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  Lbl_nb_PDN->setPalette(blue);
  Label2 = make_label(this, "Label2", "Triée(s) par", QRect(452, 10, 72, 16));
  CBx_tri = new QComboBox(this);
  CBx_tri->setObjectName(QStringLiteral("CBx_tri"));
  CBx_tri->setGeometry(528, 6, 152, 22);

  StringGrid1 = new QTableView(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(8, 34, 672, 344);
  // The grid is the model's parent and deletes it; grid_ is only a second pointer to it.
  grid_ = new PdnGridModel(picker_, StringGrid1);
  StringGrid1->setModel(grid_);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // Typing or F2 edits a cell; a double click is the preview.
  StringGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setWordWrap(false);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setMinimumSectionSize(kRowHeight);
  StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  QHeaderView* titles = StringGrid1->horizontalHeader();
  titles->setSectionResizeMode(QHeaderView::Interactive);
  titles->setSectionsMovable(false);
  titles->setHighlightSections(false);
  titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titles->setFixedHeight(kRowHeight + 4);
  // The widths add up to 646 of the grid's 672 pixels, which leaves 26 for the frame and the
  // permanent vertical scroll bar. Wider columns would run out of view, as the horizontal bar is
  // switched off.
  for (int c = 0; c < 5; ++c) StringGrid1->setColumnWidth(c, kColumnWidths[c]);

  Label3 = make_label(this, "Label3",
                 "Double-cliquer sur une partie pour un aperçu de la position finale sur le damier.",
                 QRect(8, 382, 672, 16));
  BtValider = make_button(this, "BtValider", "&Valider", QRect(232, 402, 75, 25));
  BtValider->setDefault(true);
  Button1 = make_button(this, "Button1", "&Annuler", QRect(380, 402, 75, 25));
  BtExtract = make_button(this, "BtExtract", "Extraire", QRect(600, 402, 75, 25));
  BtExtract->hide();

  connect(BtValider, &QPushButton::clicked, this, [this] { BtValiderClick(); });
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(BtExtract, &QPushButton::clicked, this, [this] { BtExtractClick(); });
  connect(StringGrid1, &QTableView::doubleClicked, this, [this] { StringGrid1DblClick(); });

  // FormCreate: the texts, then the sort orders, none selected (file order).
  translate_form(this);
  CBx_tri->clear();
  for (const std::string& t : altai::PdnPicker::sort_texts()) CBx_tri->addItem(QString::fromStdString(t));
  CBx_tri->setCurrentIndex(-1);
  // Connected last on purpose: adding the first item to an empty combo box selects it, and the
  // reset to -1 changes the index again. Connected earlier, these changes would call CBx_triChange
  // and sort the table before the user chose anything.
  connect(CBx_tri, &QComboBox::currentIndexChanged, this, [this] { CBx_triChange(); });
}

int TForm_PDN::Lire_fichier(const std::string& file_name) {
  // A scan that runs longer than a second shows how far it is.
  constexpr int kSteps = 1000;
  QProgressDialog progress(tr_altai(altai::pdn_text::kPickerCaptionFile) + QString::fromStdString(file_name),
                           QString(), 0, kSteps, parentWidget());
  progress.setObjectName(QStringLiteral("Progress_PDN"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(1000);
  progress.setCancelButton(nullptr);
  const int found = picker_.Lire_fichier(file_name, [&](int64_t done, int64_t total) {
    // Scales progress to 0..1000: 300 done of 1200 gives 300 * 1000 / 1200 = 250. The test avoids
    // a division by zero, and the cap keeps the value within the bar's range if done exceeds
    // total. The product is computed in 64 bits, and only the capped result is narrowed to int.
    if (total > 0) progress.setValue(static_cast<int>(std::min<int64_t>(done * kSteps / total, kSteps)));
  });
  // Ends the progress display even if the last value reported was below the maximum.
  progress.reset();
  if (found > 0) fill_grid();
  return found;
}

void TForm_PDN::fill_grid() {
  // Read before refill(), because the model reset clears the current index. What is kept is the
  // position, not the game: after a sort the same row may show another one. With no current row
  // this is -1, which the clamp below turns into 0; row 12 in a new table of 5 games becomes row
  // 4.
  const int row = StringGrid1->currentIndex().row();
  grid_->refill();
  Lbl_nb_PDN->setText(QString::fromStdString(picker_.count_text()));
  // As in a grid with a title row, some game row is always the current one.
  if (picker_.nb_PDN() > 0)
    StringGrid1->setCurrentIndex(grid_->index(std::clamp(row, 0, picker_.nb_PDN() - 1), 0));
}

void TForm_PDN::CBx_triChange() {
  const int item = CBx_tri->currentIndex();
  // Index -1 means that no order is selected. The cast below requires the combo box entries to
  // follow the order of the PdnSort values, with Result as the last one accepted.
  if (item < 0 || item > static_cast<int>(altai::PdnSort::Result)) return;
  picker_.sort(static_cast<altai::PdnSort>(item));
  fill_grid();
}

bool TForm_PDN::load_current_row() {
  const QModelIndex current = StringGrid1->currentIndex();
  // Counts as success, so Valider closes the dialog when the grid is empty.
  if (!current.isValid()) return true;  // no game row: nothing to load
  if (picker_.charger_partie(current.row())) return true;
  game_.ui().message_box(altai::pdn_text::kCaption, altai::pdn_text::kLoadFailed,
                         altai::MessageIcon::Error);
  return false;
}

void TForm_PDN::BtValiderClick() {
  if (load_current_row()) accept();
}

void TForm_PDN::StringGrid1DblClick() { load_current_row(); }

void TForm_PDN::BtExtractClick() {
  namespace text = altai::pdn_text;
  const altai::IniFile settings(altai::settings_path());
  const std::string source = settings.read_string(altai::kSectionPdn, "extraction_source", "");
  const std::string folder =
      settings.read_string(altai::kSectionPdn, "extraction_dossier", altai::program_folder());
  altai::GameView& v = game_.ui();
  v.message_box(text::kCaption, text::kExtractReading, altai::MessageIcon::Information);
  // Stays 0 when the scan throws, which skips the extraction below. The scan goes straight to the
  // picker, without the progress dialog of the form's own Lire_fichier.
  int found = 0;
  try {
    found = picker_.Lire_fichier(source);
  } catch (const std::exception&) {
    v.message_box(text::kCaption, text::kExtractScanError, altai::MessageIcon::Error);
  }
  v.message_box(text::kCaption, text::kExtractWriting, altai::MessageIcon::Information);
  if (found > 0) {
    try {
      picker_.extract_openings(source, folder);
    } catch (const std::exception&) {
      v.message_box(text::kCaption, text::kExtractScanError, altai::MessageIcon::Error);
    }
  }
  // The table is now the source file's.
  fill_grid();
}
