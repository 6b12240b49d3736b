#include "app/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/pictures.h"
#include "app/translate.h"

void set_up_application(QApplication& app) {
  app.setApplicationName(QStringLiteral("altai"));
  QApplication::setWindowIcon(altai_icon());
  install_qt_translations(app);
}

bool install_qt_translations(QApplication& app) {
  const QString language = tr_altai("fr").trimmed();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* qt = new QTranslator(&app);
  if (!qt->load(QStringLiteral("qt_") + language, folder) &&
      !qt->load(QStringLiteral("qtbase_") + language, folder)) {
    delete qt;
    return false;
  }
  QApplication::installTranslator(qt);
  return true;
}
