#include "game/time_control.h"

#include <chrono>

#include "game/altai.h"

namespace altai {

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

}  // namespace altai
