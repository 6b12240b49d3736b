#include "app/form1.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "analysis/test_suite.h"
#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form_a_propos.h"
#include "app/form_aide.h"
#include "app/form_cadence.h"
#include "app/form_config_moteur.h"
#include "app/form_lancement.h"
#include "app/form_style.h"
#include "app/label_relief.h"
#include "app/pdn_commands.h"
#include "app/pictures.h"
#include "app/translate.h"
#include "dxp/dxp_link.h"
#include "rules/game_flow.h"
#include "rules/mailbox.h"
#include "support/language.h"

using namespace altai;

QString TForm1::bottom_caption_;

namespace {

// The event that carries a posted command to the window (window message 1037).
constexpr QEvent::Type kCommandEvent = static_cast<QEvent::Type>(kCommandMessage);
// The event the DXP library's notice becomes (window message 2232).
constexpr QEvent::Type kDxpEvent = static_cast<QEvent::Type>(2232);

// ---------------------------------------------------------------------------
// Toolbar glyphs, drawn by code.

enum class Glyph { Open, Save, Dxp, Clipboard, Start, Back, Forward, End, Replay, Flip, Machine };

QIcon glyph(Glyph g) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x20, 0x30, 0x50), green(0x2E, 0x8B, 0x57), wood(0xC8, 0x8A, 0x4A);
  p.setPen(QPen(ink, 1.2));
  auto triangle = [&](qreal tip_x, qreal base_x) {
    QPainterPath t;
    t.moveTo(tip_x, 10);
    t.lineTo(base_x, 4);
    t.lineTo(base_x, 16);
    t.closeSubpath();
    p.fillPath(t, green);
    p.drawPath(t);
  };
  switch (g) {
    case Glyph::Open: {
      p.setBrush(QColor(0xF0, 0xC8, 0x50));
      QPainterPath folder;
      folder.moveTo(2, 5);
      folder.lineTo(8, 5);
      folder.lineTo(10, 7);
      folder.lineTo(17, 7);
      folder.lineTo(17, 16);
      folder.lineTo(2, 16);
      folder.closeSubpath();
      p.drawPath(folder);
      p.setBrush(QColor(0xF8, 0xDC, 0x80));
      QPainterPath flap;
      flap.moveTo(4, 10);
      flap.lineTo(19, 10);
      flap.lineTo(17, 16);
      flap.lineTo(2, 16);
      flap.closeSubpath();
      p.drawPath(flap);
      break;
    }
    case Glyph::Save:
      p.setBrush(QColor(0x40, 0x60, 0xA0));
      p.drawRect(QRectF(3, 3, 14, 14));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6, 3, 8, 5));
      p.setBrush(QColor(0xD0, 0xD8, 0xE8));
      p.drawRect(QRectF(5, 11, 10, 6));
      break;
    case Glyph::Dxp:
      p.setBrush(QColor(0xD8, 0xE8, 0xF8));
      p.drawRect(QRectF(1, 3, 8, 7));
      p.drawRect(QRectF(11, 10, 8, 7));
      p.setPen(QPen(green, 1.6));
      p.drawLine(QPointF(5, 10), QPointF(5, 14));
      p.drawLine(QPointF(5, 14), QPointF(11, 14));
      p.drawLine(QPointF(15, 10), QPointF(15, 6));
      p.drawLine(QPointF(15, 6), QPointF(9, 6));
      break;
    case Glyph::Clipboard:
      p.setBrush(wood);
      p.drawRoundedRect(QRectF(3, 3, 14, 16), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5, 6, 10, 11));
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawRect(QRectF(7, 1.5, 6, 3));
      p.setPen(QPen(ink, 1));
      for (int y : {9, 12, 15}) p.drawLine(7, y, 13, y);
      break;
    case Glyph::Start:
      p.fillRect(QRectF(3, 4, 2.5, 12), ink);
      triangle(6, 12);
      triangle(11, 17);
      break;
    case Glyph::Back: triangle(5, 14); break;
    case Glyph::Forward: triangle(15, 6); break;
    case Glyph::End:
      triangle(14, 8);
      triangle(9, 3);
      p.fillRect(QRectF(14.5, 4, 2.5, 12), ink);
      break;
    case Glyph::Replay: {
      p.setPen(QPen(green, 2.2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(3, 3, 14, 14), 60 * 16, 280 * 16);
      QPainterPath head;
      head.moveTo(13.5, 1.5);
      head.lineTo(17.5, 5.5);
      head.lineTo(12, 7.5);
      head.closeSubpath();
      p.fillPath(head, green);
      break;
    }
    case Glyph::Flip: {
      p.setPen(QPen(ink, 1.6));
      p.drawLine(QPointF(7, 3), QPointF(7, 17));
      p.drawLine(QPointF(13, 3), QPointF(13, 17));
      QPainterPath up, down;
      up.moveTo(7, 1);
      up.lineTo(3, 6);
      up.lineTo(11, 6);
      up.closeSubpath();
      down.moveTo(13, 19);
      down.lineTo(9, 14);
      down.lineTo(17, 14);
      down.closeSubpath();
      p.fillPath(up, ink);
      p.fillPath(down, ink);
      break;
    }
    case Glyph::Machine: {
      p.setBrush(QColor(0x70, 0x78, 0x88));
      p.drawRect(QRectF(4, 4, 12, 12));
      p.setPen(QPen(ink, 1.2));
      for (int i = 0; i < 3; ++i) {
        const qreal at = 6.5 + 3.5 * i;
        p.drawLine(QPointF(at, 1), QPointF(at, 4));
        p.drawLine(QPointF(at, 16), QPointF(at, 19));
        p.drawLine(QPointF(1, at), QPointF(4, at));
        p.drawLine(QPointF(16, at), QPointF(19, at));
      }
      p.setBrush(QColor(0xF0, 0xC0, 0x40));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(10, 10), 3, 3);
      break;
    }
  }
  return QIcon(pm);
}

QPixmap clock_icon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
  p.setBrush(QColor(0xFF, 0xFC, 0xF0));
  p.drawEllipse(QPointF(8, 8.5), 6.5, 6.5);
  p.drawLine(QPointF(8, 8.5), QPointF(8, 4));
  p.drawLine(QPointF(8, 8.5), QPointF(11, 10));
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawRect(QRectF(6.5, 0.5, 3, 1.5));
  return pm;
}

// A white circle, or a black one with a white outline (the set-up page's shapes).
QPixmap piece_shape(bool white) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(white ? QColor(Qt::black) : QColor(Qt::white), 1.5));
  p.setBrush(white ? Qt::white : Qt::black);
  p.drawEllipse(QPointF(11, 11), 9.5, 9.5);
  return pm;
}

QLabel* make_label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(geometry);
  return l;
}

QPushButton* make_button(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  return b;
}

QFont list_font() { return QFont(QStringLiteral("Courier New"), 9); }

}  // namespace

// ---------------------------------------------------------------------------
// Building the window

void TForm1::set_bottom_caption(const QString& text) { bottom_caption_ = text; }

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setFont(form_font());
  setWindowTitle(QStringLiteral("ALTAI - Jeu de Dames (international 10x10)"));
  setWindowIcon(altai_icon());
  setFixedSize(971, 815);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);

  build_menus();
  build_toolbar();
  board = new BoardView(client);
  board->setObjectName(QStringLiteral("board"));
  board->on_mouse_down = [this](int button, int x, int y) { FormMouseDown(button, x, y); };
  build_right_frame();
  build_notebook();

  LabelRelief4 = new TLabelRelief(client);
  LabelRelief4->setObjectName(QStringLiteral("LabelRelief4"));
  LabelRelief4->setGeometry(9, 745, 120, 22);
  LabelRelief5 = new TLabelRelief(client);
  LabelRelief5->setObjectName(QStringLiteral("LabelRelief5"));
  LabelRelief5->setGeometry(140, 745, 800, 22);
  for (TLabelRelief* l : {LabelRelief4, LabelRelief5}) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(13);
    l->set_fonte(f);
    l->set_fonte_color(QColor(0x40, 0x40, 0x40));
    l->set_enfonce(EnumRelief::creux);
    l->set_texte(QString());
  }
  Panel2 = new QLabel(client);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(0, 768, 971, 20);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->hide();

  Button2 = make_button(client, "Button2", QStringLiteral("Set Coups"), QRect(600, 745, 75, 22));
  Button4 = make_button(client, "Button4", QStringLiteral("Button4"), QRect(680, 745, 75, 22));
  Button2->hide();
  Button4->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  Form_Cadence = new TForm_Cadence(this);
  Form_Config_moteur = new TForm_Config_moteur(this);
  Form_A_propos = new TForm_A_propos(this);
  Form_Aide = new TForm_Aide(nullptr);

  drop_down = [](QMenu* menu, QToolButton* button) {
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  };

  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
  delete Form_Aide;
}

void TForm1::build_menus() {
  QMenuBar* bar = menuBar();
  auto item = [this](QMenu* menu, const char* name, const char* caption,
                     const std::function<void()>& handler) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
  };
  auto submenu = [](QMenu* parent, const char* name, const char* caption) {
    QMenu* m = parent->addMenu(QString::fromUtf8(caption));
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("_item"));
    return m;
  };

  // "&Fichier"
  Fichier1 = bar->addMenu(QStringLiteral("&Fichier"));
  Fichier1->setObjectName(QStringLiteral("Fichier1"));
  NouvellePartie1 = submenu(Fichier1, "NouvellePartie1", "&Nouvelle Partie");
  struct NewGame {
    QAction** slot;
    const char* name;
    const char* caption;
    int tag;
  };
  for (const NewGame& n : {NewGame{&JoueurMachine1, "JoueurMachine1", "&Joueur / Machine", 2},
                           NewGame{&MachineJoueur1, "MachineJoueur1", "&Machine / Joueur", 1},
                           NewGame{&JoueurJoueur2, "JoueurJoueur2", "J&oueur / Joueur", 3},
                           NewGame{&JoueurJoueur1, "JoueurJoueur1", "Machine / Machine (&Démo)", 4}}) {
    const int tag = n.tag;
    *n.slot = item(NouvellePartie1, n.name, n.caption, [this, tag] { NouvellePartieClick(tag); });
    (*n.slot)->setData(tag);
  }
  Fichier1->addSeparator();
  Chargerunepartie1 =
      item(Fichier1, "Chargerunepartie1", "Charger une partie", [this] { Sbt_ChargerClick(); });
  Sauverlapartie1 =
      item(Fichier1, "Sauverlapartie1", "Sauvegarder la partie", [this] { SbtSauverClick(); });
  Fichier1->addSeparator();
  Lireunepartie1 = item(Fichier1, "Lireunepartie1", "Charger une partie en PDN",
                        [this] { Lireunepartie1Click(); });
  Sauverlapartie2 = item(Fichier1, "Sauverlapartie2", "Sauvegarder la partie en PDN",
                         [this] { Sauverlapartie2Click(); });
  Fichier1->addSeparator();
  Imprimer1 = submenu(Fichier1, "Imprimer1", "&Imprimer");
  Listedescoups2 =
      item(Imprimer1, "Listedescoups2", "Liste des coups", [this] { Listedescoups2Click(); });
  Ledamier1 = item(Imprimer1, "Ledamier1", "Le damier", [this] { Ledamier1Click(); });
  Fichier1->addSeparator();
  Tests1 = item(Fichier1, "Tests1", "Lancer Tests", [this] { Tests1Click(); });
  Analyserlapartie1 = item(Fichier1, "Analyserlapartie1", "Analyser la partie",
                           [this] { Analyserlapartie1Click(); });
  Fichier1->addSeparator();
  Quitter1 = item(Fichier1, "Quitter1", "&Quitter", [this] { Quitter1Click(); });

  // "&Déroulement"
  Droulement1 = bar->addMenu(QStringLiteral("&Déroulement"));
  Droulement1->setObjectName(QStringLiteral("Droulement1"));
  Reculer1 = item(Droulement1, "Reculer1", "&Reculer", [this] { SpeedButton3Click(); });
  Avancer1 = item(Droulement1, "Avancer1", "&Avancer", [this] { SpeedButton4Click(); });
  Dbutdepartie1 =
      item(Droulement1, "Dbutdepartie1", "&Début de partie", [this] { SpeedButton9Click(); });
  Findepartie1 =
      item(Droulement1, "Findepartie1", "&Fin de partie", [this] { SpeedButton10Click(); });
  Droulement1->addSeparator();
  Changertypedepartie1 = submenu(Droulement1, "Changertypedepartie1", "Changer le type de partie");
  // They only store the mode: it takes effect at the next turn change.
  auto mode_item = [&](QAction** slot, const char* name, const char* caption, int mode) {
    *slot = item(Changertypedepartie1, name, caption, [this, mode] { game_->game_mode = mode; });
  };
  mode_item(&JoueurMachine2, "JoueurMachine2", "Joueur - Machine", 2);
  mode_item(&MachineJoueur2, "MachineJoueur2", "Machine - Joueur", 1);
  mode_item(&JoueurJoueur3, "JoueurJoueur3", "Joueur - Joueur", 3);
  mode_item(&MachineMachine1, "MachineMachine1", "Machine - Machine", 4);

  // "Configuration"
  Configuration1 = bar->addMenu(QStringLiteral("Configuration"));
  Configuration1->setObjectName(QStringLiteral("Configuration1"));
  Moteur1 = item(Configuration1, "Moteur1", "Moteur", [this] { Moteur1Click(); });
  Autre1 = item(Configuration1, "Autre1", "Niveau de jeu", [this] { Autre1Click(); });
  InverserDamier1 =
      item(Configuration1, "InverserDamier1", "&Retourner Damier", [this] { SpeedButton8Click(); });
  Beep1 = item(Configuration1, "Beep1", "Beep", [this] { Beep1Click(); });
  Beep1->setCheckable(true);
  Horloges01 = item(Configuration1, "Horloges01", "Horloges à 0", [this] { Horloges01Click(); });
  afficherlanotation1 = item(Configuration1, "afficherlanotation1", "&Afficher la notation",
                             [this] { afficherlanotation1Click(); });
  afficherlanotation1->setCheckable(true);
  pions3d1 = item(Configuration1, "pions3d1", "pions 3d", [this] { pions3d1Click(); });
  pions3d1->setCheckable(true);

  // "Aide"
  APropos1 = bar->addMenu(QStringLiteral("Aide"));
  APropos1->setObjectName(QStringLiteral("APropos1"));
  Aide1 = item(APropos1, "Aide1", "Aide", [this] { Aide1Click(); });
  Apropos2 = item(APropos1, "Apropos2", "A propos", [this] { Apropos2Click(); });

  // The toolbar's drop-down menus.
  PopupPP = new QMenu(this);
  PopupPP->setObjectName(QStringLiteral("PopupPP"));
  Listedescoups1 = item(PopupPP, "Listedescoups1", "Liste des coups", [this] { Copier_dans_PP(0); });
  Listedescoups1->setData(0);
  Damier1 = item(PopupPP, "Damier1", "Damier", [this] { Damier1Click(); });
  Damier1->setData(1);
  DamierPetit1 = item(PopupPP, "DamierPetit1", "Damier (Petit)", [this] { DamierPetit1Click(); });
  DamierPetit1->setData(0);
  Evaluation1 = item(PopupPP, "Evaluation1", "Evaluation", [this] { Copier_dans_PP(2); });
  Evaluation1->setData(2);

  PopupDXP = new QMenu(this);
  PopupDXP->setObjectName(QStringLiteral("PopupDXP"));
  maitre1 = item(PopupDXP, "maitre1", "Maitre", [this] { Esclave1Click(maitre1); });
  Esclave1 = item(PopupDXP, "Esclave1", "Esclave", [this] { Esclave1Click(Esclave1); });
  auto* roles = new QActionGroup(this);
  for (QAction* a : {maitre1, Esclave1}) {
    a->setCheckable(true);
    roles->addAction(a);
  }
  maitre1->setChecked(true);
  PopupDXP->addSeparator();
  SeconnecterSocket1 = item(PopupDXP, "SeconnecterSocket1", "Se connecter Socket",
                            [this] { SeconnecterSocket1Click(); });
  SeconnecterNULLModem1 = item(PopupDXP, "SeconnecterNULLModem1", "Se connecter NULL Modem",
                               [this] { SeconnecterNULLModem1Click(); });
  PopupDXP->addSeparator();
  attendre_invitation1 = item(PopupDXP, "attendre_invitation1", "Attendre invitation",
                              [this] { attendre_invitation1Click(); });
  attendre_invitation1->setEnabled(false);
  PopupDXP->addSeparator();
  Inviter1 = item(PopupDXP, "Inviter1", "Inviter", [this] { Inviter1Click(); });
  PopupDXP->addSeparator();
  Fermerconnexion1 =
      item(PopupDXP, "Fermerconnexion1", "Fermer connexion", [this] { Fermerconnexion1Click(); });
}

void TForm1::build_toolbar() {
  Panel1 = new QFrame(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 971, 34);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

  struct Button {
    QToolButton** slot;
    const char* name;
    const char* hint;
    Glyph glyph;
    int x;
    void (TForm1::*handler)();
  };
  const Button buttons[] = {
      {&Sbt_Charger, "Sbt_Charger", "Charger une partie", Glyph::Open, 4, &TForm1::Sbt_ChargerClick},
      {&SbtSauver, "SbtSauver", "Sauver la partie", Glyph::Save, 29, &TForm1::SbtSauverClick},
      {&SpeedButton5, "SpeedButton5", "DXP pour jouer entre programmes", Glyph::Dxp, 62,
       &TForm1::SpeedButton5Click},
      {&SpeedButton6, "SpeedButton6", "Copier le damier dans le presse-papie", Glyph::Clipboard, 87,
       &TForm1::SpeedButton6Click},
      {&SpeedButton9, "SpeedButton9", "Début de partie", Glyph::Start, 120,
       &TForm1::SpeedButton9Click},
      {&SpeedButton3, "SpeedButton3", "Reculer", Glyph::Back, 145, &TForm1::SpeedButton3Click},
      {&SpeedButton4, "SpeedButton4", "Avancer", Glyph::Forward, 170, &TForm1::SpeedButton4Click},
      {&SpeedButton10, "SpeedButton10", "Position finale", Glyph::End, 195,
       &TForm1::SpeedButton10Click},
      {&SBt_rejouer_auto, "SBt_rejouer_auto", "Revoir la partie", Glyph::Replay, 228,
       &TForm1::SBt_rejouer_autoClick},
      {&SpeedButton8, "SpeedButton8", "Inverser damier", Glyph::Flip, 261,
       &TForm1::SpeedButton8Click},
      {&SBt_Machine_joue, "SBt_Machine_joue", "Machine Joue", Glyph::Machine, 286,
       &TForm1::SBt_Machine_joueClick},
  };
  for (const Button& b : buttons) {
    auto* t = new QToolButton(Panel1);
    t->setObjectName(QString::fromLatin1(b.name));
    t->setGeometry(b.x, 4, 25, 25);
    t->setAutoRaise(true);
    t->setIcon(glyph(b.glyph));
    t->setIconSize(QSize(20, 20));
    t->setToolTip(QString::fromUtf8(b.hint));
    const auto handler = b.handler;
    connect(t, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    *b.slot = t;
  }

  LblALTAI = new TLabelRelief(Panel1);
  LblALTAI->setObjectName(QStringLiteral("LblALTAI"));
  LblALTAI->setGeometry(318, 1, 110, 32);
  QFont name(QStringLiteral("Arial"));
  name.setBold(true);
  name.setItalic(true);
  name.setPixelSize(26);
  LblALTAI->set_fonte(name);
  LblALTAI->set_fonte_color(QColor(0xC0, 0xC0, 0xC0));
  LblALTAI->set_skcolor_bas(QColor(0x46, 0xAE, 0x86));
  LblALTAI->set_enfonce(EnumRelief::relief);
  LblALTAI->set_texte(QStringLiteral("ALTAI"));
  LblALTAI->setToolTip(QStringLiteral("Version 1.0 Alpha"));

  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(905, 5, 24, 24);
  Image2 = new QLabel(Panel1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(937, 5, 24, 24);
}

void TForm1::build_right_frame() {
  const BoardPictures& pics = board->pictures;
  Image1->setPixmap(QPixmap::fromImage(pics.Img_DB.scaled(24, 24, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
  Image2->setPixmap(QPixmap::fromImage(pics.Img_DN.scaled(24, 24, Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation)));
  struct Box {
    QFrame** frame;
    const char* frame_name;
    QLabel** icon;
    const char* icon_name;
    QLabel** clock;
    const char* clock_name;
    QLabel** man;
    const char* man_name;
    QLabel** count;
    const char* count_name;
    int x;
    const QImage* picture;
  };
  const Box boxes[] = {
      {&Bevel1, "Bevel1", &Image3, "Image3", &LblTempsBlanc, "LblTempsBlanc", &Image5, "Image5",
       &Lbl_PB, "Lbl_PB", 744, &pics.Img_PB},
      {&Bevel2, "Bevel2", &Image4, "Image4", &LblTempsNoir, "LblTempsNoir", &Image6, "Image6",
       &Lbl_PN, "Lbl_PN", 851, &pics.Img_PN},
  };
  QFont clock_font(QStringLiteral("MS Sans Serif"));
  clock_font.setPixelSize(15);
  clock_font.setBold(true);
  QFont count_font(QStringLiteral("MS Sans Serif"));
  count_font.setPixelSize(14);
  count_font.setBold(true);
  for (const Box& b : boxes) {
    auto* f = new QFrame(client);
    f->setObjectName(QString::fromLatin1(b.frame_name));
    f->setGeometry(b.x, 39, 102, 58);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    *b.frame = f;
    *b.icon = make_label(f, b.icon_name, QString(), QRect(4, 6, 16, 16));
    (*b.icon)->setPixmap(clock_icon());
    *b.clock = make_label(f, b.clock_name, QStringLiteral("02:45:16"), QRect(22, 3, 78, 22));
    (*b.clock)->setFont(clock_font);
    *b.man = make_label(f, b.man_name, QString(), QRect(4, 30, 22, 22));
    (*b.man)->setPixmap(QPixmap::fromImage(
        b.picture->scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    *b.count = make_label(f, b.count_name, QStringLiteral("20"), QRect(30, 31, 60, 20));
    (*b.count)->setFont(count_font);
  }
  QFont line_font(QStringLiteral("MS Sans Serif"));
  line_font.setPixelSize(13);
  line_font.setBold(true);
  LblNoCoup = make_label(client, "LblNoCoup", QStringLiteral("Coup n° 1"), QRect(746, 102, 205, 18));
  LblTrait = make_label(client, "LblTrait", QStringLiteral("Trait aux blancs"),
                        QRect(746, 121, 205, 18));
  LblNoCoup->setFont(line_font);
  LblTrait->setFont(line_font);
}

void TForm1::build_notebook() {
  TabbedNotebook1 = new QTabWidget(client);
  TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
  TabbedNotebook1->setGeometry(744, 144, 209, 597);
  // The three page titles side by side, without scroll arrows.
  TabbedNotebook1->tabBar()->setUsesScrollButtons(false);
  TabbedNotebook1->tabBar()->setExpanding(true);
  TabbedNotebook1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));

  // Page 0: the search report.
  auto* evaluation = new QWidget;
  evaluation->setObjectName(QStringLiteral("Evaluation"));
  struct Line {
    QLabel** value;
    const char* name;
    const char* caption;
  };
  const Line lines[] = {
      {&Lbl_Note, "Lbl_Note", "Note"},
      {&Lbl_Prof, "Lbl_Prof", "Profondeur"},
      {&Lbl_TempsC, "Lbl_TempsC", "Temps"},
      {&Lbl_Noeuds, "Lbl_Noeuds", "Noeuds"},
      {&Lbl_Vitesse, "Lbl_Vitesse", "Vitesse (n/s)"},
      {&LblPhase_de_jeu, "LblPhase_de_jeu", "Phase"},
      {&LblTemps_alloue, "LblTemps_alloue", "Temps alloué"},
      {&Lbl_coup_attendu, "Lbl_coup_attendu", "Coup attendu"},
      {&Lbl_coup_joue, "Lbl_coup_joue", "Coup joué"},
  };
  QFont value_font = form_font();
  value_font.setBold(true);
  int y = 6;
  for (const Line& l : lines) {
    auto* caption = new QLabel(QString::fromUtf8(l.caption), evaluation);
    caption->setObjectName(QString::fromLatin1(l.name) + QStringLiteral("_caption"));
    caption->setGeometry(6, y, 86, 18);
    caption->setStyleSheet(QStringLiteral("color: #505050"));
    *l.value = make_label(evaluation, l.name, QString(), QRect(94, y, 106, 18));
    (*l.value)->setFont(value_font);
    y += 20;
  }
  Lbx_Eval = new QListWidget(evaluation);
  Lbx_Eval->setObjectName(QStringLiteral("Lbx_Eval"));
  Lbx_Eval->setGeometry(4, 192, 195, 330);
  Lbx_Eval->setFont(list_font());
  BtArreter = make_button(evaluation, "BtArreter", QStringLiteral("Arrêter"), QRect(4, 528, 195, 28));
  connect(BtArreter, &QPushButton::clicked, this, [this] { BtArreterClick(); });
  ProgressBar1 = new QProgressBar(evaluation);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(4, 500, 195, 22);
  ProgressBar1->hide();
  Button1 = make_button(evaluation, "Button1", QStringLiteral("Calcul Fbib"), QRect(4, 500, 90, 24));
  Button1->hide();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  TabbedNotebook1->addTab(evaluation, QStringLiteral("Evaluation"));

  // Page 1: the move list.
  auto* moves = new QWidget;
  moves->setObjectName(QStringLiteral("ListeCoups"));
  Lbx_ListeCoups = new QListWidget(moves);
  Lbx_ListeCoups->setObjectName(QStringLiteral("Lbx_ListeCoups"));
  Lbx_ListeCoups->setGeometry(4, 24, 195, 532);
  Lbx_ListeCoups->setFont(list_font());
  Lbx_ListeCoups->setToolTip(QStringLiteral("Double cliquer sur un coup pour voir la position avant"));
  connect(Lbx_ListeCoups, &QListWidget::itemDoubleClicked, this,
          [this] { Lbx_ListeCoupsDblClick(); });
  // The headings stand over the columns of the lines ("  1 - 32-28 19-23").
  const QFontMetrics fm(list_font());
  const int text_left = 4 + Lbx_ListeCoups->frameWidth() + 3;
  Label_Blanc = make_label(moves, "Label_Blanc", QStringLiteral("Blanc"),
                           QRect(text_left + fm.horizontalAdvance(QStringLiteral("000 - ")), 4, 60, 18));
  Label_Noir = make_label(moves, "Label_Noir", QStringLiteral("Noir"),
                          QRect(text_left + fm.horizontalAdvance(QStringLiteral("000 - 00-00 ")), 4,
                                60, 18));
  TabbedNotebook1->addTab(moves, QStringLiteral("Liste coups"));

  // Page 2: the position set-up.
  auto* setup = new QWidget;
  setup->setObjectName(QStringLiteral("Probleme"));
  GroupBox2 = new QGroupBox(QStringLiteral("Damier"), setup);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(4, 4, 195, 58);
  BtEffacer = make_button(GroupBox2, "BtEffacer", QStringLiteral("&Effacer"), QRect(8, 22, 84, 26));
  BtRemplir = make_button(GroupBox2, "BtRemplir", QStringLiteral("&Remplir"), QRect(102, 22, 84, 26));
  GroupBox1 = new QGroupBox(QStringLiteral("Pièces"), setup);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(4, 68, 195, 78);
  Shape3 = make_label(GroupBox1, "Shape3", QString(), QRect(10, 20, 22, 22));
  Shape3->setPixmap(piece_shape(true));
  Label8 = make_label(GroupBox1, "Label8", QStringLiteral("Clics gauche"), QRect(40, 22, 140, 18));
  Shape4 = make_label(GroupBox1, "Shape4", QString(), QRect(10, 48, 22, 22));
  Shape4->setPixmap(piece_shape(false));
  Label9 = make_label(GroupBox1, "Label9", QStringLiteral("Clics droit"), QRect(40, 50, 140, 18));
  GroupBox3 = new QGroupBox(QStringLiteral("Prochain coup"), setup);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setGeometry(4, 152, 195, 80);
  ChBx_Blanc_a_le_trait = new QCheckBox(QStringLiteral("Blanc a le trait"), GroupBox3);
  ChBx_Blanc_a_le_trait->setObjectName(QStringLiteral("ChBx_Blanc_a_le_trait"));
  ChBx_Blanc_a_le_trait->setGeometry(10, 20, 175, 20);
  ChBx_Blanc_a_le_trait->setChecked(true);
  CbxTypeMatch = new QComboBox(GroupBox3);
  CbxTypeMatch->setObjectName(QStringLiteral("CbxTypeMatch"));
  CbxTypeMatch->setGeometry(10, 46, 175, 24);
  CbxTypeMatch->addItems({QStringLiteral("Joueur / Machine"), QStringLiteral("Machine / Joueur"),
                          QStringLiteral("Joueur / Joueur"), QStringLiteral("Machine / Machine")});
  auto* framed = new QFrame(setup);
  framed->setObjectName(QStringLiteral("Bevel3"));
  framed->setGeometry(4, 238, 195, 44);
  framed->setFrameStyle(QFrame::Box | QFrame::Sunken);
  BtValider = make_button(framed, "BtValider", QStringLiteral("&Valider"), QRect(8, 9, 84, 26));
  BtAnnuler = make_button(framed, "BtAnnuler", QStringLiteral("&Annuler"), QRect(102, 9, 84, 26));
  Label6 = make_label(setup, "Label6", QStringLiteral(" Génération positions de test"),
                      QRect(4, 296, 195, 18));
  BtSav_DCP = make_button(setup, "BtSav_DCP", QStringLiteral("Sauve Pos en DCP"), QRect(4, 316, 195, 26));
  Button3 = make_button(setup, "Button3", QStringLiteral("Button3"), QRect(4, 350, 75, 24));
  Button3->hide();
  connect(BtEffacer, &QPushButton::clicked, this, [this] { BtEffacerClick(); });
  connect(BtRemplir, &QPushButton::clicked, this, [this] { BtRemplirClick(); });
  connect(BtValider, &QPushButton::clicked, this, [this] { BtValiderClick(); });
  connect(BtAnnuler, &QPushButton::clicked, this, [this] { BtAnnulerClick(); });
  connect(BtSav_DCP, &QPushButton::clicked, this, [this] { BtSav_DCPClick(); });
  TabbedNotebook1->addTab(setup, QStringLiteral("Problème"));

  connect(TabbedNotebook1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == current_page_) return;
    if (TabbedNotebook1Change(page)) {
      current_page_ = page;
    } else {
      const QSignalBlocker block(TabbedNotebook1);
      TabbedNotebook1->setCurrentIndex(current_page_);
    }
  });
}

// ---------------------------------------------------------------------------
// Creation, destruction, closing

void TForm1::FormCreate() {
  // 1. Texts through the language file; the version.
  TranslateComponents(this);
  setWindowTitle(tr_altai(windowTitle()));
  LabelRelief4->set_texte(QString::fromLatin1(kAltaiVersion));

  // 2-3. The game object, then the mailbox bound to it.
  game_ = std::make_unique<ALTAIER>(*this);
  mailbox_ = std::make_unique<D_BAL>(*game_);
  mailbox_->on_post = [this] { schedule_mailbox(); };

  // 5. The settings.
  settings_ = read_settings();
  ALTAIER& g = *game_;
  g.nb_coups = settings_.nb_coups;
  g.nb_minutes = settings_.nb_minutes;
  g.pieces_3d = settings_.pions_3d;
  g.refl_tps_adv = settings_.refl_tps_adv;
  g.continuer_refl_tps_adv = settings_.continuer_refl_tps_adv;
  g.systeme_Fischer = settings_.systeme_Fischer;
  g.secondes_Fischer = settings_.secondes_Fischer;
  g.bib_finales = settings_.bib_finales;
  g.bib_ouvertures = settings_.bib_ouvertures;
  g.show_square_numbers = settings_.aff_num_cases;
  g.montrer_coup = settings_.montrer_coup;
  g.replay_delay = settings_.delai_avance_rapide;
  g.refresh_budget();
  pions3d1->setChecked(g.pieces_3d != 0);
  afficherlanotation1->setChecked(settings_.aff_num_cases == 1);

  // The DXP link with its settings; arrivals come as events from the
  // library's thread, their records wait for the idle pass.
  dxp_ = std::make_unique<DxpLink>(g);
  dxp_->dxp_name = settings_.dxp_name;
  dxp_->ip = settings_.ip;
  dxp_->port_com = settings_.port_com;
  dxp_->nb_parties = settings_.nb_parties;
  dxp_->on_status = [this](const std::string& text) {
    Panel2->setText(QString::fromStdString(text));
    Panel2->show();
  };
  dxp_->on_caption = [this](const std::string& name) {
    setWindowTitle(QString::fromStdString(name));
  };
  dxp_->on_notify = [this] { QCoreApplication::postEvent(this, new QEvent(kDxpEvent)); };
  dxp_idle_timer_ = new QTimer(this);
  dxp_idle_timer_->setSingleShot(true);
  connect(dxp_idle_timer_, &QTimer::timeout, this, [this] { dxp_idle(); });

  // 6.
  if (!bottom_caption_.isEmpty()) LabelRelief5->set_texte(bottom_caption_);

  g.repaint_board();
  Timer1->start();

  // 7. The first game, once the window runs its events.
  mailbox_->post(kCmdFirstGame);
}

void TForm1::FormDestroy() {
  Timer1->stop();
  if (dxp_idle_timer_) dxp_idle_timer_->stop();
  dxp_.reset();  // disconnects and unloads the library
  mailbox_.reset();
  game_.reset();
}

bool TForm1::FormCloseQuery() {
  if (game_) game_->stop_requested = 1;
  if (working()) {
    // Nothing is destroyed under running work: it stops, then the window closes.
    game_->user_stop = 1;
    close_pending_ = true;
    return false;
  }
  closing_ = true;
  if (mailbox_) mailbox_->clear();
  Timer1->stop();
  Form_Aide->close();
  return true;
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery())
    e->accept();
  else
    e->ignore();
}

// ---------------------------------------------------------------------------
// Commands, the mailbox and the work that lets events run

bool TForm1::event(QEvent* e) {
  if (e->type() == kDxpEvent) {
    // A record arrived: into the queue now, handled when the window is idle.
    if (dxp_ && !closing_) {
      dxp_->arrival();
      if (!dxp_->queue.empty() && !dxp_idle_timer_->isActive()) dxp_idle_timer_->start(0);
    }
    return true;
  }
  if (e->type() != kCommandEvent) return QMainWindow::event(e);
  --mailbox_events_;
  if (closing_ || !mailbox_) return true;
  if (working()) {
    // Inside running work the command waits; a pondering search gives way to it.
    if (game_->engine_busy) game_->stop_requested = 1;
    return true;
  }
  run_work([this] {
    const int code = mailbox_->empty() ? 0 : mailbox_->queued().front().code;
    mailbox_->dispatch_one();
    if (code == kCmdEndOfGame && !game_->engine_busy) after_end_of_game();
  });
  return true;
}

void TForm1::schedule_mailbox() {
  if (closing_ || !mailbox_) return;
  while (mailbox_events_ < static_cast<int>(mailbox_->pending())) {
    ++mailbox_events_;
    QCoreApplication::postEvent(this, new QEvent(kCommandEvent));
  }
}

void TForm1::dxp_idle() {
  if (closing_ || !dxp_ || dxp_->queue.empty() || dxp_->dxp_active == 0) return;
  // Never inside other work, a search, a pondering, a dialog, or before the
  // commands already posted.
  if (working() || game_->engine_busy || mailbox_events_ > 0 || !mailbox_->empty() ||
      QApplication::activeModalWidget() != nullptr) {
    dxp_idle_timer_->start(20);
    return;
  }
  run_work([this] { dxp_->handle_queue(); });
  if (!closing_ && dxp_ && !dxp_->queue.empty()) dxp_idle_timer_->start(0);
}

bool TForm1::run_work(const std::function<void()>& body) {
  if (working()) return false;
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  };
  {
    const Depth depth(work_depth_);
    body();
  }
  after_work();
  return true;
}

void TForm1::after_work() {
  if (working()) return;
  if (close_pending_) {
    close_pending_ = false;
    close();
    return;
  }
  if (held_command_ != 0 && mailbox_) {
    const int code = held_command_;
    held_command_ = 0;
    mailbox_->post(code);
  }
  schedule_mailbox();
}

void TForm1::command(int code, const std::function<void()>& body) {
  if (closing_ || !game_) return;
  if (game_->engine_busy) {
    body();  // the mailbox's busy rule defers it
    return;
  }
  if (working()) {
    // The running work (the engine's own move, a replay) stops; the command follows.
    held_command_ = code;
    game_->user_stop = 1;
    return;
  }
  run_work(body);
}

// ---------------------------------------------------------------------------
// "&Fichier"

void TForm1::NouvellePartieClick(int tag) {
  // A command run later has no menu item: the mailbox keeps the mode.
  if (!game_->engine_busy && working()) mailbox_->new_game_mode = tag;
  command(kCmdNewGame, [this, tag] { mailbox_->new_game(tag); });
}

void TForm1::Sbt_ChargerClick() {
  command(kCmdLoadGame, [this] { mailbox_->load_game_file(); });
}

void TForm1::SbtSauverClick() {
  command(kCmdSaveGame, [this] { mailbox_->save_game_file(); });
}

// Both pump once, then apply the busy rule themselves (pdn_commands.cpp).
void TForm1::Lireunepartie1Click() {
  command(kCmdLoadPdn, [this] { ::Lireunepartie1Click(*game_, this); });
}

void TForm1::Sauverlapartie2Click() {
  command(kCmdSavePdn, [this] { ::Sauverlapartie2Click(*game_, this); });
}

void TForm1::Tests1Click() {
  run_work([this] {
    altai::SuiteView view;
    view.message = [this](const std::string& text) {
      game_->message_box(altai::TranslateString("ALTAI - Jeu de Dames (international 10x10)"),
                         text, altai::MessageIcon::Information);
    };
    view.progress = [this](const std::string& text) {
      Panel2->setText(QString::fromStdString(text).trimmed());
    };
    Panel2->show();
    altai::run_test_suite(*game_, settings_.fichier_tests, view);
    Panel2->hide();
  });
}

void TForm1::Analyserlapartie1Click() {
  command(kCmdAnalyse, [this] { mailbox_->handle(kCmdAnalyse, 0); });
}

void TForm1::Quitter1Click() {
  game_->stop_requested = 1;
  close();
}

// ---------------------------------------------------------------------------
// "Configuration" and "Aide"

void TForm1::Moteur1Click() {
  command(kCmdEngineDialog, [this] { mailbox_->handle(kCmdEngineDialog, 0); });
}

void TForm1::engine_dialog() {
  ALTAIER& g = *game_;
  EngineOptions o;
  o.bib_ouvertures = g.bib_ouvertures != 0;
  o.bib_finales = g.bib_finales != 0;
  o.refl_tps_adv = g.refl_tps_adv != 0;
  Form_Config_moteur->fill(o);
  if (Form_Config_moteur->exec() != QDialog::Accepted || !game_) return;
  o = Form_Config_moteur->values();
  write_engine_options(o.refl_tps_adv, o.bib_finales, o.bib_ouvertures);
  g.refl_tps_adv = o.refl_tps_adv ? 1 : 0;
  g.bib_finales = o.bib_finales ? 1 : 0;
  g.bib_ouvertures = o.bib_ouvertures ? 1 : 0;
}

void TForm1::Autre1Click() {
  ALTAIER& g = *game_;
  CadenceValues v;
  v.nb_coups = g.nb_coups;
  v.nb_minutes = g.nb_minutes;
  v.systeme_Fischer = g.systeme_Fischer != 0 ? 1 : 0;
  v.secondes_Fischer = g.secondes_Fischer;
  Form_Cadence->fill(v);
  if (Form_Cadence->exec() != QDialog::Accepted || !game_) return;
  v = Form_Cadence->values();
  g.nb_minutes = v.nb_minutes;
  g.nb_coups = v.nb_coups;
  g.systeme_Fischer = v.systeme_Fischer;
  g.secondes_Fischer = v.secondes_Fischer;
  g.refresh_budget();
  write_time_control(v.nb_coups, v.nb_minutes, v.systeme_Fischer, v.secondes_Fischer);
}

void TForm1::Beep1Click() {
  game_->beep_on_move = Beep1->isChecked() ? 1 : 0;
}

void TForm1::Horloges01Click() { game_->reset_clocks(); }

void TForm1::afficherlanotation1Click() {
  game_->show_square_numbers = afficherlanotation1->isChecked() ? 1 : 0;
  write_square_numbers(game_->show_square_numbers != 0);
  game_->invalidate();
}

void TForm1::pions3d1Click() {
  game_->pieces_3d = game_->pieces_3d == 0 ? 1 : 0;
  pions3d1->setChecked(game_->pieces_3d != 0);
  write_pieces_3d(game_->pieces_3d != 0);
  game_->invalidate();
}

void TForm1::Aide1Click() { Form_Aide->show_contents(); }

void TForm1::Apropos2Click() { Form_A_propos->exec(); }

// ---------------------------------------------------------------------------
// Toolbar

void TForm1::SpeedButton5Click() {
  dxp_->load_dxp_library();
  drop_down(PopupDXP, SpeedButton5);
}

// ---------------------------------------------------------------------------
// The DXP menu. These commands have no deferred code: they run at once.

void TForm1::Esclave1Click(QAction* sender) {
  sender->setChecked(true);
  Inviter1->setEnabled(sender == maitre1);
  attendre_invitation1->setEnabled(sender == Esclave1);
}

void TForm1::dxp_connection_items(bool connected) {
  for (QAction* a : {maitre1, Esclave1, SeconnecterSocket1, SeconnecterNULLModem1})
    a->setEnabled(!connected);
}

void TForm1::SeconnecterSocket1Click() {
  dxp_connection_items(dxp_->connect_socket(maitre1->isChecked()));
}

void TForm1::SeconnecterNULLModem1Click() {
  dxp_connection_items(dxp_->connect_nulmodem(maitre1->isChecked()));
}

void TForm1::attendre_invitation1Click() { dxp_->wait_invitation(); }

void TForm1::Inviter1Click() {
  if (dxp_->dxp_master) dxp_->invite();
}

void TForm1::Fermerconnexion1Click() {
  dxp_->close_connection();
  dxp_connection_items(false);
}

void TForm1::SpeedButton6Click() { drop_down(PopupPP, SpeedButton6); }

void TForm1::SpeedButton9Click() {
  command(kCmdStartOfGame, [this] { mailbox_->start_of_game(); });
}

void TForm1::SpeedButton3Click() {
  command(kCmdBack, [this] { mailbox_->step_back(); });
}

void TForm1::SpeedButton4Click() {
  command(kCmdForward, [this] { mailbox_->step_forward(); });
}

void TForm1::SpeedButton10Click() {
  command(kCmdEndOfGame, [this] {
    mailbox_->end_of_game();
    if (!game_->engine_busy) after_end_of_game();
  });
}

void TForm1::after_end_of_game() {
  // The end is shown without handing the move to the engine. The moves the
  // person could enter were those of the position left: they go, and a
  // person to move at the end gets the moves of the end position.
  ALTAIER& g = *game_;
  g.entry_allowed = 0;
  const int side = g.side_after(g.record.block.cursor);
  const int mode = g.game_mode;
  const bool person = mode == kModeTwoPersons || (mode == kModeEngineWhite && side == kBlack) ||
                      (mode == kModeEngineBlack && side == kWhite);
  if (person && g.record.block.cursor < kMaxGameMoves) mailbox_->post(kCmdHumanTurn, side);
}

void TForm1::SBt_rejouer_autoClick() {
  command(kCmdReplay, [this] { mailbox_->replay(); });
}

void TForm1::SpeedButton8Click() {
  game_->board_flipped = game_->board_flipped ? 0 : 1;
  game_->repaint_board();
}

void TForm1::SBt_Machine_joueClick() {
  command(kCmdMachinePlays, [this] { mailbox_->machine_plays(); });
}

void TForm1::Damier1Click() {
  // The copy shows no highlight: forget it, repaint, then copy (command 20).
  game_->forget_last_move();
  game_->repaint_board();
  board->repaint();
  mailbox_->post(kCmdCopyBoard);
}

// ---------------------------------------------------------------------------
// Notebook, lists, board

void TForm1::BtArreterClick() { game_->user_stop = 1; }

void TForm1::Lbx_ListeCoupsDblClick() {
  command(kCmdGoToLine, [this] { mailbox_->move_list_double_click(); });
}

void TForm1::Button1Click() {
  game_->report_error(0, "define CALCUL_BIBF est à 0\nVeuiller le changer");
}

void TForm1::Timer1Timer() {
  if (game_) game_->clock_tick();
}

bool TForm1::TabbedNotebook1Change(int new_page) {
  ALTAIER& g = *game_;
  // 1-2. The set-up page is left only through "Valider" or "Annuler".
  if (g.setup_mode && new_page != 2) return false;
  if (new_page != 2) {
    g.setup_mode = 0;
    return true;
  }
  // 3.
  if (g.engine_busy) {
    g.defer(kCmdSetupPage);
    return false;
  }
  if (working()) {
    held_command_ = kCmdSetupPage;
    g.user_stop = 1;
    return false;
  }
  begin_setup();
  return true;
}

void TForm1::FormMouseDown(int button, int x, int y) {
  if (closing_ || !game_) return;
  // In a game over the link the other side's moves come from the peer.
  if (dxp_ && dxp_->dxp_active != 0 && dxp_->game_running && !game_->setup_mode) return;
  if (game_->engine_busy) {
    game_->board_click(button, x, y);  // saved and replayed once the search stops
    return;
  }
  // While the engine plays its own move or a replay runs, the board is not the person's.
  run_work([this, button, x, y] { game_->board_click(button, x, y); });
}

void TForm1::show_setup_page() {
  ALTAIER& g = *game_;
  if (!g.setup_mode) {
    if (g.engine_busy) {
      g.defer(kCmdSetupPage);
      return;
    }
    begin_setup();
  }
  const QSignalBlocker block(TabbedNotebook1);
  TabbedNotebook1->setCurrentIndex(2);
  current_page_ = 2;
}
