// A game object that plays over the DXP link without a window, for the
// command line and the tests: its event loop runs the posted commands, takes
// the library's arrivals and, when nothing else is waiting, handles one
// received record, as the window's idle handler does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "dxp/dxp_link.h"
#include "game/game_flow.h"
#include "game/mailbox.h"

namespace altai {

class HeadlessDxpGame : public HeadlessGame {
  // Declared before the link, which is closed first, so that no arrival
  // reaches them after they are gone.
  std::mutex notes_mutex_;
  std::condition_variable notes_cv_;
  int notes_ = 0;

 public:
  HeadlessDxpGame();

  D_BAL commands;  // the mailbox of this game object
  DxpLink link;

  // The link sends this program's moves and takes the results of DXP games.
  void show_move(const Move& move, int side) override;
  void game_over(int result) override;
  // Arrivals enter the queue while a search or a wait lets events run.
  void pump_messages() override;

  // Runs until done() holds (true), or until nothing has happened for
  // idle_limit (false).
  bool run(const std::function<bool()>& done, std::chrono::milliseconds idle_limit);

 private:
  // One arrival per notification of the library.
  void take_arrivals();
};

}  // namespace altai
