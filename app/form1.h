// TForm1: the main window. It owns the command mailbox and the one game
// object, shows the board, the clocks, the piece counts, the side to move and
// the notebook with the search report, the move list and the set-up page,
// and turns menu items, toolbar buttons, notebook events and board clicks
// into calls of the game object and the mailbox.
//
// One rule covers every command that carries a deferred code: while the
// engine thinks on the person's time it stops that search and runs once it
// has returned (the busy rule of the mailbox). Work that lets window events
// run (the engine's own move, a replay, the animation of a move) is never
// entered twice: a command arriving during it stops it the same way and runs
// after it, and a close waits for it to end.
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdn/game_header.h"
#include "rules/board.h"
#include "support/settings.h"

class ALTAIER;
class BoardView;
class EvaluationGraph;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TForm_A_propos;
class TForm_Aide;
class TForm_Cadence;
class TForm_Config_moteur;
class TLabelRelief;

namespace altai {
class D_BAL;
class DxpLink;
struct GraphPoint;
}

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The text start-up gives the bottom strip (LabelRelief5); set before the
  // window is made.
  static void set_bottom_caption(const QString& text);

  ALTAIER& game() { return *game_; }
  altai::D_BAL& mailbox() { return *mailbox_; }
  // The settings read when the window was made (DXP and test-suite keys are
  // kept here for their commands).
  const altai::Settings& settings() const { return settings_; }
  // The DXP link of the game object; null before the window is made.
  altai::DxpLink* dxp_link() { return dxp_.get(); }

  // True while a command, a replay or a move's animation runs.
  bool working() const { return work_depth_ > 0; }

  // --- Handlers, by their designer names ----------------------------------------
  void NouvellePartieClick(int tag);  // tag 1..4 of the menu item
  void Sbt_ChargerClick();
  void SbtSauverClick();
  void Lireunepartie1Click();
  void Sauverlapartie2Click();
  void Listedescoups2Click();
  void Ledamier1Click();
  void Tests1Click();
  void Analyserlapartie1Click();
  void Quitter1Click();
  void Moteur1Click();
  void Autre1Click();
  void Beep1Click();
  void Horloges01Click();
  void afficherlanotation1Click();
  void montrerlecoup1Click();
  void pions3d1Click();
  void Aide1Click();
  void Apropos2Click();
  void SpeedButton5Click();
  // The DXP menu.
  void Esclave1Click(QAction* sender);  // "Maitre" or "Esclave"
  void SeconnecterSocket1Click();
  void SeconnecterNULLModem1Click();
  void attendre_invitation1Click();
  void Inviter1Click();
  void Fermerconnexion1Click();
  void SpeedButton6Click();
  void SpeedButton9Click();   // start of the game
  void SpeedButton3Click();   // back
  void SpeedButton4Click();   // forward
  void SpeedButton10Click();  // end of the game
  void SBt_rejouer_autoClick();
  void SpeedButton8Click();   // flip the board
  void SBt_Machine_joueClick();
  void Analysecontinue1Click();  // "Analyse continue"
  void Copier_dans_PP(int tag);
  void Damier1Click();
  void DamierPetit1Click();
  void BtArreterClick();
  void Lbx_ListeCoupsDblClick();
  void BtEffacerClick();
  void BtRemplirClick();
  void BtValiderClick();
  void BtAnnulerClick();
  void BtSav_DCPClick();
  void Button1Click();  // "Calcul Fbib", hidden
  void Timer1Timer();
  // The notebook's page change: false refuses it.
  bool TabbedNotebook1Change(int new_page);
  // A press on the window: left button 0, right 1.
  void FormMouseDown(int button, int x, int y);
  // A piece dragged on the board and dropped at (x, y).
  void FormDrop(int x, int y);
  // The engine options dialog and what it writes (command 18, the engine idle).
  void engine_dialog();
  // Page 2 of the notebook with the set-up begun (command 19, the engine idle).
  void show_setup_page();
  // After a game analysis: its points on the "Graphique" page (added to the
  // notebook by the first analysis), shown.
  void show_evaluation_graph(const std::vector<altai::GraphPoint>& points);
  // A point of the graph clicked: the position after plies moves.
  void GraphiqueClick(int plies);

  // The clipboard on the board (form1_clipboard.cpp). Ctrl+C copies the game
  // as PDN text, Ctrl+Shift+C the position shown as a FEN value; Ctrl+V
  // pastes: a FEN sets the position up as "Valider" does (in the set-up, it
  // goes on the set-up board), a PDN game is loaded as from a PDN file.
  void copy_game();
  void copy_position();
  // Ctrl+V, under the busy rule (deferred code 30).
  void paste();
  // The clipboard's text pasted, the engine idle.
  void paste_now();
  // A text pasted; text that is neither a position nor a game that loads
  // whole gets a message and changes nothing.
  void paste_text(const QString& text);
  // The header of the game on the board, for the header dialogs and the copy.
  altai::GameHeaderMemory game_header;

  // --- Controls -------------------------------------------------------------------
  QMenu* Fichier1;
  QMenu* NouvellePartie1;
  QAction *JoueurMachine1, *MachineJoueur1, *JoueurJoueur2, *JoueurJoueur1;
  QAction *Chargerunepartie1, *Sauverlapartie1, *Lireunepartie1, *Sauverlapartie2;
  QMenu* Imprimer1;
  QAction *Listedescoups2, *Ledamier1, *Tests1, *Analyserlapartie1, *Quitter1;
  QMenu* Droulement1;
  QAction *Reculer1, *Avancer1, *Dbutdepartie1, *Findepartie1;
  QMenu* Changertypedepartie1;
  QAction *JoueurMachine2, *MachineJoueur2, *JoueurJoueur3, *MachineMachine1;
  QAction* Analysecontinue1;
  QMenu* Configuration1;
  QAction *Moteur1, *Autre1, *InverserDamier1, *Beep1, *Horloges01, *afficherlanotation1,
      *montrerlecoup1,
      *pions3d1;
  QMenu* APropos1;
  QAction *Aide1, *Apropos2;
  QMenu* PopupPP;
  QAction *Listedescoups1, *Damier1, *DamierPetit1, *Evaluation1;
  QMenu* PopupDXP;
  QAction *maitre1, *Esclave1, *SeconnecterSocket1, *SeconnecterNULLModem1,
      *attendre_invitation1, *Inviter1, *Fermerconnexion1;

  QWidget* client;  // the client area below the menu bar
  QFrame* Panel1;   // toolbar
  QToolButton *Sbt_Charger, *SbtSauver, *SpeedButton5, *SpeedButton6, *SpeedButton9,
      *SpeedButton3, *SpeedButton4, *SpeedButton10, *SBt_rejouer_auto, *SpeedButton8,
      *SBt_Machine_joue;
  QLabel *Image1, *Image2;  // decorative
  TLabelRelief* LblALTAI;
  BoardView* board;

  QFrame *Bevel1, *Bevel2;  // the clock boxes
  QLabel *Image3, *Image4;  // clock icons
  QLabel *LblTempsBlanc, *LblTempsNoir;
  QLabel *Image5, *Image6;  // men beside the counts
  QLabel *Lbl_PB, *Lbl_PN;
  QLabel *LblNoCoup, *LblTrait;

  QTabWidget* TabbedNotebook1;
  // "Evaluation"
  QLabel *Lbl_Note, *Lbl_TempsC, *Lbl_Prof, *Lbl_Noeuds, *Lbl_Vitesse, *LblPhase_de_jeu,
      *Lbl_coup_attendu, *Lbl_coup_joue, *LblTemps_alloue;
  QListWidget* Lbx_Eval;
  QPushButton* BtArreter;
  QProgressBar* ProgressBar1;  // the analysis under way, hidden otherwise
  QPushButton* Button1;  // hidden
  // "Liste coups"
  QLabel *Label_Blanc, *Label_Noir;
  QListWidget* Lbx_ListeCoups;
  // "Problème"
  QGroupBox *GroupBox2, *GroupBox1, *GroupBox3;
  QPushButton *BtEffacer, *BtRemplir, *BtValider, *BtAnnuler, *BtSav_DCP;
  QLabel *Shape3, *Shape4, *Label8, *Label9, *Label6;
  QCheckBox* ChBx_Blanc_a_le_trait;
  QComboBox* CbxTypeMatch;
  QPushButton* Button3;  // hidden
  QPushButton *Button2, *Button4;  // hidden ("Set Coups")
  // "Graphique", null until the first analysis.
  EvaluationGraph* Graphique = nullptr;

  TLabelRelief *LabelRelief4, *LabelRelief5;
  QLabel* Panel2;  // status strip, hidden
  QTimer* Timer1;

  TForm_Cadence* Form_Cadence;
  TForm_Config_moteur* Form_Config_moteur;
  TForm_A_propos* Form_A_propos;
  TForm_Aide* Form_Aide;

  // Drops a pop-up menu under a toolbar button; tests replace it.
  std::function<void(QMenu*, QToolButton*)> drop_down;
  // Opens a written text file in the user's editor through the desktop's
  // handler (the name is never put in a command line); tests replace it.
  std::function<void(const QString& path)> open_text_file;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // The event the DXP library's notice becomes (window message 2232).
  static constexpr QEvent::Type kDxpEvent = static_cast<QEvent::Type>(2232);

  void build_menus();
  void build_toolbar();
  void build_right_frame();
  void build_notebook();
  void FormCreate();
  void FormDestroy();
  bool FormCloseQuery();

  // Runs a command that carries a deferred code, under the rule above.
  void command(int code, const std::function<void()>& body);
  // Runs work that lets events run, at most once at a time; false when other
  // work was already running (nothing done).
  bool run_work(const std::function<void()>& body);
  // After the outermost work: the close or the command that waited for it.
  void after_work();
  // What follows "Position finale" (run at once or deferred).
  void after_end_of_game();
  // Posts the events the waiting commands of the mailbox need.
  void schedule_mailbox();
  // The DXP link's idle pass: one received record when nothing else runs.
  void dxp_idle();
  // After a connection attempt (true connected) or its close.
  void dxp_connection_items(bool connected);
  // Page 2 entered: the displayed board becomes the set-up board; the game's
  // position is kept for "Annuler".
  void begin_setup();
  // Leaves the set-up: page 0 shown, setup_mode cleared.
  void end_setup();
  // A record of no moves from board with side to move in mode, the turn
  // handed over; the clocks, the move list and the report stay.
  void start_from_position(const altai::Board& board, int side, int mode);
  // The set-up board becomes board with side to move.
  void put_setup_position(const altai::Board& board, int side);
  // Ctrl+C, Ctrl+Shift+C and Ctrl+V on the board.
  void build_clipboard_keys();

  std::unique_ptr<ALTAIER> game_;
  std::unique_ptr<altai::D_BAL> mailbox_;
  std::unique_ptr<altai::DxpLink> dxp_;
  QTimer* dxp_idle_timer_ = nullptr;
  altai::Settings settings_;
  int work_depth_ = 0;
  int held_command_ = 0;      // code waiting for the running work, 0 none
  int mailbox_events_ = 0;    // command events posted and not yet received
  bool close_pending_ = false;
  bool closing_ = false;      // the close was accepted: no more commands
  int current_page_ = 0;
  altai::Board setup_before_{};  // the game's position when the set-up began
  bool setup_stopped_clock_ = false;  // the set-up stopped the running clock
  static QString bottom_caption_;
};
