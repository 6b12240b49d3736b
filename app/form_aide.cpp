/*
 * Shows an HTML manual from the program's resources in a text browser, with one button that
 * returns to its start and one that closes the window. The page is loaded at construction and
 * again whenever the contents are asked for.
 */
#include "app/form_aide.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/form_style.h"
#include "app/pictures.h"
#include "app/translate.h"

// The resources live in a static library: naming their initialiser here
// makes the linker keep them.
static void init_resources() { Q_INIT_RESOURCE(altai); }

// Registers the resources before giving the address, so a caller that loads it finds the page.
// Repeated calls do no harm.
QUrl TForm_Aide::manual_url() {
  init_resources();
  return QUrl(QStringLiteral("qrc:/aide/manuel.html"));
}

// Qt::Window gives the widget a window of its own even when it has a parent.
TForm_Aide::TForm_Aide(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form_Aide"));
  setWindowTitle(QStringLiteral("Aide de ALTAI"));
  setWindowIcon(altai_icon());
  resize(720, 640);

  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("Browser"));
  Browser->setOpenExternalLinks(true);
  BtSommaire = new QPushButton(QStringLiteral("Sommaire"), this);
  BtSommaire->setObjectName(QStringLiteral("BtSommaire"));
  BtFermer = new QPushButton(QStringLiteral("&Fermer"), this);
  BtFermer->setObjectName(QStringLiteral("BtFermer"));
  connect(BtSommaire, &QPushButton::clicked, this, [this] { Browser->setSource(manual_url()); });
  connect(BtFermer, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BtSommaire);
  buttons->addStretch();
  buttons->addWidget(BtFermer);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addLayout(buttons);

  translate_form(this);
  Browser->setSource(manual_url());
}

void TForm_Aide::show_contents() {
  Browser->setSource(manual_url());
  // The anchor is looked up in the page now loaded, so the manual must be set first. Raising and
  // activating then bring forward a window that is already open behind others.
  Browser->scrollToAnchor(QStringLiteral("sommaire"));
  show();
  raise();
  activateWindow();
}
