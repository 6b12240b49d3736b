// The position: the board, the counts and summaries that make and unmake
// keep current, the move lists, the generator's scratch and the undo records.
// One instance owns every list; nothing is allocated per move.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "rules/board.h"
#include "rules/move.h"
#include "rules/position_key.h"
#include "rules/summary_tables.h"

namespace altai {

inline constexpr int kPlies = 101;  // move lists and undo records per ply 0..100
// Entries per move list. Flying kings that reach one capture through many
// landing squares make long lists (433 entries in a known position with two
// kings taking 14 pieces); the recorder checks the bound so that no position,
// however odd, writes past a list, and sets list_overflow when it drops one.
inline constexpr int kMoveListCapacity = 1024;
// Distance between the starts of two lists: a few entries more than the
// capacity, so that the lists of successive plies begin on different cache
// sets (at 1024 entries every list would start on the same one).
inline constexpr int kMoveListStride = kMoveListCapacity + 32;

// Per-ply record written by make_move and read by unmake_move.
struct UndoRecord {
  uint8_t captured_codes[kMaxCaptured + 1];  // codes of the captured pieces, then 0
  int32_t move_kind;
  int32_t saved_eval_sum;    // tempo_sum before the move
  int32_t saved_square_sum;  // square_sum before the move
  uint32_t saved_key[2];     // position_key before the move
};

// move_kind codes returned by make_move.
inline constexpr int kKindPromotion = 128;
inline constexpr int kKindCapture = 64;

class BoardState {
 public:
  BoardState();
  virtual ~BoardState();
  BoardState(const BoardState&) = delete;
  BoardState& operator=(const BoardState&) = delete;

  // A generator state that cannot arise (a quiet move recorded with
  // captured squares): the move is dropped and the text told here. The
  // game object shows it; a bare position writes it to the error stream.
  virtual void rules_error(const std::string& text);

  // --- Position -------------------------------------------------------------
  // Puts a board on terrain and rebuilds every summary (counts, sums, sets, key).
  void set_board(const Board& board);
  // Recomputes counts, zone counts, tempo_sum and piece_sets from terrain;
  // call it before generating moves on a board written by anything but make_move.
  void count_pieces();
  // Recomputes square_sum and position_key from terrain.
  void rebuild_summaries();
  void compute_key();
  // Fills square_table for a phase 0..3 and recomputes square_sum.
  void load_square_tables(int phase);

  // --- Move generation ------------------------------------------------------
  // Lists the legal moves of side into MoveList[ply]; returns their number.
  int generate_moves(int side);
  // The moves of generate_moves that capture, promote or bring a man onto
  // the last three rows before promotion, in the same order, into
  // MoveList[ply]; none is set when side has no legal move at all.
  int generate_forcing_moves(int side, bool& none);
  int man_captures_white(int pos, int excluded, int depth);
  int man_captures_black(int pos, int excluded, int depth);
  int king_captures_white(int depth, int pos, int excluded);
  int king_captures_black(int depth, int pos, int excluded);
  void quiet_moves(int side);
  // True when side has a capture in the current position.
  bool has_capture(int side) const;

  // --- Move execution ---------------------------------------------------------
  int make_move(const Move& move, int side, int at_ply);
  int make_move_at(int entry, int at_ply, int side);
  void unmake_move(const Move& move, int at_ply, int side);
  // The capture path of a move: squares visited, ending with 255.
  void capture_path(const Move& move, uint8_t path[kPathSize]) const;
  // First legal move of side from origin to destination (square indices), in
  // generation order, or -1; the list is MoveList[0].
  int find_move(int side, int origin, int destination);

  // --- Move lists -------------------------------------------------------------
  Move* move_list(int p) { return &move_lists_[static_cast<size_t>(p) * kMoveListStride]; }
  const Move* move_list(int p) const {
    return &move_lists_[static_cast<size_t>(p) * kMoveListStride];
  }
  int move_count(int p) const { return move_counts_[static_cast<size_t>(p)]; }

  // --- State ------------------------------------------------------------------
  Board terrain{};
  // Generation scratch.
  uint8_t captured_list[kMaxCaptured + 8]{};
  int32_t case_depart = 0;
  uint8_t captured_value = 0;
  int32_t ply = 0;
  int32_t longest_capture = 0;
  // The pieces of the side last generated for; piece_list() gives them in
  // the generator's scan order.
  uint64_t piece_list_set = 0;
  int32_t piece_list_side = kWhite;
  int piece_list(uint8_t out[kSquares]) const;
  uint8_t captures_flag = 0;
  bool list_overflow = false;  // set when a list would have exceeded its capacity

  // Counts and summaries kept by make/unmake.
  int32_t white_count = 0;
  int32_t black_count = 0;
  std::array<int32_t, 5> code_counts{};
  std::array<std::array<int32_t, 7>, 2> zone_counts{};  // [colour][zone 1..6]
  std::array<int32_t, 2> taken_count{};                // pieces taken by each side
  int32_t tempo_sum = 0;   // sum of tempo_table over all pieces
  int32_t square_sum = 0;  // sum of square_table over all pieces
  std::array<uint64_t, 5> piece_sets{};                // [code] bit i = square index i
  uint32_t position_key[2]{};                          // low half, high half

  TempoTable tempo_table{};
  SquareTable square_table{};
  int phase = 0;

  std::array<UndoRecord, kPlies> undo{};

 protected:
  template <int Side>
  friend struct Generator;

  std::unique_ptr<Move[]> move_lists_;
  std::array<int32_t, kPlies> move_counts_{};
};

}  // namespace altai

#include "rules/make_move.h"
