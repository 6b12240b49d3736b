// "Analyser la partie" in the window.
#include "app/analysis_command.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QLineEdit>
#include <QUrl>

#include "analysis/game_analysis.h"
#include "app/altaier.h"
#include "app/board_painter.h"
#include "app/form1.h"
#include "app/form_sav_pdn.h"
#include "support/language.h"
#include "support/program_folder.h"

using altai::TranslateString;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const char* const kCaption = "ALTAI - Jeu de Dames (international 10x10)";

// Height of the evaluation list while the progress bar is shown; the earlier height is put back
// after the run.
constexpr int kShrunkEvalHeight = 305;

// The window's side of the walk: pictures with the painter, the progress
// bar, message boxes and the event loop (through which "Arrêter" is heard).
class WindowAnalysisView : public altai::AnalysisView {
 public:
  // Keeps references only, so the game and the form must outlive the view. It is created on the
  // stack for one analysis.
  WindowAnalysisView(ALTAIER& game, TForm1& form) : game_(game), form_(form) {}
  bool save_board_picture(const std::string& path, const altai::Board& position) override {
    return SaveBoardBitmap(qs(path), position, altai::kPictureSquare, altai::kPictureBorder);
  }
  // The range is set before the value because QProgressBar ignores a value outside its current
  // range.
  void progress_start(int maximum) override {
    form_.ProgressBar1->setMinimum(0);
    form_.ProgressBar1->setMaximum(maximum);
    form_.ProgressBar1->setValue(0);
  }
  void progress_step() override {
    // Capped at the maximum: with a maximum of 40, a 41st step leaves the bar at 40.
    form_.ProgressBar1->setValue(std::min(form_.ProgressBar1->value() + 1,
                                          form_.ProgressBar1->maximum()));
  }
  void message(const std::string& text) override {
    game_.message_box(TranslateString(kCaption), text, altai::MessageIcon::Information);
  }
  void pump() override { game_.pump_messages(); }

 private:
  ALTAIER& game_;
  TForm1& form_;
};

}  // namespace

// One set of hooks for the whole program, built at the first call. It is returned by reference, so
// a hook assigned through it applies to later dialogs; an empty hook means the real dialog is
// used.
AnalysisDialogHooks& analysis_dialog_hooks() {
  static AnalysisDialogHooks hooks;
  return hooks;
}

// folder is written only when a directory is chosen. Qt returns an empty string for a cancelled
// dialog, which becomes false here.
bool ChooseReportFolder(QWidget* owner, const QString& start, QString& folder) {
  if (analysis_dialog_hooks().choose_folder) return analysis_dialog_hooks().choose_folder(folder);
  const QString chosen = QFileDialog::getExistingDirectory(
      owner,
      qs(TranslateString("Sélectionnez ou créez le répertoire où le compte-rendu d'analyse "
                         "sera généré")),
      start, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  folder = chosen;
  return true;
}

// Asks all its questions first, and each refusal returns before the board, the pondering switch or
// the window layout is touched. The analysis then runs inside this call, with the window kept
// alive through the view's pump.
void Analyserlapartie1Click(ALTAIER& game, TForm1* form) {
  AnalysisDialogHooks& hooks = analysis_dialog_hooks();
  // 1. The dispatcher runs this only with the engine idle.
  game.pump_messages();

  // 2-5. The folder, the overwrite question, the header dialog.
  QString folder;
  if (!ChooseReportFolder(form, qs(altai::program_folder()), folder)) return;
  const QString report = QDir(folder).filePath(QString::fromLatin1(altai::kReportFileName));
  // The question is asked only when the chosen folder already holds a report; a new folder goes
  // straight to the header dialog.
  if (QFileInfo::exists(report)) {
    bool yes;
    if (hooks.confirm_overwrite) {
      yes = hooks.confirm_overwrite();
    } else {
      yes = QMessageBox::question(
                form, qs(TranslateString("Demande de confirmation")),
                qs(TranslateString("Attention, un fichier du même nom existe et sera écrasé") +
                   "\n" + TranslateString("Est-ce bien que vous souhaitez")),
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (!yes) return;
  }
  TFormSav_PDN_ dialog(form);
  // The names, event and date of the game on the board, as far as known.
  dialog.fill(form->game_header.header_for(game.record));
  const bool accepted =
      hooks.header_dialog ? hooks.header_dialog(dialog) : dialog.exec() == QDialog::Accepted;
  if (!accepted) return;
  // Recorded only after acceptance, so cancelling the dialog leaves the form's stored header
  // alone.
  form->game_header.used(dialog.header(), game.record);

  // 6. Pictures from White's side; pondering off (both switches).
  const uint8_t saved_flipped = game.board_flipped;
  const uint8_t saved_pondering = game.ALTAIER::refl_tps_adv;
  game.ALTAIER::refl_tps_adv = 0;
  game.board_flipped = 0;
  altai::AnalysisOptions options;
  options.header = dialog.header();
  // Any choice other than RadioButton1 means Black.
  options.side = dialog.RadioButton1->isChecked() ? altai::kWhite : altai::kBlack;
  options.time_field = dialog.Edit_temps->text().toStdString();
  options.folder = folder.toStdString();
  const int eval_height = form->Lbx_Eval->height();
  form->Lbx_Eval->resize(form->Lbx_Eval->width(), kShrunkEvalHeight);
  form->ProgressBar1->show();
  game.pump_messages();

  WindowAnalysisView view(game, *form);
  const altai::AnalysisOutcome outcome = altai::analyse_game_record(game, options, view);

  // 10-11.
  form->Lbx_Eval->resize(form->Lbx_Eval->width(), eval_height);
  form->ProgressBar1->hide();
  game.pump_messages();
  game.ALTAIER::refl_tps_adv = saved_pondering;
  // The orientation must be back before refresh_board, since the place of a square on the window
  // depends on it.
  game.board_flipped = saved_flipped;
  game.refresh_board();
  // The graph is shown even when no report was written; the closing message and the opening of the
  // report need outcome.written.
  form->show_evaluation_graph(outcome.graph);
  if (!outcome.written) return;
  view.message(TranslateString("L'analyse de Altai est terminée") + "\n\n" +
               TranslateString("Voir le fichier ANALYSE.HTML"));
  // 13.
  const QString path = qs(outcome.report_path);
  if (hooks.open_report)
    hooks.open_report(path);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
