// TForm_Aide: the user manual (French, HTML in the program's resources) in a
// window of its own, with links between its chapters.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QPushButton;

class TForm_Aide : public QWidget {
  Q_OBJECT

 public:
  // Where the manual is in the resources.
  static QUrl manual_url();

  explicit TForm_Aide(QWidget* parent = nullptr);

  // Shows the contents page, brings the window up.
  void show_contents();

  QTextBrowser* Browser;
  QPushButton* BtSommaire;  // "Sommaire": back to the contents
  QPushButton* BtFermer;    // "&Fermer"
};
