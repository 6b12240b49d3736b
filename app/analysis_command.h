// "Analyser la partie" in the window: the report folder, the overwrite
// question, the header dialog in its analysis layout, then the walk of the
// core with the progress bar, the stop button and the board pictures, and
// the report opened in the user's browser.
#pragma once

#include <QString>
#include <functional>

class ALTAIER;
class QWidget;
class TForm1;

// The folder browser (folders only) titled with the translated "Sélectionnez
// ou créez le répertoire ...", starting on start; true with the folder.
bool ChooseReportFolder(QWidget* owner, const QString& start, QString& folder);

// The whole command; the engine is idle when it is called.
void Analyserlapartie1Click(ALTAIER& game, TForm1* form);

// Instead of the dialogs, when set (tests): the folder (false: cancelled),
// the overwrite question (true: Yes), the header dialog filled and accepted
// or not, the report's opening in the browser.
struct AnalysisDialogHooks {
  std::function<bool(QString& folder)> choose_folder;
  std::function<bool()> confirm_overwrite;
  std::function<bool(class TFormSav_PDN_& dialog)> header_dialog;
  std::function<void(const QString& path)> open_report;
};
AnalysisDialogHooks& analysis_dialog_hooks();
