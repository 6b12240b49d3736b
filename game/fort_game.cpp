// The game's side of the "fort" profile: the draw rules over the record, the
// positions before the search root, and the thinking time on the
// millisecond clock.
#include <algorithm>

#include "engine/fort_time.h"
#include "game/altai.h"
#include "rules/draw_rules.h"

namespace altai {

// Replays only the moves before the cursor, from the recorded start position, so moves beyond the
// cursor have no say. With the draw rules off it returns 0 without looking at the record.
int ALTAI::game_draw_rule() const {
  if (!fort.draw_rules) return 0;
  const GameRecordBlock& b = record.block;
  Board start{};
  std::copy(b.start_position, b.start_position + kSquares, start.begin());
  const int cursor = std::clamp<int>(b.cursor, 0, kMaxGameMoves);
  return static_cast<int>(draw_by_rule(start, b.start_side, record.moves, cursor));
}

// Works everything out from the record in two passes, first the keys of earlier boards, then the
// draw counts, so the result does not depend on what a previous search left behind.
void ALTAI::fort_prepare_root() {
  fort.game_key_count = 0;
  const GameRecordBlock& b = record.block;
  const int cursor = std::clamp<int>(b.cursor, 0, kMaxGameMoves);
  Board board{};
  std::copy(b.start_position, b.start_position + kSquares, board.begin());
  // The boards before the kings' moves since the last man move or capture,
  // oldest first while collecting.
  std::array<uint64_t, FortState::kGameKeys> keys{};
  int count = 0;
  for (int i = 0; i < cursor; ++i) {
    const Move& m = record.moves[i];
    const uint8_t code = m.from < kSquares ? board[m.from] : uint8_t{kEmpty};
    const bool reversible = (code == kWhiteKing || code == kBlackKing) && !is_capture(m);
    if (!reversible) {
      // A man's move or a capture can never be taken back by later moves, so no earlier board can
      // recur and the keys gathered so far are dropped.
      count = 0;
    } else {
      if (count == FortState::kGameKeys) {
        std::move(keys.begin() + 1, keys.end(), keys.begin());
        --count;
      }
      keys[static_cast<size_t>(count++)] = board_key(board);
    }
    board = board_after(board, m);
  }
  // Stored newest first: with three keys collected, game_keys[0] is the board one ply before the
  // root and game_keys[2] the one three plies before.
  for (int k = 0; k < count; ++k)
    fort.game_keys[static_cast<size_t>(k)] = keys[static_cast<size_t>(count - 1 - k)];
  fort.game_key_count = count;

  DrawCounter counter;
  Board start{};
  std::copy(b.start_position, b.start_position + kSquares, start.begin());
  counter.start(start, b.start_side);
  Board before = start;
  int side = b.start_side;
  for (int i = 0; i < cursor; ++i) {
    const Board after = board_after(before, record.moves[i]);
    counter.played(before, record.moves[i], after, side);
    before = after;
    side = 1 - side;
  }
  fort.root_king_plies = counter.king_plies();
  fort.root_ending_moves = counter.ending_moves();
  fort.root_ending_plies = counter.ending_plies();
  fort.root_pieces = 0;
  for (uint8_t code : before) fort.root_pieces += code != kEmpty;
}

bool ALTAI::share_time_ms(int side, TimeShare& share) {
  if (!fort.millisecond_clock) return false;
  const size_t s = static_cast<size_t>(side);
  // A new or loaded game: the whole-second count is the start.
  const int64_t seconds_ms = int64_t{elapsed[s]} * 1000;
  // charge_time_ms keeps the two counts within half a second of each other, so a larger gap means
  // the seconds were set elsewhere. With elapsed at 75, a used_ms of 72900 is replaced by 75000.
  if (record.block.cursor < 2 || fort.used_ms[s] < seconds_ms - 2000 ||
      fort.used_ms[s] > seconds_ms + 2000)
    fort.used_ms[s] = seconds_ms;
  share = fort_time_share(nb_minutes, nb_coups, systeme_Fischer != 0, secondes_Fischer,
                          fort.used_ms[s], record.block.cursor);
  return true;
}

void ALTAI::charge_time_ms(int side, int64_t ms) {
  if (!fort.millisecond_clock) {
    Engine::charge_time_ms(side, ms);
    return;
  }
  int64_t& used = fort.used_ms[static_cast<size_t>(side)];
  used += ms;
  // Rounded to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. The exact sum stays in
  // used, so rounding errors do not add up over the moves.
  elapsed[static_cast<size_t>(side)] = static_cast<int32_t>((used + 500) / 1000);
  show_clock(side);
}

}  // namespace altai
