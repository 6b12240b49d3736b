// The game object: the engine on its position, with the game record, the
// modes, the time control, the game flow and navigation, the game file and
// the mailbox interlock. It reaches whoever drives it only through its eleven
// virtual operations, and answers the engine's hooks with them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "game/game_record.h"
#include "game/game_view.h"
#include "game/mailbox.h"
#include "game/time_control.h"

namespace altai {

class ALTAI : public Engine {
 public:
  ALTAI();
  ~ALTAI() override;

  // --- The eleven virtual operations, in slot order -----------------------
  virtual void show_search_info(const SearchReport& report, const std::string& text) = 0;
  virtual void refresh_board() = 0;
  virtual void show_move(const Move& move, int side) = 0;
  virtual void game_over(int result) = 0;  // 0 Black wins, 1 draw, 2 White wins
  virtual void report_error(int code, const std::string& text) = 0;
  virtual void next_turn(int side) = 0;
  virtual void list_move(const Move& move, int side, int number, int line) = 0;
  virtual void show_clock(int side) = 0;
  virtual void start_clock(int side) = 0;
  virtual int stop_clock(int side) = 0;  // seconds the stopped clock ran
  virtual void post_command(int code) = 0;

  // --- Game record and mode -----------------------------------------------------
  GameRecord record{};
  int32_t game_mode = 2;
  Board sav_terrain{};  // the board on the screen
  // Appends move to the record at its cursor (nothing when it is full),
  // lists it and sets game_plies.
  void record_move(const Move& move, int side);

  // ==== Time control (game/time_control.cpp) ====
  // The control and the time each side used, whole seconds; index 0 Black,
  // 1 White.
  int32_t nb_minutes = kDefaultMinutes;  // minutes of the control
  int32_t nb_coups = kDefaultMoves;      // moves of the control
  int32_t systeme_Fischer = 0;           // 1: Fischer increment in use
  int32_t secondes_Fischer = 0;          // increment, seconds per move
  std::array<int32_t, 2> elapsed{};      // time used
  std::array<int32_t, 2> remaining{kBudgetSecondsPerMinute * kDefaultMinutes,
                                   kBudgetSecondsPerMinute * kDefaultMinutes};  // budget left
  // remaining := 55 x nb_minutes - elapsed once the record holds a move;
  // before the first move remaining := 55 x nb_minutes and elapsed := 0.
  void refresh_budget();
  // The seconds clock ("now"): whole seconds from seconds_source, the steady
  // clock when none is set. Only differences of readings are meaningful.
  int64_t seconds_now() const override;
  SecondsSource seconds_source;
  // Thinking time for side's next move from the time control, whole seconds,
  // at least 1. A control that allows no computation reports the error and
  // gives 5 seconds.
  int allocate_time(int side) override;
  // ==== end Time control ====

  // ==== Game flow (game/game_flow.cpp) ====
  // Set by whoever drives the game object: the view shows the lists, labels
  // and messages (nothing is shown while it is null); next_turn and
  // post_command post to the mailbox (nothing is posted while it is null).
  GameView* view = nullptr;
  BAL* mailbox = nullptr;
  GameView& ui();
  // Set by the window to let another engine play: plays side's move in
  // place of machine_move and returns true, or returns false to leave the
  // move to machine_move.
  std::function<bool(int side)> engine_move_hook;

  // Starts a new game of mode 1..4 from a position text, side to move first;
  // clears the lists, the report, the record and the clocks, then next_turn.
  void setup_position(int mode, int side, std::string_view text);
  // Navigation. Each rebuilds the position by replaying the record from its
  // start, sets cursor and sav_terrain, and returns the side to move reached;
  // go_back and go_forward return -1 and change nothing when there is
  // nowhere to go. Targets never pass the end of the record.
  int go_back();
  int go_forward();
  int go_start();
  int go_end(bool notify);
  // To the position before line's move of the move list for the person
  // playing person_side (line 0 is the first).
  int go_to_move(int line, int person_side);
  // To the position after the first plies moves of the record; the move
  // goes to the side to move there only when a person plays it.
  int go_to_ply(int plies);
  // Replays the record from its start, showing each move and pausing half of
  // replay_delay after it, until the end or user_stop; then next_turn.
  void replay_game();
  int32_t replay_delay = 0;  // milliseconds
  // Legal moves of side into MoveList[0] with their capture paths in the
  // entry table, entry allowed; no move: side loses (game_over).
  void prepare_human_turn(int side);
  // The same without the entry table; true when side has no move (the result
  // is then announced).
  bool check_moves_left(int side);
  // Plays MoveList[0][entry] for human_side as a completed person's move:
  // record, stop the clock and charge it, make, next_turn for the other side.
  // False (nothing done) when entry is not an allowed legal move.
  bool play_human_move(int entry);
  // LblTrait and LblNoCoup.
  void show_side_to_move(int side);
  uint8_t white_to_move_shown = 1;
  uint8_t refl_tps_adv = 0;  // setting: ponder on the person's turn
  // "Analyse continue": the game is between persons, and on each of their
  // turns the engine analyses the position until a command stops it.
  // mode_before_analysis is the game's type to come back to.
  uint8_t continuous_analysis = 0;
  int32_t mode_before_analysis = 2;
  // The analysis holds while the game is between persons: a game of another
  // type ends it. True while it holds.
  bool continuous_analysis_on();
  // Side to move once the first plies moves of the record are played.
  int side_after(int plies) const;
  // Waits half of ms, letting window events run.
  void wait(int ms);

  // The mouse entry's table: capture path of each move of MoveList[0].
  uint8_t entry_paths[kMoveListCapacity][kPathSize]{};
  int32_t entry_count = 0;
  int32_t entry_path_length = 0;  // squares of each path: the clicks a move needs
  int32_t entry_clicks = 0;
  uint8_t entry_allowed = 0;
  std::array<uint8_t, kSquares> entry_marks{};

  // What the virtual operations next_turn, game_over, list_move,
  // report_error and post_command do; the derived classes call these.
  void flow_next_turn(int side);
  void flow_game_over(int result);
  void flow_list_move(const Move& move, int side, int number, int line);
  void flow_report_error(int code, const std::string& text);
  void flow_post_command(int code);

  // Interlock (game/mailbox.cpp) with the engine's engine_busy and
  // pending_command. Records code as the pending command and asks the
  // running search to stop.
  void defer(int code);

  // Game file (game/game_file.cpp): the 84-byte block then 24 bytes a move.
  // Saving replaces the file only once the new one is written whole. Loading
  // refuses a file that is short, inconsistent or holds an illegal move, and
  // then leaves the game as it was. On failure file_error says why.
  bool save_game(const std::string& name);
  bool load_game(const std::string& name);
  bool load_game_bytes(const uint8_t* data, size_t size);
  // The file's bytes for the record as it stands (after save_game's copy of
  // the mode and clocks).
  std::string game_file_bytes() const;
  std::string file_error;
  // ==== end Game flow ====

  // ==== Engine hooks (game/altai.cpp) ====
  void report_search(const SearchReport& report, const std::string& line) override;
  void report_engine_error(int code, const std::string& text) override;
  void show_message(const std::string& caption, const std::string& text) override;
  int played_moves(const Move*& moves) const override;
  void play_engine_move(const Move& move, int side) override;
  void announce_result(int result) override;
  void charge_time(int side, int seconds) override;
  // The "fort" profile's side in the game (game/fort_game.cpp): the record
  // replayed for the positions before the root, the time shares from the
  // control on the millisecond clock and their charge.
  void fort_prepare_root() override;
  bool share_time_ms(int side, TimeShare& share) override;
  void charge_time_ms(int side, int64_t ms) override;
  // The draw rule (a DrawRule value) that ends the game as recorded up to
  // cursor, 0 for none or when the rules are off.
  int game_draw_rule() const;
  void post_deferred(int code) override;
  void rules_error(const std::string& text) override;
  // ==== end Engine hooks ====

  // ==== Test suites (analysis/test_suite.cpp) ====
  // The results file of a running test suite, null otherwise. Every
  // show_search_info calls write_results_line, which appends the report's
  // line to that file while it is set.
  std::FILE* results_file = nullptr;
  void write_results_line(const SearchReport& report, const std::string& text);
  // ==== end Test suites ====
};

// A game object that shows nothing: for the command line and the tests.
class HeadlessAltai : public ALTAI {
 public:
  void show_search_info(const SearchReport&, const std::string&) override {}
  void refresh_board() override {}
  void show_move(const Move&, int) override {}
  void game_over(int) override {}
  void report_error(int, const std::string& text) override;
  void next_turn(int) override {}
  void list_move(const Move&, int, int, int) override {}
  void show_clock(int) override {}
  void start_clock(int) override {}
  int stop_clock(int) override { return 0; }
  void post_command(int) override {}

  std::string last_error;
};

}  // namespace altai
