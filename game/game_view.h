// The window controls the game flow writes that the eleven virtual
// operations do not cover: the move list, the labels above the board and on
// the report page, message boxes, file dialogs and the window-only actions of
// the command dispatcher (pending events run through the game object's
// pump_messages). The texts and line layouts are made by the core;
// a view only shows them. The window implements GameView with its widgets;
// HeadlessView keeps everything in memory for the command line and the tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace altai {

// Labels by their control names.
enum class ViewLabel : int {
  LblTrait,       // side to move
  LblNoCoup,      // move number
  Lbl_Note,       // search report: score
  Lbl_TempsC,     // search report: time
  Lbl_Prof,       // search report: depth
  Lbl_Vitesse,    // search report: speed
  Lbl_Noeuds,     // search report: nodes
  Lbl_coup_joue,  // search report: move played
  Count
};
inline constexpr int kViewLabelCount = static_cast<int>(ViewLabel::Count);

enum class MessageIcon { Information, Error };

class GameView {
 public:
  virtual ~GameView() = default;

  // The move-list box Lbx_ListeCoups, one line per move number.
  virtual int move_list_count() const = 0;
  virtual void move_list_clear() = 0;
  virtual void move_list_add(const std::string& line) = 0;
  virtual std::string move_list_line(int index) const = 0;
  virtual void move_list_set(int index, const std::string& line) = 0;
  // Deletes the lines from index on.
  virtual void move_list_erase_from(int index) = 0;
  virtual void move_list_select(int index) = 0;
  virtual int move_list_selected() const = 0;  // -1 when no line is selected

  virtual void set_label(ViewLabel label, const std::string& text) = 0;
  // Empties the search report list Lbx_Eval.
  virtual void clear_eval_list() = 0;
  // The piece-count labels, from sav_terrain.
  virtual void show_piece_counts() = 0;
  // Board display: forget the highlighted last move and the entry marks.
  virtual void forget_last_move() = 0;
  // Redraw on next paint: every square (whole) or the squares that changed.
  virtual void prepare_redraw(bool whole) = 0;
  virtual void invalidate() = 0;
  virtual void set_busy_cursor(bool busy) = 0;

  virtual void message_box(const std::string& caption, const std::string& text,
                           MessageIcon icon) = 0;
  // File dialogs: true with the chosen name, false when cancelled.
  virtual bool ask_open_file(const std::string& title, const std::string& filter,
                             std::string& name) = 0;
  virtual bool ask_save_file(const std::string& title, const std::string& filter,
                             const std::string& extension, std::string& name) = 0;

  // Window-only actions of the dispatcher.
  virtual void replay_board_click() = 0;        // the saved click of a deferred click
  virtual void select_first_game_type() = 0;    // CbxTypeMatch item 0
  virtual void engine_configuration() = 0;      // the engine options dialog
  virtual void show_setup_page() = 0;           // page 2 of TabbedNotebook1
  virtual void copy_board_picture() = 0;        // board picture to the clipboard
  virtual void load_pdn_game() = 0;
  virtual void save_pdn_game() = 0;
  virtual void analyse_game() = 0;
  // The clipboard's text pasted on the board (a window has a clipboard).
  virtual void paste_on_board() {}
  // True while the board is being set up by hand: no analysis starts then.
  virtual bool setting_up() const { return false; }
};

// Shows nothing; the view of a game object nobody watches.
class NullView final : public GameView {
 public:
  int move_list_count() const override { return 0; }
  void move_list_clear() override {}
  void move_list_add(const std::string&) override {}
  std::string move_list_line(int) const override { return {}; }
  void move_list_set(int, const std::string&) override {}
  void move_list_erase_from(int) override {}
  void move_list_select(int) override {}
  int move_list_selected() const override { return -1; }
  void set_label(ViewLabel, const std::string&) override {}
  void clear_eval_list() override {}
  void show_piece_counts() override {}
  void forget_last_move() override {}
  void prepare_redraw(bool) override {}
  void invalidate() override {}
  void set_busy_cursor(bool) override {}
  void message_box(const std::string&, const std::string&, MessageIcon) override {}
  bool ask_open_file(const std::string&, const std::string&, std::string&) override {
    return false;
  }
  bool ask_save_file(const std::string&, const std::string&, const std::string&,
                     std::string&) override {
    return false;
  }
  void replay_board_click() override {}
  void select_first_game_type() override {}
  void engine_configuration() override {}
  void show_setup_page() override {}
  void copy_board_picture() override {}
  void load_pdn_game() override {}
  void save_pdn_game() override {}
  void analyse_game() override {}
};

// Keeps the lists, labels and messages in memory. The file dialogs answer
// with open_file / save_file (cancelled when empty); window-only actions
// are logged by name in actions.
class HeadlessView : public GameView {
 public:
  struct Message {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };

  std::vector<std::string> lines;
  int selected = -1;
  std::array<std::string, kViewLabelCount> labels{};
  std::vector<Message> messages;
  std::vector<std::string> actions;
  std::string open_file;
  std::string save_file;
  // When set, every message box is also written there as "caption: text".
  std::FILE* echo = nullptr;

  const std::string& label(ViewLabel l) const { return labels[static_cast<size_t>(l)]; }

  int move_list_count() const override { return static_cast<int>(lines.size()); }
  void move_list_clear() override;
  void move_list_add(const std::string& line) override { lines.push_back(line); }
  std::string move_list_line(int index) const override;
  void move_list_set(int index, const std::string& line) override;
  void move_list_erase_from(int index) override;
  void move_list_select(int index) override;
  int move_list_selected() const override { return selected; }
  void set_label(ViewLabel l, const std::string& text) override {
    labels[static_cast<size_t>(l)] = text;
  }
  void clear_eval_list() override {}
  void show_piece_counts() override {}
  void forget_last_move() override {}
  void prepare_redraw(bool) override {}
  void invalidate() override {}
  void set_busy_cursor(bool) override {}
  void message_box(const std::string& caption, const std::string& text,
                   MessageIcon icon) override;
  bool ask_open_file(const std::string& title, const std::string& filter,
                     std::string& name) override;
  bool ask_save_file(const std::string& title, const std::string& filter,
                     const std::string& extension, std::string& name) override;
  void replay_board_click() override { actions.push_back("replay_board_click"); }
  void select_first_game_type() override { actions.push_back("select_first_game_type"); }
  void engine_configuration() override { actions.push_back("engine_configuration"); }
  void show_setup_page() override { actions.push_back("show_setup_page"); }
  void copy_board_picture() override { actions.push_back("copy_board_picture"); }
  void load_pdn_game() override { actions.push_back("load_pdn_game"); }
  void save_pdn_game() override { actions.push_back("save_pdn_game"); }
  void analyse_game() override { actions.push_back("analyse_game"); }
};

}  // namespace altai
