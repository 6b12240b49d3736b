// The main window's menu and toolbar commands: "Fichier", "Configuration",
// "Aide", the toolbar buttons and the DXP menu.
#include "app/form1.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "analysis/test_suite.h"
#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form_a_propos.h"
#include "app/form_aide.h"
#include "app/form_cadence.h"
#include "app/form_config_moteur.h"
#include "app/pdn_commands.h"
#include "app/translate.h"
#include "dxp/dxp_link.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "support/ini_file.h"
#include "support/language.h"
#include "support/settings.h"

#include <filesystem>
#include <system_error>

using namespace altai;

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
  // The leading :: picks the free function of the same name; inside the class the plain name would
  // find this member instead. It is handed game_header, so the header read from the file is the
  // one later saves and copies start from.
  command(kCmdLoadPdn, [this] { ::Lireunepartie1Click(*game_, this, &game_header); });
}

void TForm1::Sauverlapartie2Click() {
  command(kCmdSavePdn, [this] { ::Sauverlapartie2Click(*game_, this, &game_header); });
}

void TForm1::Tests1Click() {
  // Without a positions file, the user chooses one, kept for the next runs.
  const std::string& file = settings_.fichier_tests;
  // With the error code given, a path that cannot be examined counts as no regular file rather
  // than throwing, so the user is simply asked again. Cancelling the dialog returns before
  // anything is stored, and the old setting stays.
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
    std::string chosen;
    if (!game_->ask_open_file(TranslateString("Lancer Tests"),
                              TranslateString("Positions de test (*.txt)|*.txt|Tous les fichiers (*)|*"),
                              chosen))
      return;
    // Kept twice: in settings_ for the run below, which reads it from there, and in the settings
    // file for later sessions.
    settings_.fichier_tests = chosen;
    IniFile ini(settings_path());
    ini.write_string(kSectionTests, "fichier_tests", chosen);
  }
  // The suite has no deferred code. If other work is already running, run_work does nothing and
  // the suite is not held for later; the user has to ask again.
  run_work([this] {
    altai::SuiteView view;
    view.message = [this](const std::string& text) {
      game_->message_box(altai::TranslateString("ALTAI - Jeu de Dames (international 10x10)"),
                         text, altai::MessageIcon::Information);
    };
    // Progress goes to the strip Panel2, which is visible only while the suite runs: shown just
    // before the call and hidden once it returns.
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
  // The stop is set before close() raises the close event, so a search under way has already been
  // told to end when the close is decided.
  game_->stop_requested = 1;
  close();
}

// ---------------------------------------------------------------------------
// "Configuration" and "Aide"

void TForm1::Moteur1Click() {
  command(kCmdEngineDialog, [this] { mailbox_->handle(kCmdEngineDialog, 0); });
}

// Fills the dialog from the game's present values, and on acceptance writes each choice both to
// the settings file and to the game. It expects the engine to be idle, because the profile, the
// thread count and the external engine may all change here.
void TForm1::engine_dialog() {
  ALTAIER& g = *game_;
  EngineOptions o;
  o.bib_ouvertures = g.bib_ouvertures != 0;
  o.bib_finales = g.bib_finales != 0;
  o.refl_tps_adv = g.refl_tps_adv != 0;
  o.fort = g.fort.fort();
  o.hub_command = g.external_engine.command();
  o.threads = g.search_threads;
  Form_Config_moteur->fill(o);
  // exec() runs its own event loop, so the game object may be gone when it returns. game_ is
  // tested before g, a reference to that object, is used again. A cancelled dialog changes
  // nothing.
  if (Form_Config_moteur->exec() != QDialog::Accepted || !game_) return;
  o = Form_Config_moteur->values();
  write_engine_options(o.refl_tps_adv, o.bib_finales, o.bib_ouvertures);
  g.refl_tps_adv = o.refl_tps_adv ? 1 : 0;
  g.bib_finales = o.bib_finales ? 1 : 0;
  g.bib_ouvertures = o.bib_ouvertures ? 1 : 0;
  // The tick stands for one of two profiles. An unchanged choice skips the block, so nothing is
  // written or set again. Text returned by set_profile is the reason it failed and is reported.
  const EngineProfile profile = o.fort ? EngineProfile::kFort : EngineProfile::kStandard;
  if (profile != g.fort.profile) {
    write_engine_profile(profile_name(profile));
    const std::string why = g.set_profile(profile);
    if (!why.empty()) g.report_error(1, why);
  }
  // The order of the tests matters: with 2 threads in use and 4 chosen, set_threads(4) is tried
  // first, and 4 reaches the settings file only if it returns true. An equal count calls neither
  // function.
  if (o.threads != g.search_threads && g.set_threads(o.threads)) write_engine_threads(o.threads);
  g.external_engine.set_command(o.hub_command);
}

void TForm1::Autre1Click() {
  ALTAIER& g = *game_;
  CadenceValues v;
  v.nb_coups = g.nb_coups;
  v.nb_minutes = g.nb_minutes;
  v.systeme_Fischer = g.systeme_Fischer != 0 ? 1 : 0;
  v.secondes_Fischer = g.secondes_Fischer;
  Form_Cadence->fill(v);
  // As in engine_dialog, the game object is tested after the dialog's event loop and before g is
  // used again.
  if (Form_Cadence->exec() != QDialog::Accepted || !game_) return;
  v = Form_Cadence->values();
  g.nb_minutes = v.nb_minutes;
  g.nb_coups = v.nb_coups;
  g.systeme_Fischer = v.systeme_Fischer;
  g.secondes_Fischer = v.secondes_Fischer;
  // Called once all four fields hold their new values, so the budget is never worked out from a
  // mix of old and new settings.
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

void TForm1::montrerlecoup1Click() {
  ALTAIER& g = *game_;
  const bool on = montrerlecoup1->isChecked();
  // The frame is taken off while montrer_coup still has its old value; show_last_move is called
  // only after the new value is in place. Keep this order when changing either step.
  if (!on) g.unframe_last_move();
  g.montrer_coup = on ? 1 : 0;
  g.show_last_move();
  IniFile ini(settings_path());
  ini.write_int(kSectionConfig, "montrer_coup", on ? 1 : 0);
}

void TForm1::pions3d1Click() {
  // The new state comes from the game's field, not from the menu tick, and the tick is then set
  // from it, so the two agree after each click.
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
  // Ticking the sender again keeps a role selected even when the entry clicked was already the
  // current one. The role decides which item is usable: the master may invite, the slave may wait
  // for an invitation.
  sender->setChecked(true);
  Inviter1->setEnabled(sender == maitre1);
  attendre_invitation1->setEnabled(sender == Esclave1);
}

// While connected, the role and both ways of connecting are locked. A failed attempt passes false
// and a close does too, which opens them again for another try.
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
  // Tests the role held by the link itself, not the menu tick.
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
    // With the engine busy the end has not been reached yet, so the follow-up is left to the
    // deferred run of the command.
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
  // Example: in kModeEngineWhite a final position with Black to move belongs to the person, and
  // one with White to move to the engine, so nothing is posted. When the machine plays both sides,
  // person is false for either side.
  const bool person = mode == kModeTwoPersons || (mode == kModeEngineWhite && side == kBlack) ||
                      (mode == kModeEngineBlack && side == kWhite);
  // A record already holding kMaxGameMoves has no room for another move, so no turn is handed over
  // there.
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

void TForm1::Analysecontinue1Click() {
  // The tick follows the game: a click turns the analysis it is in on or off.
  const bool on = !game_->continuous_analysis_on();
  // Set from the game's state because the click may already have toggled the tick by itself. It
  // shows the wish at once, even if the command has to wait for the engine.
  Analysecontinue1->setChecked(on);
  if (on)
    command(kCmdAnalysisOn, [this] { mailbox_->analysis_on(); });
  else
    command(kCmdAnalysisOff, [this] { mailbox_->analysis_off(); });
}

void TForm1::Damier1Click() {
  // The copy shows no highlight: forget it, repaint, then copy (command 20).
  game_->forget_last_move();
  game_->repaint_board();
  // repaint() draws immediately instead of queuing a paint event, so the board is already without
  // its highlight when the posted copy command is handled.
  board->repaint();
  mailbox_->post(kCmdCopyBoard);
}
