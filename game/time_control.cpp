#include "game/time_control.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "game/altai.h"

namespace altai {

namespace {

// The fewest moves a game of no move count is taken to last still.
constexpr int64_t kSuddenDeathMoves = 20;

// Seconds from the time control; m counts the moves of both sides in pairs
// and a budget is 55 seconds a minute. Figured in 64 bits, so that no value
// of a dialog, a settings file, a DXP game request or the command line can
// overflow or divide by zero.
int64_t allocation_from_control(int minutes, int moves_in_control, bool fischer, int increment,
                                int used, int remaining, int cursor) {
  const int64_t m = std::max(0, cursor) / 2;
  const int64_t budget = int64_t{kBudgetSecondsPerMinute} * minutes;
  if (fischer) {
    const int64_t time = budget + int64_t{increment} * m - used;
    return (m < 80 ? time / (80 - m) : time / 10) + increment;
  }
  // No number of moves: the whole game in the minutes. What is left is shared
  // over the moves a game still lasts, taken as 60 - m but never fewer than
  // kSuddenDeathMoves, so the clock never runs out on a long game.
  if (moves_in_control <= 0)
    return (budget - used) / std::max<int64_t>(kSuddenDeathMoves, 60 - m);
  if (m < moves_in_control) return (budget - used) / std::max<int64_t>(1, moves_in_control - m);
  // Later controls are half controls: N/2 moves in M/2 minutes. A control of
  // one move would have half controls of no move: it is taken as two.
  const int64_t n = std::max(2, moves_in_control);
  const int64_t k = (m - n) / (n / 2) + 1;
  const int64_t moves = n + (n * k) / 2;
  const int64_t time = remaining + (budget * k) / 2 - used;
  return time / std::max<int64_t>(1, moves - m);
}

}  // namespace

int64_t steady_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string format_clock(int seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds > 359999) seconds = 359999;
  const int digits[6] = {seconds / 36000,         (seconds % 36000) / 3600,
                         (seconds % 3600) / 600,  (seconds % 600) / 60,
                         (seconds % 60) / 10,     seconds % 10};
  std::string text = "00:00:00";
  const int places[6] = {0, 1, 3, 4, 6, 7};
  for (int i = 0; i < 6; ++i) text[static_cast<size_t>(places[i])] = static_cast<char>('0' + digits[i]);
  return text;
}

int64_t ALTAI::seconds_now() const { return seconds_source ? seconds_source() : steady_seconds(); }

void ALTAI::refresh_budget() {
  const int budget = kBudgetSecondsPerMinute * nb_minutes;
  const bool moves_played = record.block.move_count >= 1;
  for (size_t s = 0; s < 2; ++s) {
    if (moves_played) {
      remaining[s] = budget - elapsed[s];
    } else {
      remaining[s] = budget;
      elapsed[s] = 0;
    }
  }
}

int ALTAI::allocate_time(int side) {
  const int64_t seconds =
      allocation_from_control(nb_minutes, nb_coups, systeme_Fischer != 0, secondes_Fischer,
                              elapsed[static_cast<size_t>(side)],
                              remaining[static_cast<size_t>(side)], record.block.cursor);
  // An overspent side gets a negative figure: one second, like an empty one.
  if (seconds <= 0 || seconds > kMaxAllocation) return 1;
  return static_cast<int>(seconds);
}

}  // namespace altai
