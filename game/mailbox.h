// The command mailbox: work that runs after the current event has finished.
// The next step of a game and the commands deferred while the engine thinks
// on the person's time are posted here and run one at a time, each from a
// clean call stack. The window drains it from its own event (one posted
// event per command); the command line and the tests call dispatch_one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace altai {

class ALTAI;

// The window message number that carries a command (the first user message
// number plus 13).
inline constexpr int kCommandMessage = 1037;

// A posted command: its code and a parameter (a side, a result, or 0).
struct DeferredCommand {
  uint16_t code;
  int32_t parameter;
};

class BAL {
 public:
  BAL() = default;
  virtual ~BAL() = default;
  BAL(const BAL&) = delete;
  BAL& operator=(const BAL&) = delete;

  // Queues the command (only the low 16 bits of code travel) and returns at once.
  void post(int code, int32_t parameter = 0);
  // The same, once the queued commands of that code are dropped: for a request
  // that only its newest copy may answer.
  void post_latest(int code, int32_t parameter = 0);
  // Runs the oldest queued command through handle; false when none was waiting.
  bool dispatch_one();
  bool empty() const { return queue_.empty(); }
  size_t pending() const { return queue_.size(); }
  // Drops every queued command.
  void clear() { queue_.clear(); }
  // The commands waiting, oldest first.
  const std::deque<DeferredCommand>& queued() const { return queue_; }

  // Does nothing here; D_BAL runs the dispatcher.
  virtual void handle(int code, int32_t parameter);

  // Told after each post, so that the window can post the event that later
  // calls dispatch_one.
  std::function<void()> on_post;
  int message = kCommandMessage;

 private:
  std::deque<DeferredCommand> queue_;
};

// The mailbox bound to the one game object: handle is the dispatcher, and
// the commands of the main window that change the game live here so that the
// window's menus and buttons and the deferred commands run the same code.
// Each of them first applies the busy rule: while the engine thinks on the
// person's time it records its code with defer and returns.
class D_BAL : public BAL {
 public:
  // Binds the game object's mailbox to this one for its lifetime.
  explicit D_BAL(ALTAI& game);
  ~D_BAL() override;

  void handle(int code, int32_t parameter) override;

  // Mode of the next new game started without a menu item (commands 10, 11).
  int32_t new_game_mode = 2;

  // "Nouvelle Partie": mode 1..4 from the menu item, 0 for new_game_mode.
  void new_game(int mode);
  void start_of_game();   // "Début de partie"
  void end_of_game();     // "Position finale"
  void step_back();       // "Reculer"
  void step_forward();    // "Avancer"
  void save_game_file();  // "Sauvegarder la partie"
  void load_game_file();  // "Charger une partie"
  void machine_plays();   // "Machine Joue"
  void replay();          // "Revoir la partie"
  void move_list_double_click();
  // "Analyse continue" ticked: the game between persons from the position
  // shown, analysed there; ticked while on, the analysis of the position
  // shown starts again. Unticked: the game's type from before it, and the
  // turn handed over from the position shown.
  void analysis_on();
  void analysis_off();
  // The endless analysis of the position shown for side, the side to move,
  // when the analysis holds and a person may move there; false otherwise.
  bool analyse_shown_position(int side);
  // A point of the evaluation graph: the position after plies moves.
  void go_to_ply(int plies);
  int32_t ply_target = 0;  // kept for the run after a deferral

  ALTAI& game() { return game_; }

 private:
  // The busy rule: true (and the command deferred) while the engine ponders.
  bool deferred(int code);
  ALTAI& game_;
};

// Command codes.
enum Command : int {
  kCmdEngineMove = 1,
  kCmdHumanTurn = 2,
  kCmdResult = 3,
  kCmdBoardClick = 5,
  kCmdFirstGame = 10,
  kCmdNewGame = 11,
  kCmdStartOfGame = 12,
  kCmdEndOfGame = 13,
  kCmdBack = 14,
  kCmdForward = 15,
  kCmdSaveGame = 16,
  kCmdLoadGame = 17,
  kCmdEngineDialog = 18,
  kCmdSetupPage = 19,
  kCmdCopyBoard = 20,
  kCmdMachinePlays = 21,
  kCmdLoadPdn = 22,
  kCmdSavePdn = 23,
  kCmdReplay = 24,
  kCmdAnalyse = 25,
  kCmdGoToLine = 26,
  kCmdPaste = 30,  // a text pasted on the board
  kCmdAnalysisOn = 27,
  kCmdAnalysisOff = 28,
  kCmdGoToPly = 31,  // a point of the evaluation graph
  kCmdTest99 = 99,
};

}  // namespace altai
