#include "game/time_control.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "game/altai.h"

namespace altai {

namespace {

constexpr int kFallbackAllocation = 5;

// Seconds from the time control, or nothing when the control allows no
// computation (after the first control with fewer than two moves in it).
// m counts the moves of both sides in pairs; a budget is 55 seconds a minute.
std::optional<int> allocation_from_control(int minutes, int moves_in_control, bool fischer,
                                           int increment, int used, int remaining, int cursor) {
  const int m = cursor / 2;
  const int budget = 55 * minutes;
  if (fischer) {
    const int time = budget + increment * m - used;
    return (m < 80 ? time / (80 - m) : time / 10) + increment;
  }
  if (m < moves_in_control) return (budget - used) / std::max(1, moves_in_control - m);
  // Later controls are half controls: N/2 moves in M/2 minutes.
  const int half = moves_in_control / 2;
  if (half == 0) return std::nullopt;
  const int k = (m - moves_in_control) / half + 1;
  const int moves = moves_in_control + (moves_in_control * k) / 2;
  const int time = remaining + (budget * k) / 2 - used;
  return time / std::max(1, moves - m);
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
  const std::optional<int> computed =
      allocation_from_control(nb_minutes, nb_coups, systeme_Fischer != 0, secondes_Fischer,
                              elapsed[static_cast<size_t>(side)],
                              remaining[static_cast<size_t>(side)], record.block.cursor);
  int seconds = kFallbackAllocation;
  if (computed) {
    seconds = *computed;
  } else {
    report_error(1, "Pb dans machine joue : \n\nDivision by zero");
  }
  // An overspent side gets a negative figure: one second, like an empty one.
  if (seconds <= 0 || seconds > kMaxAllocation) seconds = 1;
  return seconds;
}

}  // namespace altai
