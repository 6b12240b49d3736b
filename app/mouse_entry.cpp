// Mouse move entry: the person clicks the piece, then each square it lands
// on, the last being the destination. Only clicks that follow one of the
// legal moves prepared for the person's turn count; where a click leaves no
// choice the move is played at once.
#include "app/altaier.h"
#include "app/board_view.h"
#include "app/form1.h"
#include "rules/board.h"
#include "rules/move.h"

using namespace altai;
using namespace board_geometry;

namespace {

constexpr int kUnique = 200;  // added to a move index that is the only choice

}  // namespace

bool ALTAIER::follows_clicks(int j) const {
  const uint8_t* path = entry_paths[j];
  if (path[0] != clicked[0]) return false;
  if (entry_clicks == 1) return true;
  if (!is_capture(move_list(0)[j])) return clicked[1] == path[1];
  for (int i = 1; i < entry_clicks; ++i)
    if (i >= kPathSize || clicked[static_cast<size_t>(i)] != path[i]) return false;
  return true;
}

int ALTAIER::mark_next_squares() {
  int agreeing = 0, last = -1;
  for (int j = 0; j < entry_count; ++j) {
    if (!follows_clicks(j)) continue;
    const uint8_t* path = entry_paths[j];
    if (is_capture(move_list(0)[j])) {
      if (entry_clicks < entry_path_length) entry_marks[path[entry_clicks]] = 1;
    } else {
      entry_marks[path[1]] = 1;
    }
    ++agreeing;
    last = j;
  }
  if (agreeing == 0) return -1;
  if (agreeing == 1 && entry_clicks == 1) return last + kUnique;
  return last;
}

int ALTAIER::unique_destination(int s) const {
  int found = 0, last = -1;
  const Move* list = move_list(0);
  for (int j = 0; j < entry_count; ++j)
    if (list[j].to == s) {
      ++found;
      last = j;
    }
  if (found == 0) return -1;
  if (found == 1 && entry_clicks == 0) return last + kUnique;
  return last;
}

uint8_t ALTAIER::setup_click(int button, int s) const {
  const uint8_t code = sav_terrain[static_cast<size_t>(s)];
  if (button == 0) {
    if (code == kEmpty) return kWhiteMan;
    if (code == kWhiteMan) return kWhiteKing;
    return kEmpty;
  }
  if (code == kEmpty) return kBlackMan;
  if (code == kBlackMan) return kBlackKing;
  return kEmpty;
}

int ALTAIER::square_at_point(int x, int y) const {
  if (x < kBoardLeft || x > kBoardLeft + 10 * kSquareWidth - 1 || y < kBoardTop ||
      y > kBoardTop + 10 * kSquareHeight - 1)
    return -1;
  const int column = (x - kBoardLeft) / kSquareWidth;
  const int row = (y - kBoardTop) / kSquareHeight;
  if ((column + row) % 2 == 0) return -1;
  const int s = 5 * row + column / 2;
  return board_flipped ? 49 - s : s;
}

void ALTAIER::board_drop(int x, int y) {
  const int s = square_at_point(x, y);
  if (s < 0 || !entry_allowed || engine_busy || setup_mode || entry_clicks != 1 || s == clicked[0])
    return;
  // The moves of the piece taken that end where it is dropped.
  int found = 0, last = -1;
  for (int j = 0; j < entry_count; ++j)
    if (follows_clicks(j) && move_list(0)[j].to == s) {
      ++found;
      last = j;
    }
  if (found == 1) {
    clear_entry_marks();
    play_entered_move(last);
    return;
  }
  // Not decided by the square dropped on: a click there, the next ones follow.
  board_click(0, x, y);
}

void ALTAIER::board_click(int button, int x, int y) {
  // 1. On the board only; the frame line is outside.
  if (x < kBoardLeft || x > kBoardLeft + 10 * kSquareWidth - 1 || y < kBoardTop ||
      y > kBoardTop + 10 * kSquareHeight - 1)
    return;

  // 2. The right button takes back a piece just chosen, wherever it falls.
  if (entry_allowed && button == 1 && entry_clicks == 1) {
    clear_entry_marks();
    entry_marks.fill(0);
    entry_clicks = 0;
    return;
  }

  // 3. Light cells hold no square.
  const int s = square_at_point(x, y);
  if (s < 0) return;

  // 4. While the engine ponders the click waits for the search to stop.
  if (engine_busy) {
    saved_button = button;
    saved_x = x;
    saved_y = y;
    defer(kCmdBoardClick);
    return;
  }

  // 5-6.
  if (setup_mode) {
    sav_terrain[static_cast<size_t>(s)] = setup_click(button, s);
    draw_square(sav_terrain[static_cast<size_t>(s)], s);
    show_piece_counts();
    return;
  }

  // 7.
  if (!entry_allowed) return;
  const uint8_t man = human_side == kWhite ? kWhiteMan : kBlackMan;
  const uint8_t king = human_side == kWhite ? kWhiteKing : kBlackKing;
  const uint8_t code = sav_terrain[static_cast<size_t>(s)];

  if (entry_clicks == 0) {
    if (code == kEmpty) {
      // 8. An empty square that only one move reaches.
      const int r = unique_destination(s);
      if (r >= kUnique) play_entered_move(r - kUnique);
      return;
    }
    if (code != man && code != king) return;  // 10.
    // 9. The piece: its next squares, or its only move at once.
    clicked[0] = static_cast<uint8_t>(s);
    entry_clicks = 1;
    const int r = mark_next_squares();
    if (r < 0) {
      entry_clicks = 0;
      return;
    }
    if (r >= kUnique) {
      play_entered_move(r - kUnique);
      return;
    }
    draw_entry_marks();
    matched_move = r;
    moving_code = code;
    moving_square = s;
    return;
  }

  // 11. A further square: only a marked one.
  if (!entry_marks[static_cast<size_t>(s)]) return;
  clear_entry_marks();
  entry_marks.fill(0);
  sav_terrain[static_cast<size_t>(moving_square)] = kEmpty;
  draw_square(kEmpty, moving_square);
  sav_terrain[static_cast<size_t>(s)] = moving_code;
  draw_square(moving_code, s);
  clicked[static_cast<size_t>(entry_clicks)] = static_cast<uint8_t>(s);
  ++entry_clicks;
  const int r = mark_next_squares();
  if (r >= 0) {
    matched_move = r;
    moving_square = s;
  }
  // The piece jumped over captured[clicks - 2]: it goes, crossed out.
  const int k = entry_clicks;
  const uint8_t jumped = move_list(0)[matched_move].captured[k - 2];
  if (jumped != 0) {
    sav_terrain[jumped] = kEmpty;
    mark_captured(jumped);
    pause(80);
  }
  if (entry_clicks < entry_path_length) {
    draw_entry_marks();
    return;
  }
  complete_entered_move(matched_move);
}

void ALTAIER::complete_entered_move(int r) {
  const Move move = move_list(0)[r];
  const int last = clicked[static_cast<size_t>(entry_clicks - 1)];
  // 1. Promotion on the screen.
  if (human_side == kWhite && last < 5) sav_terrain[static_cast<size_t>(last)] = kWhiteKing;
  if (human_side == kBlack && last > 44) sav_terrain[static_cast<size_t>(last)] = kBlackKing;
  // 2-5.
  entry_marks.fill(0);
  unframe_last_move();
  for (int i = 0; i < captured_count(move); ++i) draw_square(kEmpty, move.captured[i]);
  draw_square(sav_terrain[move.to], move.to);
  frame_new_last_move(move);
  show_piece_counts();
  // 6-9.
  commit_entered_move(r, move, "terrain <> sav_terrain (2)");
}

void ALTAIER::play_entered_move(int r) {
  const Move move = move_list(0)[r];
  const int side = human_side;
  entry_allowed = 0;
  entry_marks.fill(0);
  show_move(move, side);
  pump_messages();
  pause(50);
  pump_messages();
  commit_entered_move(r, move, "terrain <> sav_terrain (1)");
}

void ALTAIER::commit_entered_move(int r, const Move& move, const char* mismatch) {
  const int side = human_side;
  opponent_move = move;
  record_move(move, side);
  elapsed[static_cast<size_t>(side)] = stop_clock(side);
  make_move_at(r, 0, side);
  if (terrain != sav_terrain) report_error(0, mismatch);
  next_turn(1 - side);
}
