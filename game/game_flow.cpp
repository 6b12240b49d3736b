// The game flow: a new game, whose turn it is by the game mode, the person's
// turn, navigation through the record, the automatic replay, the move list,
// the side-to-move labels and the end of the game.
#include "game/game_flow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "rules/draw_rules.h"
#include "support/language.h"

namespace altai {

namespace {

// Column (0-based) where a side's move text starts in a move-list line.
constexpr size_t kWhiteColumn = 6;   // columns 7-11
constexpr size_t kBlackColumn = 13;  // columns 14-18
constexpr char kLineTemplate[] = "000 - ..-..       ";

}  // namespace

std::string move_list_template(int number) {
  std::string line = kLineTemplate;
  char head[16];
  const int n = std::snprintf(head, sizeof head, "%3d - ", number);
  line.replace(0, 6, head, static_cast<size_t>(n));
  return line;
}

void put_move_in_line(std::string& line, const Move& move, int side) {
  const size_t at = side == kWhite ? kWhiteColumn : kBlackColumn;
  if (line.size() < at + 5) line.resize(at + 5, ' ');
  line.replace(at, 5, move_text(move));
}

std::string result_text(int result) {
  switch (result) {
    case 0: return "Noirs gagnent";
    case 1: return "Match Nul";
    case 2: return "Blancs gagnent";
    default: return {};
  }
}

std::string pdn_result(int result) {
  switch (result) {
    case 0: return "0-1";
    case 1: return "1/2-1/2";
    case 2: return "1-0";
    default: return {};
  }
}

GameView& ALTAI::ui() {
  static NullView nobody;  // stateless: shows nothing
  return view != nullptr ? *view : nobody;
}

int ALTAI::side_after(int plies) const {
  const int start = record.block.start_side;
  return plies % 2 == 0 ? start : 1 - start;
}

bool ALTAI::continuous_analysis_on() {
  if (continuous_analysis != 0 && game_mode != kModeTwoPersons) continuous_analysis = 0;
  return continuous_analysis != 0;
}

void ALTAI::wait(int ms) {
  using Clock = std::chrono::steady_clock;
  if (ms <= 1) return;
  const auto end = Clock::now() + std::chrono::milliseconds(ms / 2);
  for (;;) {
    pump_messages();
    const auto now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
  }
}

// ---------------------------------------------------------------------------
// A new game and the turns

void ALTAI::setup_position(int mode, int side, std::string_view text) {
  GameView& v = ui();
  side = side == kWhite ? kWhite : kBlack;

  // 1. Empty board, lists and report.
  v.forget_last_move();
  terrain.fill(kEmpty);
  v.clear_eval_list();
  v.move_list_clear();
  for (ViewLabel l : {ViewLabel::Lbl_Note, ViewLabel::Lbl_TempsC, ViewLabel::Lbl_Prof,
                      ViewLabel::Lbl_Vitesse, ViewLabel::Lbl_Noeuds, ViewLabel::Lbl_coup_joue})
    v.set_label(l, "");
  pump_messages();

  // 2. The engine's per-game tables and its count of the game's half-moves.
  clear_search_tables();
  game_plies = 0;

  // 3. The position, on both boards.
  Board board;
  read_position_text(text, board);
  set_board(board);
  sav_terrain = terrain;
  entry_marks.fill(0);
  entry_clicks = 0;
  entry_allowed = 0;
  v.forget_last_move();
  v.prepare_redraw(true);
  v.invalidate();
  pump_messages();

  // 4. An empty record from this position.
  game_mode = mode;
  mode_before_analysis = mode;  // a new game's type is the one to come back to
  std::memset(&record, 0, sizeof record);
  std::memcpy(record.block.start_position, terrain.data(), kSquares);
  record.block.start_side = side;

  // 5. Clocks from zero.
  elapsed[0] = elapsed[1] = 0;
  refresh_budget();
  show_clock(0);
  show_clock(1);
  v.show_piece_counts();

  // 6. Who plays which side.
  if (mode == kModeEngineWhite || mode == kModeDemo) {
    engine_side = kWhite;
    human_side = kBlack;
  } else {
    human_side = kWhite;
    engine_side = kBlack;
  }

  // 7. Hand over the first move.
  next_turn(side);
}

void ALTAI::flow_next_turn(int side) {
  const int cursor = record.block.cursor;
  // With the draw rules on, a game they end goes no further.
  if (const int rule = game_draw_rule()) {
    fort.draw_reason = static_cast<uint8_t>(rule);
    game_over(1);
    return;
  }
  // Nothing more can be recorded: outside the demonstration (which stops
  // before) the game ends here rather than playing moves it cannot keep.
  if (cursor >= kMaxGameMoves) {
    if (game_mode >= kModeEngineWhite && game_mode <= kModeTwoPersons)
      report_error(1, TranslateString("La partie a atteint 300 coups : le relevé est plein"));
    return;
  }
  int code = 0;
  switch (game_mode) {
    case kModeEngineWhite: code = side == kWhite ? kCmdEngineMove : kCmdHumanTurn; break;
    case kModeEngineBlack: code = side == kWhite ? kCmdHumanTurn : kCmdEngineMove; break;
    case kModeTwoPersons: code = kCmdHumanTurn; break;
    case kModeDemo:
      if (cursor < kDemoMoveLimit && !check_moves_left(side)) code = kCmdEngineMove;
      break;
    default: break;
  }
  if (code == 0 || mailbox == nullptr) return;
  // The engine answers the newest request only: requests left by a
  // navigation or a new game during a move would otherwise take turns with
  // it, each valid in its turn, and play on past the end of the game.
  if (code == kCmdEngineMove)
    mailbox->post_latest(code, side);
  else
    mailbox->post(code, side);
}

void ALTAI::prepare_human_turn(int side) {
  // 1-2. The legal moves of the game position.
  ply = 0;
  human_side = side;
  engine_side = 1 - side;
  count_pieces();
  const int n = generate_moves(side);
  entry_count = n;
  entry_clicks = 0;
  entry_marks.fill(0);
  if (n == 0) {
    // 4. The side to move has lost.
    entry_allowed = 0;
    entry_path_length = 0;
    game_over(side == kWhite ? 0 : 2);
    return;
  }
  // 3. The capture path of every move; all take the same number of pieces,
  // so the first path's length is the number of clicks any move needs.
  const Move* list = move_list(0);
  for (int i = 0; i < n; ++i) capture_path(list[i], entry_paths[i]);
  int length = 0;
  while (length < kPathSize && entry_paths[0][length] != kPathEnd) ++length;
  entry_path_length = length;
  entry_allowed = 1;
}

bool ALTAI::check_moves_left(int side) {
  ply = 0;
  human_side = side;
  engine_side = 1 - side;
  count_pieces();
  if (generate_moves(side) > 0) return false;
  game_over(side == kWhite ? 0 : 2);
  return true;
}

bool ALTAI::play_human_move(int entry) {
  if (entry_allowed == 0 || entry < 0 || entry >= entry_count) return false;
  if (record.block.cursor >= kMaxGameMoves) return false;
  const Move move = move_list(0)[entry];
  const int side = human_side;
  entry_allowed = 0;
  opponent_move = move;
  record_move(move, side);
  elapsed[static_cast<size_t>(side)] = stop_clock(side);
  make_move(move, side, 0);
  sav_terrain = terrain;
  next_turn(1 - side);
  return true;
}

void ALTAI::show_side_to_move(int side) {
  GameView& v = ui();
  v.set_label(ViewLabel::LblTrait,
              TranslateString(side == kWhite ? "Trait aux Blancs" : "Trait aux Noirs"));
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %d", TranslateString("Coup").c_str(),
                TranslateString("n°").c_str(), record.block.move_count / 2 + 1);
  v.set_label(ViewLabel::LblNoCoup, text);
  white_to_move_shown = side == kWhite ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Navigation: every position is rebuilt from the start of the record.

namespace {

// Plays the first target moves of the record from its start position (fewer
// when stop_at_empty meets an entry with from and to both 0); returns the
// number played.
int replay_record(ALTAI& game, int target, bool stop_at_empty) {
  Board start;
  std::memcpy(start.data(), game.record.block.start_position, kSquares);
  game.set_board(start);
  game.ply = 0;
  int side = game.record.block.start_side;
  int k = 0;
  for (; k < target; ++k) {
    const Move& m = game.record.moves[k];
    if (stop_at_empty && m.from == 0 && m.to == 0) break;
    game.count_pieces();
    game.make_move(m, side, 0);
    side = 1 - side;
  }
  return k;
}

// Shared end of every navigation: cursor, displayed board, redraw, turn.
int arrive(ALTAI& game, int target, bool stop_at_empty, bool notify) {
  target = std::clamp(target, 0, game.record.block.move_count);
  replay_record(game, target, stop_at_empty);
  game.record.block.cursor = target;
  game.sav_terrain = game.terrain;
  game.refresh_board();
  const int side = game.side_after(target);
  if (notify) game.next_turn(side);
  return side;
}

}  // namespace

int ALTAI::go_back() {
  const int target = record.block.cursor - (game_mode == kModeTwoPersons ? 1 : 2);
  if (target < 0) return -1;
  return arrive(*this, target, true, true);
}

int ALTAI::go_forward() {
  const int target = record.block.cursor + (game_mode == kModeTwoPersons ? 1 : 2);
  if (target > record.block.move_count) return -1;
  return arrive(*this, target, true, true);
}

int ALTAI::go_start() {
  // With the engine playing White its first move stays on the board.
  const int target = game_mode == kModeEngineWhite || game_mode == kModeDemo ? 1 : 0;
  return arrive(*this, target, false, true);
}

int ALTAI::go_end(bool notify) { return arrive(*this, record.block.move_count, false, notify); }

int ALTAI::go_to_move(int line, int person_side) {
  const int target = person_side == record.block.start_side ? 2 * line : 2 * line + 1;
  return arrive(*this, target, true, true);
}

int ALTAI::go_to_ply(int plies) {
  // Handing the move to the engine would play from there and cut the record.
  const int side = side_after(std::clamp(plies, 0, record.block.move_count));
  const bool person = game_mode == kModeTwoPersons ||
                      (game_mode == kModeEngineWhite && side == kBlack) ||
                      (game_mode == kModeEngineBlack && side == kWhite);
  const int reached = arrive(*this, plies, true, person);
  // Nobody's turn otherwise: the moves of the position left cannot be
  // entered, and "Machine Joue" plays the side shown.
  if (!person) {
    entry_allowed = 0;
    show_side_to_move(side);
  }
  return reached;
}

void ALTAI::replay_game() {
  user_stop = 0;
  Board start;
  std::memcpy(start.data(), record.block.start_position, kSquares);
  set_board(start);
  ply = 0;
  int side = record.block.start_side;
  int played = 0;
  const int count = record.block.move_count;
  while (played < count && user_stop == 0) {
    const Move move = record.moves[played];
    if (move.from == 0 && move.to == 0) break;
    count_pieces();
    make_move(move, side, 0);
    show_move(move, side);
    wait(replay_delay);
    side = 1 - side;
    ++played;
  }
  record.block.cursor = played;
  sav_terrain = terrain;
  next_turn(side_after(played));
}

// ---------------------------------------------------------------------------
// The move list, the end of the game, errors

void ALTAI::flow_list_move(const Move& move, int side, int number, int line) {
  GameView& v = ui();
  // 1. The first move of the record starts a new list.
  if (line == 0) v.move_list_clear();
  // 2. Lines from this move's on belong to moves that were taken back: a
  // White move starts its line afresh, a Black move completes it.
  int count = v.move_list_count();
  if (side == kWhite && count >= number) {
    v.move_list_erase_from(number - 1);
  } else if (side != kWhite && count > number) {
    v.move_list_erase_from(number);
  }
  count = v.move_list_count();
  if (count < number) {
    // 3. A new line; a line opened by Black keeps the placeholder for White.
    std::string text = move_list_template(number);
    put_move_in_line(text, move, side);
    v.move_list_add(text);
  } else if (side != kWhite) {
    // 4. Black's reply on White's line.
    std::string text = v.move_list_line(number - 1);
    put_move_in_line(text, move, side);
    v.move_list_set(number - 1, text);
  }
  // 5.
  v.move_list_select(number - 1);
}

void ALTAI::flow_game_over(int result) {
  stop_clock(0);
  const std::string text = result_text(result);
  if (text.empty()) return;  // not a result: nothing to announce
  std::string shown = TranslateString(text);
  if (result == 1 && fort.draw_reason != 0) {
    shown.push_back('\n');
    shown.append(TranslateString(draw_rule_text(static_cast<DrawRule>(fort.draw_reason))));
  }
  fort.draw_reason = 0;
  ui().message_box(TranslateString("Fin de la partie"), shown, MessageIcon::Information);
}

void ALTAI::flow_report_error(int, const std::string& text) {
  ui().message_box(TranslateString("Erreur ALTAI"), text, MessageIcon::Error);
}

// ---------------------------------------------------------------------------
// HeadlessGame

HeadlessGame::HeadlessGame() { view = &screen; }

void HeadlessGame::show_search_info(const SearchReport& report, const std::string& text) {
  write_results_line(report, text);
  if (on_search_info) on_search_info(report, text);
}

void HeadlessGame::show_move(const Move& move, int side) {
  // The displayed board follows the move, as the window's animation leaves it.
  screen.set_label(ViewLabel::Lbl_coup_joue, move_text(move));
  uint8_t code = sav_terrain[move.from];
  sav_terrain[move.from] = kEmpty;
  for (int i = 0; i <= kMaxCaptured && move.captured[i] != 0; ++i)
    sav_terrain[move.captured[i]] = kEmpty;
  if (code == kWhiteMan && move.to < 5) code = kWhiteKing;
  if (code == kBlackMan && move.to > 44) code = kBlackKing;
  sav_terrain[move.to] = code;
  if (on_show_move) on_show_move(move, side);
}

void HeadlessGame::game_over(int result) {
  last_result = result;
  ++game_over_count;
  flow_game_over(result);
}

void HeadlessGame::report_error(int code, const std::string& text) { flow_report_error(code, text); }

void HeadlessGame::list_move(const Move& move, int side, int number, int line) {
  flow_list_move(move, side, number, line);
  if (on_record) on_record(move, side, number);
}

void HeadlessGame::start_clock(int side) {
  clock_side = side;
  clock_base = seconds_now() - elapsed[static_cast<size_t>(side)];
  clock_running = true;
}

int HeadlessGame::stop_clock(int side) {
  if (!clock_running) return elapsed[static_cast<size_t>(side)];
  clock_running = false;
  return static_cast<int>(seconds_now() - clock_base);
}

void HeadlessGame::pump_messages() {
  if (on_pump) on_pump();
}

}  // namespace altai
