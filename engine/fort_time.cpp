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

TimeShare fort_time_share_left(int64_t left_ms, int moves_to_go, int64_t increment_ms) {
  const int to_go = moves_to_go > 0 ? std::clamp(moves_to_go, 1, kHorizon) : kHorizon;
  const int64_t spendable = std::max<int64_t>(0, left_ms - kReserveMs);
  TimeShare t;
  t.target_ms = spendable / to_go + std::max<int64_t>(0, increment_ms) * 9 / 10;
  t.target_ms = std::clamp<int64_t>(t.target_ms, kMinimumMs, std::max(kMinimumMs, spendable / 2));
  t.limit_ms = std::clamp<int64_t>(3 * t.target_ms, t.target_ms, std::max(t.target_ms, spendable / 3));
  return t;
}

TimeShare fort_time_share(int minutes, int moves, bool fischer, int increment_s, int64_t used_ms,
                          int cursor) {
  const int m = cursor / 2;
  const int64_t period = int64_t{60000} * std::max(0, minutes);
  const int64_t increment = int64_t{1000} * std::max(0, increment_s);
  if (fischer) return fort_time_share_left(period + increment * m - used_ms, 0, increment);
  if (moves <= 0) return fort_time_share_left(period - used_ms, 0, 0);
  if (m < moves) return fort_time_share_left(period - used_ms, moves - m, 0);
  // Later controls: half the moves in half the minutes each.
  const int half = std::max(1, moves / 2);
  const int k = (m - moves) / half + 1;
  return fort_time_share_left(period + period * k / 2 - used_ms, moves + half * k - m, 0);
}

}  // namespace altai
