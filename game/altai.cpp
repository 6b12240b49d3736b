// The game object's record of the moves played, and its answers to the
// engine's hooks through the eleven virtual operations.
#include "game/altai.h"

#include <algorithm>
#include <cstdio>

namespace altai {

ALTAI::ALTAI() = default;

ALTAI::~ALTAI() = default;

void ALTAI::record_move(const Move& move, int side) {
  GameRecordBlock& b = record.block;
  int cursor = b.cursor;
  if (cursor < 0 || cursor >= kMaxGameMoves) return;  // the record is full
  int number = cursor / 2 + 1;
  if (b.start_side == kBlack && side == kWhite) ++number;
  // Bytes past the captured list's terminator are scratch; the record keeps them 0.
  Move& stored = record.moves[cursor];
  stored = move;
  for (int i = captured_count(move); i <= kMaxCaptured; ++i) stored.captured[i] = 0;
  ++cursor;
  b.cursor = cursor;
  b.move_count = cursor;
  list_move(move, side, number, cursor - 1);
  game_plies = cursor;
}

void ALTAI::report_search(const SearchReport& r, const std::string& line) {
  show_search_info(r, line);
}

void ALTAI::report_engine_error(int code, const std::string& text) { report_error(code, text); }

void ALTAI::show_message(const std::string& caption, const std::string& text) {
  ui().message_box(caption, text, MessageIcon::Information);
}

int ALTAI::played_moves(const Move*& moves) const {
  moves = record.moves;
  return std::clamp(record.block.cursor, 0, kMaxGameMoves);
}

void ALTAI::play_engine_move(const Move& move, int side) {
  record_move(move, side);
  show_move(move, side);
  make_move(move, side, 1);
}

void ALTAI::announce_result(int result) { game_over(result); }

void ALTAI::charge_time(int side, int seconds) {
  elapsed[static_cast<size_t>(side)] += seconds;
  show_clock(side);
}

void ALTAI::post_deferred(int code) { post_command(code); }

void ALTAI::rules_error(const std::string& text) { report_error(1, text); }

void HeadlessAltai::report_error(int, const std::string& text) {
  last_error = text;
  std::fprintf(stderr, "Erreur ALTAI: %s\n", text.c_str());
}

}  // namespace altai
