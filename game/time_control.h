// Time control ("cadence"): a number of moves in a number of minutes, with an
// optional Fischer increment, and the clock in whole seconds that every time
// of play is measured with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace altai {

// A side's budget is 55 seconds for each minute of the control, not 60.
inline constexpr int kBudgetSecondsPerMinute = 55;
inline constexpr int kDefaultMinutes = 3;
inline constexpr int kDefaultMoves = 50;

// Source of the seconds clock; tests install a fake one.
using SecondsSource = std::function<int64_t()>;

// Whole seconds of the steady clock. Only differences of two readings mean
// anything; unlike the local time it never jumps (daylight saving, clock
// corrections), so a change of the wall clock is never charged to a player.
int64_t steady_seconds();

// "hh:mm:ss" for a number of seconds: 3725 is "01:02:05". Negative times
// show as "00:00:00"; 100 hours or more as "99:59:59".
std::string format_clock(int seconds);

}  // namespace altai
