// TForm_A_propos, "A propos de ALTAI": pictures, the credit line, a link to
// the program's web page, the dedications.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

class TForm_A_propos : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_A_propos(QWidget* parent = nullptr);

  // The address of the link, fixed when the program is built.
  static QUrl web_address();

  // Opens an address; the desktop's browser unless replaced (tests).
  std::function<void(const QUrl&)> open_url;

  // The link clicked: it flashes red for 150 ms, then the page opens.
  void Label4Click();

  QLabel* Image1;  // icon
  QLabel* Image2;  // logo
  QFrame* Bevel1;  // line under the pictures
  QLabel* Label1;  // credit line
  QLabel* Label4;  // the link
  QFrame* Bevel3;  // frame of the dedication
  QLabel* Image3;
  QLabel* Label2;  // dedication
  QLabel* Label5;  // further dedication
  QFrame* Bevel2;  // note about another edition, hidden
  QLabel* Label3;
  QPushButton* Button1;  // "&Fermer"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
