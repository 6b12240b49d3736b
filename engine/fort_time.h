// Thinking time of the "fort" engine on the millisecond clock. The whole-second
// clock of the default engine rounds a 0.8 s share up to 1 s (and its abort
// to 1.8 s), which overspends fast controls; here a share is a fraction of the
// time left over the moves the game is still expected to last.
#pragma once

#include <cstdint>

namespace altai {

struct TimeShare {
  int64_t target_ms = 0;  // deepening stops once an iteration ends past it
  int64_t limit_ms = 0;   // the search is aborted past it
};

// Control of `minutes` for `moves` moves (0: the whole game), optional
// Fischer increment in seconds; used_ms the side's time so far, cursor the
// plies played in the game. Without Fischer, once the control's moves are
// played the next controls give half the moves in half the minutes.
TimeShare fort_time_share(int minutes, int moves, bool fischer, int increment_s, int64_t used_ms,
                          int cursor);

// The same share from the time left for the moves still to play before the
// control (0: not known), with an increment added at every move.
TimeShare fort_time_share_left(int64_t left_ms, int moves_to_go, int64_t increment_ms);

}  // namespace altai
