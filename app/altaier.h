// ALTAIER: the game object of the desktop program. It implements the eleven
// virtual operations of ALTAI and the game view with the main window's
// controls, and adds what only a window has: the board's display state and
// drawing (board_view.cpp), the mouse entry (mouse_entry.cpp) and the
// running clock (clocks.cpp). The rules, the texts and the game flow stay in
// the core; this class shows them.
#pragma once

#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/altai.h"
#include "game/game_view.h"
#include "hub/external_engine.h"

class TForm1;
class QSoundEffect;
class QTemporaryFile;

class ALTAIER : public altai::ALTAI, public altai::GameView {
 public:
  explicit ALTAIER(TForm1& form);
  ~ALTAIER() override;

  TForm1& form() { return form_; }

  // --- The eleven virtual operations ------------------------------------------
  void show_search_info(const altai::SearchReport& report, const std::string& text) override;
  void refresh_board() override;
  void show_move(const altai::Move& move, int side) override;
  void game_over(int result) override;
  void report_error(int code, const std::string& text) override;
  void next_turn(int side) override;
  void list_move(const altai::Move& move, int side, int number, int line) override;
  void show_clock(int side) override;
  void start_clock(int side) override;
  int stop_clock(int side) override;
  void post_command(int code) override;
  // Lets pending window events run (the search calls it about eight times a second).
  void pump_messages() override;

  // --- The game view ------------------------------------------------------------
  int move_list_count() const override;
  void move_list_clear() override;
  void move_list_add(const std::string& line) override;
  std::string move_list_line(int index) const override;
  void move_list_set(int index, const std::string& line) override;
  void move_list_erase_from(int index) override;
  void move_list_select(int index) override;
  int move_list_selected() const override;
  void set_label(altai::ViewLabel label, const std::string& text) override;
  void clear_eval_list() override;
  void show_piece_counts() override;  // Lbl_PB and Lbl_PN from sav_terrain
  void forget_last_move() override;
  void prepare_redraw(bool whole) override;
  void invalidate() override;
  void set_busy_cursor(bool busy) override;
  void message_box(const std::string& caption, const std::string& text,
                   altai::MessageIcon icon) override;
  bool ask_open_file(const std::string& title, const std::string& filter,
                     std::string& name) override;
  bool ask_save_file(const std::string& title, const std::string& filter,
                     const std::string& extension, std::string& name) override;
  void replay_board_click() override;
  void select_first_game_type() override;
  void engine_configuration() override;
  void show_setup_page() override;
  void copy_board_picture() override;
  void load_pdn_game() override;
  void save_pdn_game() override;
  void analyse_game() override;
  void paste_on_board() override;
  bool setting_up() const override { return setup_mode != 0; }

  // The message of a menu item whose feature is not built yet.
  void not_available(const std::string& caption);

  // Instead of the message boxes and file dialogs, when set (tests). The
  // file hook answers true with a name, or false for a cancelled dialog.
  std::function<void(const std::string& caption, const std::string& text, altai::MessageIcon)>
      on_message;
  std::function<bool(bool save, const std::string& title, std::string& name)> on_file_dialog;

  // --- Board view (board_view.cpp) ---------------------------------------------
  // Top-left corner of square index s on the window, flipping included.
  QPoint square_origin(int s) const;
  // The full repaint: frame, wood, pieces and numbers, marks, last move.
  void repaint_board();
  // Composes square s with the piece code (0 none) and draws it.
  void draw_square(int code, int s);
  // The 72 x 70 picture draw_square puts on square s for code.
  QImage compose_square(int code, int s) const;
  void mark_captured(int s);  // red cross
  void blink(int s);          // four flashes of the piece on s, leaves it drawn empty
  void draw_entry_marks();    // blue frames on the marked squares
  void clear_entry_marks();   // marked squares drawn empty, marks cleared
  void frame_square(int s);   // magenta frame of the last move
  void show_last_move();
  void unframe_last_move();            // the last move's squares redrawn without frames
  void frame_new_last_move(const altai::Move& move);  // move becomes the framed last move
  // A pause of ms lasts ms / 2 milliseconds (scaled by animation_percent);
  // the screen keeps painting, clicks and keys wait.
  void pause(int ms);
  // "SON_ALTAI", asynchronously; silence without an audio device.
  void play_sound();

  uint8_t board_flipped = 0;
  uint8_t show_square_numbers = 1;  // "aff_num_cases"
  int32_t pieces_3d = 1;            // "pions_3d"
  uint8_t montrer_coup = 0;         // frame the last move's squares
  uint8_t beep_on_move = 0;         // sound after the engine's moves
  int last_move_from = -1;          // last move shown, -1 none
  int last_move_to = -1;
  // What refresh_board last drew on each square; 255 forces a redraw.
  std::array<uint8_t, altai::kSquares> last_drawn{};
  // Where each square's wood is cut from the textures, chosen once.
  std::array<QPoint, 100> texture_offsets{};
  // Percentage of the animation pauses actually waited (100; tests lower it).
  int animation_percent = 100;
  int sounds_played = 0;

  // --- Mouse entry (mouse_entry.cpp) -------------------------------------------
  // A press of button 0 (left) or 1 (right) at window coordinates.
  void board_click(int button, int x, int y);
  // The piece chosen by the first click dragged and dropped at (x, y): the
  // move played when that square is the end of only one of its moves,
  // otherwise a click there.
  void board_drop(int x, int y);
  // The square index (0..49) under window point (x, y), the board's
  // orientation applied; -1 off the board or on a light cell.
  int square_at_point(int x, int y) const;
  // Whether legal move j agrees with the squares clicked so far.
  bool follows_clicks(int j) const;
  // Marks the squares that may come next; the index of the last agreeing
  // move, + 200 when one square is clicked and exactly one move agrees, -1
  // when none does.
  int mark_next_squares();
  // The last move ending on s; + 200 when it is the only one and nothing is
  // clicked; -1 when none.
  int unique_destination(int s) const;
  // The set-up edit of a square's code by a left (0) or right (1) click.
  uint8_t setup_click(int button, int s) const;

  uint8_t setup_mode = 0;  // the "Problème" page is in use
  std::array<uint8_t, altai::kPathSize> clicked{};  // squares clicked, entry_clicks of them
  uint8_t moving_code = 0;  // the piece being entered
  int moving_square = -1;   // where it stands on the screen
  int matched_move = -1;    // index in MoveList[0] of the move the clicks follow
  // The click saved while the engine ponders, replayed by command 5.
  int saved_button = 0, saved_x = 0, saved_y = 0;

  // --- Clocks (clocks.cpp) -----------------------------------------------------
  uint8_t clock_side = altai::kWhite;  // whose clock runs
  int64_t clock_base = 0;  // seconds reading at which the running clock read 0
  bool clock_running() const;
  // Timer1, each second: the running clock's label.
  void clock_tick();
  // "Horloges à 0".
  void reset_clocks();

  // The engine dialog's switch the engine does not consult.
  uint8_t bib_finales = 1;

  // "Moteur externe (Hub)...": while it has a command, that program plays
  // the engine's side; when it fails, a message says why and our own engine
  // plays the move.
  altai::hub::ExternalEngine external_engine;

 private:
  void play_entered_move(int r);      // a move entered with one click
  void complete_entered_move(int r);  // the last click of a move
  // The person's move r into the game, the screen's board checked against
  // the game's (mismatch the error text), then the turn to the other side.
  void commit_entered_move(int r, const altai::Move& move, const char* mismatch);
  void draw_number(QImage& target, QPoint at, int s) const;

  TForm1& form_;
  int stopped_clock_value_ = 0;
  int busy_cursor_depth_ = 0;
  std::unique_ptr<QTemporaryFile> sound_file_;
  QSoundEffect* sound_ = nullptr;
  bool sound_tried_ = false;
};
