// TranslateComponents: which widgets get their texts replaced, by exact class.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "app/form_cadence.h"
#include "app/form_config_moteur.h"
#include "app/form_lancement.h"
#include "app/label_relief.h"
#include "app/translate.h"
#include "support/language.h"

namespace {

// Adds nothing to QLabel and has no Q_OBJECT, so its meta-object still reports the class name
// "QLabel". The test that uses it therefore tells an exact C++ type match apart from a match by
// meta-object name or by qobject_cast, both of which would accept it.
class OwnLabel : public QLabel {
 public:
  using QLabel::QLabel;
};

// One "French=translation" pair a line; an ampersand is part of the key. Some entries are there to
// catch a wrong lookup: "Quit" is the result of translating "&Quitter", so a second pass over it
// would give "NOT AGAIN", and "ALTAI" would change a relief label if that class were handled.
const char* kLanguage =
    "Valider=Confirm\n"
    "Annuler=Cancel\n"
    "Damier=Board\n"
    "Le damier=The board\n"
    "Joueur / Machine=Player / Engine\n"
    "Evaluation=Search\n"
    "Pièces=Pieces\n"
    "blanc a le trait=White to move\n"
    "Noir=Black\n"
    "&Fichier=&File\n"
    "&Quitter=&Quit\n"
    "Quitte le programme=Leaves the program\n"
    "Quit=NOT AGAIN\n"
    "Début de partie=Start\n"
    "Fenêtre=Window\n"
    "Niveau de jeu=Time control\n"
    "Nombre de coups=Moves\n"
    "Configuration du moteur=Engine options\n"
    "ALTAI=NAME\n";

}  // namespace

class TestTranslate : public QObject {
  Q_OBJECT

 private slots:
  // The language table is shared by the whole process. Qt Test runs this before each test function
  // and cleanup() after it, even when a comparison failed, so no test sees a table another one
  // left.
  void init() { altai::lang::load_bytes(kLanguage); }
  void cleanup() { altai::lang::clear(); }

  // Widgets whose text must stay are given text that has an entry, except "Inconnu", which has
  // none and shows that an unknown text is kept. The form on the stack owns the widgets and
  // deletes them.
  void captions_hints_and_items_by_exact_class() {
    QWidget form;
    form.setWindowTitle(QStringLiteral("Fenêtre"));
    auto* button = new QPushButton(QStringLiteral("Valider"), &form);
    auto* label = new QLabel(QStringLiteral("Damier"), &form);
    label->setToolTip(QStringLiteral("Le damier"));
    auto* own = new OwnLabel(QStringLiteral("Damier"), &form);
    auto* edit = new QLineEdit(QStringLiteral("Damier"), &form);
    auto* combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("Joueur / Machine"), QStringLiteral("Inconnu")});
    auto* tabs = new QTabWidget(&form);
    // Made without a parent: addTab() puts it under the tab widget, so the button inside is
    // reached only by a walk that goes below the form's direct children.
    auto* page = new QWidget;
    auto* inner = new QPushButton(QStringLiteral("Annuler"), page);
    tabs->addTab(page, QStringLiteral("Evaluation"));
    auto* group = new QGroupBox(QStringLiteral("Pièces"), &form);
    auto* check = new QCheckBox(QStringLiteral("Blanc a le trait"), group);
    auto* radio = new QRadioButton(QStringLiteral("Noir"), group);
    auto* tool = new QToolButton(&form);
    tool->setToolTip(QStringLiteral("Début de partie"));
    auto* relief = new TLabelRelief(&form);
    relief->set_texte(QStringLiteral("ALTAI"));
    auto* bar = new QMenuBar(&form);
    QMenu* menu = bar->addMenu(QStringLiteral("&Fichier"));
    QAction* quit = menu->addAction(QStringLiteral("&Quitter"));
    quit->setStatusTip(QStringLiteral("Quitte le programme"));

    TranslateComponents(&form);

    QCOMPARE(form.windowTitle(), QStringLiteral("Window"));
    QCOMPARE(button->text(), QStringLiteral("Confirm"));
    QCOMPARE(label->text(), QStringLiteral("Board"));
    QCOMPARE(label->toolTip(), QStringLiteral("The board"));
    QCOMPARE(own->text(), QStringLiteral("Damier"));  // derived class: left alone
    QCOMPARE(edit->text(), QStringLiteral("Damier"));
    QCOMPARE(combo->itemText(0), QStringLiteral("Player / Engine"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Inconnu"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Search"));
    QCOMPARE(inner->text(), QStringLiteral("Cancel"));  // inside a page
    QCOMPARE(group->title(), QStringLiteral("Pieces"));
    QCOMPARE(check->text(), QStringLiteral("White to move"));  // case ignored
    QCOMPARE(radio->text(), QStringLiteral("Black"));
    QCOMPARE(tool->toolTip(), QStringLiteral("Start"));
    QCOMPARE(relief->get_texte(), QStringLiteral("ALTAI"));  // not one of the classes
    QCOMPARE(menu->title(), QStringLiteral("&File"));
    QCOMPARE(quit->text(), QStringLiteral("&Quit"));
    QCOMPARE(quit->statusTip(), QStringLiteral("Leaves the program"));
    // The tooltip a menu item takes from its text is not looked up again.
    QCOMPARE(quit->toolTip(), QStringLiteral("Quit"));
  }

  // The first two dialogs are translated with no call from here, so the table must be loaded
  // before they are constructed.
  void own_window_classes_translate_their_own_title() {
    TForm_Cadence cadence;
    QCOMPARE(cadence.windowTitle(), QStringLiteral("Time control"));
    QCOMPARE(cadence.Button1->text(), QStringLiteral("Confirm"));
    QCOMPARE(cadence.Label1->text(), QStringLiteral("Moves"));
    TForm_Config_moteur engine;
    QCOMPARE(engine.windowTitle(), QStringLiteral("Engine options"));
    QCOMPARE(engine.Button2->text(), QStringLiteral("Cancel"));
    // A derived dialog's title is not the walk's business.
    QDialog plain;
    plain.setWindowTitle(QStringLiteral("Niveau de jeu"));
    TranslateComponents(&plain);
    QCOMPARE(plain.windowTitle(), QStringLiteral("Time control"));
    TForm_Cadence again;
    // Construction has already translated the title, so the French text is put back. It has an
    // entry, as the plain QDialog above shows, so its staying French means the class was passed
    // over.
    again.setWindowTitle(QStringLiteral("Niveau de jeu"));
    TranslateComponents(&again);
    QCOMPARE(again.windowTitle(), QStringLiteral("Niveau de jeu"));
  }

  void no_language_file_keeps_french() {
    // Undoes what init() loaded, before the dialog's constructor looks up its texts.
    altai::lang::clear();
    TForm_Cadence cadence;
    QCOMPARE(cadence.windowTitle(), QStringLiteral("Niveau de jeu"));
    QCOMPARE(cadence.Button1->text(), QStringLiteral("Valider"));
    QCOMPARE(tr_altai("Fin de la partie"), QStringLiteral("Fin de la partie"));
  }
};

// Supplies a main() that creates the QApplication, without which no widget can be constructed.
QTEST_MAIN(TestTranslate)
#include "tst_translate.moc"
