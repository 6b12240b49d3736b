/*
 * Derives the counts, sums, piece sets and key of a BoardState from terrain, by full scans of the
 * board. set_board copies the board in, then count_pieces and rebuild_summaries replace the old
 * values.
 */
#include "rules/board_state.h"

#include <cstdio>

namespace altai {

BoardState::BoardState() : move_lists_(new Move[static_cast<size_t>(kPlies) * kMoveListStride]()) {
  // tempo_table must be filled before set_board, because count_pieces adds up its entries.
  fill_tempo_table(tempo_table);
  fill_square_table(square_table, phase);
  set_board(Board{});
}

BoardState::~BoardState() = default;

void BoardState::rules_error(const std::string& text) {
  std::fprintf(stderr, "Erreur ALTAI: %s\n", text.c_str());
}

void BoardState::set_board(const Board& board) {
  terrain = board;
  count_pieces();
  rebuild_summaries();
}

void BoardState::count_pieces() {
  white_count = black_count = 0;
  code_counts.fill(0);
  for (auto& z : zone_counts) z.fill(0);
  tempo_sum = 0;
  piece_sets.fill(0);
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t c = terrain[s];
    if (c != kEmpty && c <= kBlackKing) piece_sets[c] |= uint64_t{1} << s;
    if (is_black(c)) {
      ++black_count;
      ++zone_counts[kBlack][kZone[s]];
      tempo_sum += tempo_table[kBlack][s];
    } else if (is_white(c)) {
      ++white_count;
      ++zone_counts[kWhite][kZone[s]];
      tempo_sum += tempo_table[kWhite][s];
    }
    // code_counts has five entries, so a kTaken marker (9) must not index it.
    if (c <= kBlackKing) ++code_counts[c];
  }
}

void BoardState::rebuild_summaries() {
  load_square_tables(phase);
  compute_key();
}

// XORs one key_table entry per piece, so scan order does not matter and an empty board gives 0, 0.
// The side to move is not part of the key.
void BoardState::compute_key() {
  position_key[0] = position_key[1] = 0;
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t c = terrain[s];
    if (c == kEmpty || c > kBlackKing) continue;
    position_key[0] ^= key_table[s][c].low;
    position_key[1] ^= key_table[s][c].high;
  }
}

void BoardState::load_square_tables(int new_phase) {
  phase = new_phase;
  fill_square_table(square_table, phase);
  square_sum = 0;
  for (int s = 0; s < kSquares; ++s)
    if (terrain[s] <= kBlackKing) square_sum += square_table[terrain[s]][s];
}

}  // namespace altai
