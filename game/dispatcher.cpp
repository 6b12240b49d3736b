// The dispatcher of posted commands, and the main window's commands that
// change the game, with their busy rule.
#include <string>

#include "game/altai.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "support/language.h"

namespace altai {

void D_BAL::handle(int code, int32_t parameter) {
  ALTAI& g = game_;
  GameView& v = g.ui();
  const int side = parameter == kWhite ? kWhite : kBlack;
  switch (code) {
    case kCmdEngineMove:
      // A move asked for before a navigation or a new game may be for the
      // side that no longer has the move: the chain goes on from the newer one.
      if (g.side_after(g.record.block.cursor) != side) break;
      // A full record keeps no more moves: the board would run ahead of it.
      if (g.record.block.cursor >= kMaxGameMoves) break;
      g.continuous_analysis_on();  // a game of another type has ended the analysis
      v.set_busy_cursor(true);
      g.show_side_to_move(side);
      g.start_clock(side);
      if (!g.engine_move_hook || !g.engine_move_hook(side)) g.machine_move(side);
      v.set_busy_cursor(false);
      g.next_turn(g.human_side);
      break;
    case kCmdHumanTurn:
      g.sav_terrain = g.terrain;
      g.show_side_to_move(side);
      g.stop_clock(side);
      g.start_clock(side);
      g.prepare_human_turn(side);
      // A pondering result belongs to the turn it was made for.
      g.ponder_active = 0;
      g.opponent_move = Move{};
      if (analyse_shown_position(side)) break;
      if (g.refl_tps_adv != 0 && g.record.block.cursor >= 2 &&
          (g.game_mode == kModeEngineWhite || g.game_mode == kModeEngineBlack))
        g.ponder(1 - side);
      break;
    case kCmdResult: {
      g.stop_clock(0);
      const std::string text = result_text(parameter);
      if (!text.empty())
        v.message_box(TranslateString("Fin de la partie"), TranslateString(text),
                      MessageIcon::Information);
      break;
    }
    case kCmdBoardClick: v.replay_board_click(); break;
    case kCmdFirstGame:
      v.select_first_game_type();
      new_game_mode = kModeEngineBlack;
      new_game(0);
      break;
    case kCmdNewGame: new_game(0); break;
    case kCmdStartOfGame: start_of_game(); break;
    case kCmdEndOfGame: end_of_game(); break;
    case kCmdBack: step_back(); break;
    case kCmdForward: step_forward(); break;
    case kCmdSaveGame: save_game_file(); break;
    case kCmdLoadGame: load_game_file(); break;
    case kCmdEngineDialog:
      if (!deferred(code)) v.engine_configuration();
      break;
    case kCmdSetupPage:
      if (!deferred(code)) v.show_setup_page();
      break;
    case kCmdCopyBoard: v.copy_board_picture(); break;
    case kCmdMachinePlays: machine_plays(); break;
    case kCmdLoadPdn:
      if (!deferred(code)) v.load_pdn_game();
      break;
    case kCmdSavePdn:
      if (!deferred(code)) v.save_pdn_game();
      break;
    case kCmdReplay: replay(); break;
    case kCmdAnalyse:
      if (!deferred(code)) v.analyse_game();
      break;
    case kCmdGoToLine: move_list_double_click(); break;
    case kCmdPaste:
      if (!deferred(code)) v.paste_on_board();
      break;
    case kCmdAnalysisOn: analysis_on(); break;
    case kCmdAnalysisOff: analysis_off(); break;
    case kCmdGoToPly: go_to_ply(ply_target); break;
    case kCmdTest99:
      v.message_box(TranslateString("réception message"), TranslateString("Message 99 OK"),
                    MessageIcon::Information);
      break;
    default: break;  // not a command
  }
}

// ---------------------------------------------------------------------------
// The main window's commands

void D_BAL::new_game(int mode) {
  if (game_.engine_busy != 0) {
    // The later run has no menu item: it takes the mode from here.
    if (mode != 0) new_game_mode = mode;
    game_.defer(kCmdNewGame);
    return;
  }
  game_.setup_position(mode != 0 ? mode : new_game_mode, kWhite, kInitialPositionText);
}

void D_BAL::start_of_game() {
  if (deferred(kCmdStartOfGame)) return;
  game_.ui().prepare_redraw(true);
  game_.go_start();
}

void D_BAL::end_of_game() {
  if (deferred(kCmdEndOfGame)) return;
  game_.ui().prepare_redraw(true);
  game_.go_end(false);
}

void D_BAL::step_back() {
  if (deferred(kCmdBack)) return;
  game_.ui().prepare_redraw(false);
  game_.go_back();
}

void D_BAL::step_forward() {
  if (deferred(kCmdForward)) return;
  game_.ui().prepare_redraw(false);
  game_.go_forward();
}

void D_BAL::save_game_file() {
  if (deferred(kCmdSaveGame)) {
    game_.pump_messages();
    return;
  }
  GameView& v = game_.ui();
  const std::string title = TranslateString("Sauvegarder la partie");
  std::string name;
  if (!v.ask_save_file(title, TranslateString("Partie Altai (*.GMZ)|*.GMZ"), "GMZ", name)) return;
  v.prepare_redraw(true);
  if (!game_.save_game(name)) v.message_box(title, game_.file_error, MessageIcon::Error);
}

void D_BAL::load_game_file() {
  if (game_.engine_busy != 0) {
    game_.defer(kCmdLoadGame);
    game_.ponder_active = 0;  // the game changes: the pondering does not apply
    return;
  }
  GameView& v = game_.ui();
  const std::string title = TranslateString("Reprendre une partie");
  std::string name;
  if (!v.ask_open_file(title, TranslateString("Parties Altai (*.GMZ)|*.GMZ"), name)) return;
  v.prepare_redraw(true);
  if (!game_.load_game(name)) v.message_box(title, game_.file_error, MessageIcon::Error);
}

void D_BAL::machine_plays() {
  if (deferred(kCmdMachinePlays)) return;
  int& mode = game_.game_mode;
  if (mode == kModeDemo) return;
  // On a person's turn the engine takes the side to move; two persons stay two.
  if (mode == kModeEngineWhite)
    mode = kModeEngineBlack;
  else if (mode == kModeEngineBlack)
    mode = kModeEngineWhite;
  post_latest(kCmdEngineMove, game_.white_to_move_shown != 0 ? kWhite : kBlack);
}

void D_BAL::replay() {
  if (game_.engine_busy != 0) {
    game_.defer(kCmdReplay);
    game_.ponder_active = 0;
    return;
  }
  // From the start, without handing the move to the engine on the way.
  const int mode = game_.game_mode;
  game_.ui().prepare_redraw(false);
  game_.game_mode = kModeTwoPersons;
  game_.go_start();
  game_.pump_messages();
  game_.game_mode = mode;
  game_.replay_game();
  game_.pump_messages();
}

void D_BAL::move_list_double_click() {
  if (game_.engine_busy != 0) {
    game_.defer(kCmdGoToLine);
    game_.ponder_active = 0;
    return;
  }
  const int line = game_.ui().move_list_selected();
  if (line < 0) return;
  game_.ui().prepare_redraw(true);
  game_.go_to_move(line, game_.human_side);
}

bool D_BAL::analyse_shown_position(int side) {
  ALTAI& g = game_;
  if (!g.continuous_analysis_on() || g.ui().setting_up()) return false;
  // Not over a finished game, nor under a move half entered.
  if (g.entry_allowed == 0 || g.entry_clicks != 0 || g.human_side != side) return false;
  // The report shows this position's search only.
  GameView& v = g.ui();
  v.clear_eval_list();
  for (ViewLabel l : {ViewLabel::Lbl_Note, ViewLabel::Lbl_TempsC, ViewLabel::Lbl_Prof,
                      ViewLabel::Lbl_Vitesse, ViewLabel::Lbl_Noeuds})
    v.set_label(l, "");
  g.analyse_position(side);
  return true;
}

void D_BAL::analysis_on() {
  if (deferred(kCmdAnalysisOn)) return;
  ALTAI& g = game_;
  if (g.ui().setting_up()) return;
  const int side = g.side_after(g.record.block.cursor);
  if (g.continuous_analysis_on()) {
    analyse_shown_position(side);
    return;
  }
  g.continuous_analysis = 1;
  g.mode_before_analysis = g.game_mode;
  g.game_mode = kModeTwoPersons;
  // The person's turn on the position shown, where the analysis begins.
  if (g.record.block.cursor < kMaxGameMoves) post(kCmdHumanTurn, side);
}

void D_BAL::analysis_off() {
  if (deferred(kCmdAnalysisOff)) return;
  ALTAI& g = game_;
  if (!g.continuous_analysis_on()) return;
  g.continuous_analysis = 0;
  g.game_mode = g.mode_before_analysis;
  // The game goes on from the position shown: the engine plays when it is its turn.
  if (!g.ui().setting_up()) g.next_turn(g.side_after(g.record.block.cursor));
}

void D_BAL::go_to_ply(int plies) {
  ply_target = plies;
  if (game_.engine_busy != 0) {
    game_.defer(kCmdGoToPly);
    game_.ponder_active = 0;
    return;
  }
  game_.ui().prepare_redraw(true);
  game_.go_to_ply(plies);
}

}  // namespace altai
