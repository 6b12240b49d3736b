// The main window's construction and layout: the window, the menus and the
// toolbar, the bottom strips, then its creation, destruction and closing.
#include "app/form1.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form_a_propos.h"
#include "app/form_aide.h"
#include "app/form_cadence.h"
#include "app/form_config_moteur.h"
#include "app/form_lancement.h"
#include "app/form_style.h"
#include "app/label_relief.h"
#include "app/pictures.h"
#include "app/translate.h"
#include "app/window_glyphs.h"
#include "dxp/dxp_link.h"
#include "engine/endgame_databases.h"
#include "engine/endgame_four.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "support/data_files.h"
#include "support/language.h"

using namespace altai;

// Static, so the text can be given before a window exists; FormCreate reads it near its end. The
// setter touches no label, so a later call does not change a window already built.
QString TForm1::bottom_caption_;

// ---------------------------------------------------------------------------
// Building the window

void TForm1::set_bottom_caption(const QString& text) { bottom_caption_ = text; }

// Builds the widgets from the outside in, then calls FormCreate, which needs them: it translates
// the captions, ticks menu entries, repaints the board and starts Timer1. The handlers connected
// on the way use game_, which stays null until FormCreate makes it, so nothing here may trigger
// them earlier.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form1"));
  setFont(form_font());
  setWindowTitle(QStringLiteral("ALTAI - Jeu de Dames (international 10x10)"));
  setWindowIcon(altai_icon());
  setFixedSize(971, 815);
  // The system menu and the close button only: no maximize button on a
  // window of fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);

  // Holds everything below the menu bar; the positions of its direct children and the area
  // CopyScreenBoard grabs count from its top left corner.
  client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);

  build_menus();
  build_toolbar();
  board = new BoardView(client);
  board->setObjectName(QStringLiteral("board"));
  board->on_mouse_down = [this](int button, int x, int y) { FormMouseDown(button, x, y); };
  board->on_drop = [this](int x, int y) { FormDrop(x, y); };
  build_clipboard_keys();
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
  // One strip for two kinds of message, the DXP link's status and the note on absent files: a new
  // text replaces the last. Hidden until there is one.
  Panel2 = make_label(client, "Panel2", QString(), QRect(0, 768, 971, 20));
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->hide();

  Button2 = make_button(client, "Button2", QStringLiteral("Set Coups"), QRect(600, 745, 75, 22));
  Button4 = make_button(client, "Button4", QStringLiteral("Button4"), QRect(680, 745, 75, 22));
  Button2->hide();
  Button4->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Used time is computed from the game's seconds clock, not by counting ticks, so a late tick
  // loses nothing. clock_running reports whether this timer is active: stopped other than through
  // stop_clock, it would make stop_clock return an older stored value.
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  Form_Cadence = new TForm_Cadence(this);
  Form_Config_moteur = new TForm_Config_moteur(this);
  Form_A_propos = new TForm_A_propos(this);
  // Unlike the three forms above it has no parent, so Qt does not delete it with this window; the
  // destructor does, and FormCloseQuery closes it so that it does not outlive the main window on
  // screen.
  Form_Aide = new TForm_Aide(nullptr);

  // popup returns at once, without waiting for a choice; the chosen entry's own handler runs
  // later. The point (0, height) is the button's lower left corner.
  drop_down = [](QMenu* menu, QToolButton* button) {
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  };

  FormCreate();
}

// FormDestroy comes first: the game object, mailbox and link refer to this form or to each other,
// and the base class deletes the child widgets only after this body.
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
    // Holds its own copy of handler, since the argument is gone by the time the entry is chosen.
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
  // The tags are the game modes of the submenu further down: 2 player against machine, 1 machine
  // against player, 3 two players, 4 machine against machine. Go by the caption and tag here, as
  // the member JoueurJoueur1 is the machine against machine entry.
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
  // These four entries call the toolbar buttons' own handlers, so a change to one of those affects
  // both places.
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
    *slot = item(Changertypedepartie1, name, caption, [this, mode] {
      // Another type ends the analysis: its search stops here.
      if (mode != kModeTwoPersons && game_->continuous_analysis) {
        // Only sets a flag and does not wait: the analysis is switched off and the new mode stored
        // while the search may still be running down.
        if (game_->engine_busy) game_->stop_requested = 1;
        game_->continuous_analysis = 0;
      }
      game_->game_mode = mode;
    });
  };
  mode_item(&JoueurMachine2, "JoueurMachine2", "Joueur - Machine", 2);
  mode_item(&MachineJoueur2, "MachineJoueur2", "Machine - Joueur", 1);
  mode_item(&JoueurJoueur3, "JoueurJoueur3", "Joueur - Joueur", 3);
  mode_item(&MachineMachine1, "MachineMachine1", "Machine - Machine", 4);
  // The game's type ticked each time the submenu opens.
  auto* modes = new QActionGroup(this);
  for (QAction* a : {JoueurMachine2, MachineJoueur2, JoueurJoueur3, MachineMachine1}) {
    a->setCheckable(true);
    modes->addAction(a);
  }
  connect(Changertypedepartie1, &QMenu::aboutToShow, this, [this] {
    // Read from the game at each opening, so the tick follows the mode even if it changed
    // elsewhere. The group is exclusive, so at most one stays set; a mode outside 1 to 4 leaves
    // none.
    const int mode = game_->game_mode;
    JoueurMachine2->setChecked(mode == 2);
    MachineJoueur2->setChecked(mode == 1);
    JoueurJoueur3->setChecked(mode == 3);
    MachineMachine1->setChecked(mode == 4);
  });
  Droulement1->addSeparator();
  Analysecontinue1 = item(Droulement1, "Analysecontinue1", "Analyse continue",
                          [this] { Analysecontinue1Click(); });
  // Choosing a checkable entry flips its tick by itself, before the handler runs; reading the
  // game's state when the menu opens puts the tick right if the analysis did not start or has
  // ended since.
  Analysecontinue1->setCheckable(true);
  connect(Droulement1, &QMenu::aboutToShow, this,
          [this] { Analysecontinue1->setChecked(game_->continuous_analysis_on()); });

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
  montrerlecoup1 = item(Configuration1, "montrerlecoup1", "Afficher le dernier coup",
                        [this] { montrerlecoup1Click(); });
  montrerlecoup1->setCheckable(true);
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
  // The number passed picks the list, 0 for the moves and 2 for the evaluations, and comes from
  // the lambda rather than from the action's data. Any other number would make Copier_dans_PP
  // leave the clipboard as it is.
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
  // The lambda reads maitre1 through this when it fires, so naming the member inside the call that
  // first sets it works: it is filled by then.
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
  Panel1 = make_frame(client, "Panel1", QRect(0, 0, 971, 34), QFrame::Panel | QFrame::Raised);

  struct Button {
    QToolButton** slot;
    const char* name;
    const char* hint;
    Glyph glyph;
    int x;
    void (TForm1::*handler)();
  };
  // Buttons are 25 wide and follow without a gap inside a group, with 8 pixels between groups: 4
  // and 29, then 29 + 25 + 8 = 62. The last one ends at 286 + 25 = 311, just before LblALTAI at
  // 318, so a new button means moving the label.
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
    t->setIcon(toolbar_glyph(b.glyph));
    t->setIconSize(QSize(20, 20));
    t->setToolTip(QString::fromUtf8(b.hint));
    // Copied because the lambda outlives the table, which is local to this function.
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

  Image1 = make_label(Panel1, "Image1", QString(), QRect(905, 5, 24, 24));
  Image2 = make_label(Panel1, "Image2", QString(), QRect(937, 5, 24, 24));
}

// ---------------------------------------------------------------------------
// Creation, destruction, closing

void TForm1::FormCreate() {
  // 1. Texts through the language file; the version.
  translate_form(this);
  // Set after translate_form, so the translation pass does not meet the version text.
  LabelRelief4->set_texte(QString::fromLatin1(kAltaiVersion));

  // 2-3. The game object, then the mailbox bound to it.
  game_ = std::make_unique<ALTAIER>(*this);
  // Refers to *game_, so it is made after the game and released before it. on_post has to be in
  // place before the first command is posted at the end.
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
  std::string table_note;  // nothing to tell before the fort profile takes the size
  g.set_hash(settings_.hash, table_note);
  // Any other value keeps the profile the game was made with. A refusal comes back as a text,
  // which is reported, and the start goes on.
  if (settings_.moteur == "fort") {
    const std::string why = g.set_profile(EngineProfile::kFort);
    if (!why.empty()) g.report_error(1, why);
  }
  g.set_threads(settings_.threads);  // the standard profile searches alone all the same
  g.refresh_budget();
  // setChecked does not emit triggered, so filling in the ticks does not run the click handlers
  // and does not toggle the options back.
  pions3d1->setChecked(g.pieces_3d != 0);
  afficherlanotation1->setChecked(settings_.aff_num_cases == 1);
  montrerlecoup1->setChecked(settings_.montrer_coup != 0);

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
  // Called from the library's thread, where widgets must not be touched: postEvent may be called
  // from any thread, and the event is handled later by this window's thread. Qt takes ownership of
  // the event and deletes it.
  dxp_->on_notify = [this] { QCoreApplication::postEvent(this, new QEvent(kDxpEvent)); };
  dxp_idle_timer_ = new QTimer(this);
  dxp_idle_timer_->setSingleShot(true);
  connect(dxp_idle_timer_, &QTimer::timeout, this, [this] { dxp_idle(); });

  // 6.
  if (!bottom_caption_.isEmpty()) LabelRelief5->set_texte(bottom_caption_);
  // Without its book or a database the engine still plays, weaker: say
  // which files are missing and where they were looked for.
  std::vector<std::string> files = engine_data_files();
  // Asks the game rather than settings_.moteur, because set_profile may have refused; the
  // four-piece files are listed only when the profile is in force.
  if (g.fort.fort())
    for (const std::string& f : four_piece_data_files()) files.push_back(f);
  const std::string missing =
      missing_files_note(missing_data_files(files), TranslateString("cherchés dans"));
  if (!missing.empty()) {
    Panel2->setText(QString::fromStdString(TranslateString("Fichiers absents :") + " " + missing));
    Panel2->show();
  }

  // Comes after the settings, so the first drawing already has the chosen pieces and square
  // numbers.
  g.repaint_board();
  // From here clock_running is true, so a reset of the clocks restarts the count instead of
  // leaving it stopped.
  Timer1->start();

  // 7. The first game, once the window runs its events.
  mailbox_->post(kCmdFirstGame);
}

// Undoes FormCreate in reverse. The timers stop first so that no tick reaches a released game;
// then the link and the mailbox, which both refer to *game_, go before it. The null check covers a
// window whose idle timer was never made.
void TForm1::FormDestroy() {
  Timer1->stop();
  if (dxp_idle_timer_) dxp_idle_timer_->stop();
  dxp_.reset();  // disconnects and unloads the library
  mailbox_.reset();
  game_.reset();
}

// Answers whether the window may close now. While work runs it asks the search to stop, notes the
// wish in close_pending_ and refuses, because the running code still uses the game and the
// widgets. Otherwise it drops the queued commands, so that none starts work in a window being
// closed, and stops the timer.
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

// An ignored event leaves the window open, so a close refused for running work has to be made
// again once the work ends.
void TForm1::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery())
    e->accept();
  else
    e->ignore();
}
