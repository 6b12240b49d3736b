// Start-up of the desktop program: the language file before any window, the
// application's title, the main window, the splash for two seconds while the
// first game is set up behind it, then the message loop.
//
// The main window here is a stand-in until the real one exists.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "app/form_lancement.h"
#include "app/pictures.h"
#include "app/translate.h"
#include "support/language.h"

int main(int argc, char** argv) {
  // 1. The language file, so that every window is translated when made.
  std::string language_error;
  const bool language_ok = altai::LoadLanguageFile(altai::lang::kFileName, &language_error);

  // 2. The application.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("altai"));
  QApplication::setApplicationDisplayName(
      tr_altai("ALTAI - Jeu de Dames (international 10x10)"));
  QApplication::setWindowIcon(altai_icon());
  if (!language_ok)
    QMessageBox::warning(nullptr, tr_altai("Erreur ALTAI"), QString::fromStdString(language_error));

  // 3. The windows.
  QMainWindow window;
  window.setWindowTitle(tr_altai("ALTAI - Jeu de Dames (international 10x10)"));
  window.setFixedSize(971, 815);
  auto* splash = new TFormLancement;

  // 4.-6. The splash for 2000 ms from now.
  const int64_t start = steady_milliseconds();
  splash->show_until(start, 2000);
  delete splash;

  // 7. The main window, then the message loop.
  window.show();
  QCoreApplication::processEvents();
  return QApplication::exec();
}
