// Start-up of the desktop program: the language file before any window, the
// application's name and Qt's translations, the main window (which posts the first new game), the
// splash for two seconds while that game is set up behind it, then the
// message loop. With --check-data it tells where it finds its data files
// instead, and ends.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/application.h"
#include "app/form1.h"
#include "app/form_lancement.h"
#include "app/translate.h"
#include "support/language.h"

int main(int argc, char** argv) {
  // 1. The language file, so that every window is translated when made.
  std::string language_error;
  const bool language_ok = altai::LoadLanguageFile(altai::lang::kFileName, &language_error);

  // 2. The application; the bottom strip's caption.
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--check-data") == 0) {
      if (!language_ok) std::fprintf(stderr, "altai: %s\n", language_error.c_str());
      return report_data_files(stdout, stderr);
    }
  set_up_application(app);
  if (!language_ok)
    QMessageBox::warning(nullptr, tr_altai("Erreur ALTAI"), QString::fromStdString(language_error));
  TForm1::set_bottom_caption(tr_altai("Jeu de dames international : 10 x 10, prise majoritaire, dames volantes"));

  try {
    // 3. The windows: the main window first (its creation posts the first game).
    TForm1 window;
    auto* splash = new TFormLancement;

    // 4.-6. The splash for 2000 ms from now; the first game is set up meanwhile.
    const int64_t start = steady_milliseconds();
    splash->show_until(start, 2000);
    delete splash;

    // 7. The main window, then the message loop.
    window.show();
    window.update();
    QCoreApplication::processEvents();
    return QApplication::exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, tr_altai("Erreur ALTAI"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
