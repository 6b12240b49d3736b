#include "engine/fort_time.h"

#include <algorithm>

namespace altai {

namespace {

// A game rarely lasts more moves than this from any point: the share looks
// this far ahead at most, so that a long control's time is not kept for
// moves that are never played.
constexpr int kHorizon = 40;
constexpr int64_t kReserveMs = 1000;  // never spent: replies and transmission
constexpr int64_t kMinimumMs = 20;

}  // namespace

TimeShare fort_time_share(int minutes, int moves, bool fischer, int increment_s, int64_t used_ms,
                          int cursor) {
  const int m = cursor / 2;
  const int64_t period = int64_t{60000} * std::max(0, minutes);
  const int64_t increment = int64_t{1000} * std::max(0, increment_s);
  int64_t left = 0;
  int to_go = kHorizon;
  if (fischer) {
    left = period + increment * m - used_ms;
  } else if (moves <= 0 || m < moves) {
    left = period - used_ms;
    if (moves > 0) to_go = moves - m;
  } else {
    // Later controls: half the moves in half the minutes each.
    const int half = std::max(1, moves / 2);
    const int k = (m - moves) / half + 1;
    left = period + period * k / 2 - used_ms;
    to_go = moves + half * k - m;
  }
  to_go = std::clamp(to_go, 1, kHorizon);
  const int64_t spendable = std::max<int64_t>(0, left - kReserveMs);
  TimeShare t;
  t.target_ms = spendable / to_go + (fischer ? increment * 9 / 10 : 0);
  t.target_ms = std::clamp<int64_t>(t.target_ms, kMinimumMs, std::max(kMinimumMs, spendable / 2));
  t.limit_ms = std::clamp<int64_t>(3 * t.target_ms, t.target_ms, std::max(t.target_ms, spendable / 3));
  return t;
}

}  // namespace altai
