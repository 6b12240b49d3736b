// The game flow's texts, and a game object that runs the whole flow without
// a window: for the command line and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/altai.h"
#include "game/game_view.h"
#include "game/mailbox.h"

namespace altai {

// Commands of the modes: the engine plays the side given as parameter
// (command 1) or a person does (command 2).
inline constexpr int kModeEngineWhite = 1;  // "Machine / Joueur"
inline constexpr int kModeEngineBlack = 2;  // "Joueur / Machine"
inline constexpr int kModeTwoPersons = 3;   // "Joueur / Joueur"
inline constexpr int kModeDemo = 4;         // "Machine / Machine"
// An engine-against-engine game stops silently once the record holds this many moves.
inline constexpr int kDemoMoveLimit = 298;

// One line of the move list before its moves are written: the number
// right-aligned in three columns, " - ", the "..-.." placeholder in the
// White columns (7-11), blanks up to column 18.
std::string move_list_template(int number);
// Writes a move text into a move-list line: columns 7-11 for White, 14-18 for Black.
void put_move_in_line(std::string& line, const Move& move, int side);

// Result texts (untranslated keys) and PDN results for 0 Black wins,
// 1 draw, 2 White wins; empty for any other value.
std::string result_text(int result);
std::string pdn_result(int result);

// Runs the game flow headless: commands go to the mailbox, the lists and
// labels to screen. The hooks let a driver watch (or act on) the game.
class HeadlessGame : public ALTAI {
 public:
  HeadlessGame();

  HeadlessView screen;

  // Called by list_move, after the list is updated: a move was recorded.
  std::function<void(const Move& move, int side, int number)> on_record;
  std::function<void(const Move& move, int side)> on_show_move;
  // Called by pump_messages: what the window's event loop would run there.
  std::function<void()> on_pump;
  std::function<void(const SearchReport& report, const std::string& text)> on_search_info;

  int last_result = -1;  // last result announced by game_over, -1 none
  int game_over_count = 0;

  // Clock state (the window keeps the same two values).
  int32_t clock_side = kWhite;
  int64_t clock_base = 0;
  bool clock_running = false;

  void show_search_info(const SearchReport& report, const std::string& text) override;
  void refresh_board() override {}
  void show_move(const Move& move, int side) override;
  void game_over(int result) override;
  void report_error(int code, const std::string& text) override;
  void next_turn(int side) override { flow_next_turn(side); }
  void list_move(const Move& move, int side, int number, int line) override;
  void show_clock(int) override {}
  void start_clock(int side) override;
  int stop_clock(int side) override;
  void post_command(int code) override { flow_post_command(code); }
  void pump_messages() override;
};

}  // namespace altai
