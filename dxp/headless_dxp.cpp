// The headless DXP game and its event loop.
#include "dxp/headless_dxp.h"

namespace altai {

HeadlessDxpGame::HeadlessDxpGame() : commands(*this), link(*this) {
  // The callback only counts and wakes run(); the arrival itself is handled later by
  // take_arrivals, in the thread that calls it.
  link.on_notify = [this] {
    std::lock_guard lock(notes_mutex_);
    ++notes_;
    notes_cv_.notify_all();
  };
}

void HeadlessDxpGame::show_move(const Move& move, int side) {
  HeadlessGame::show_move(move, side);
  link.move_shown(move, side);
}

void HeadlessDxpGame::game_over(int result) {
  // When the link takes the result, the base class does not see it.
  if (!link.take_game_over(result)) HeadlessGame::game_over(result);
}

void HeadlessDxpGame::pump_messages() {
  take_arrivals();
  HeadlessGame::pump_messages();
}

void HeadlessDxpGame::take_arrivals() {
  int n = 0;
  {
    // The count is taken and reset under the lock, but arrival() runs outside it, so a
    // notification raised meanwhile can still get the mutex.
    std::lock_guard lock(notes_mutex_);
    n = notes_;
    notes_ = 0;
  }
  for (int i = 0; i < n; ++i) link.arrival();
}

bool HeadlessDxpGame::run(const std::function<bool()>& done,
                          std::chrono::milliseconds idle_limit) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  for (;;) {
    take_arrivals();
    if (done()) return true;
    // Posted commands first; a received record only when none waits.
    if (commands.dispatch_one() || link.handle_queue()) {
      last = Clock::now();
      continue;
    }
    std::unique_lock lock(notes_mutex_);
    // The 50 ms limit lets done() be tested again even when no notification comes.
    if (notes_cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return notes_ > 0; })) {
      last = Clock::now();
      continue;
    }
    if (Clock::now() - last > idle_limit) return false;
  }
}

}  // namespace altai
