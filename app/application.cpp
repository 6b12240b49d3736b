/*
 * Readies the application object and reports on the data files. set_up_application runs first and
 * hands over to install_qt_translations, which may find nothing without stopping the start.
 * report_data_files needs neither of them: it looks up each file by name and turns the outcome for
 * the needed ones into its return value.
 */
#include "app/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/pictures.h"
#include "app/translate.h"
#include "engine/endgame_databases.h"
#include "engine/endgame_four.h"
#include "engine/fort_eval.h"
#include "support/data_files.h"
#include "support/language.h"

void set_up_application(QApplication& app) {
  // Qt sets the C library to the user's locale; numbers in reports, PDN,
  // settings and the engine protocols are written and read with a full stop.
  std::setlocale(LC_NUMERIC, "C");
  app.setApplicationName(QStringLiteral("altai"));
  QApplication::setWindowIcon(altai_icon());
  install_qt_translations(app);
}

bool install_qt_translations(QApplication& app) {
  const QString language = tr_altai("fr").trimmed();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The application is the parent and frees the translator at exit; one that loaded nothing is
  // deleted at once.
  auto* qt = new QTranslator(&app);
  // For "fr" this tries qt_fr, then qtbase_fr, in Qt's own translations folder.
  if (!qt->load(QStringLiteral("qt_") + language, folder) &&
      !qt->load(QStringLiteral("qtbase_") + language, folder)) {
    delete qt;
    return false;
  }
  QApplication::installTranslator(qt);
  return true;
}

int report_data_files(std::FILE* out, std::FILE* err) {
  const std::vector<std::string> needed = altai::engine_data_files();
  // needed stays apart because it alone decides the return value; the names added below are just
  // listed.
  std::vector<std::string> names = needed;
  names.emplace_back(altai::fort::kWeightsFile);
  // The fort profile's four-piece databases, made on request only.
  for (const std::string& f : altai::four_piece_data_files()) names.push_back(f);
  names.emplace_back(altai::lang::kFileName);
  for (const std::string& name : names) {
    const std::string path = altai::find_data_file(name);
    std::error_code ec;
    const std::filesystem::path shown = path.empty() ? "" : std::filesystem::absolute(path, ec);
    std::fprintf(out, "%s: %s\n", name.c_str(), path.empty() ? "missing" : shown.c_str());
  }
  const std::string missing =
      altai::missing_files_note(altai::missing_data_files(needed), "looked for in");
  if (missing.empty()) return 0;
  std::fprintf(err, "altai: missing data files: %s\n", missing.c_str());
  return 1;
}
