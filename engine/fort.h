// Engine profiles. "standard" is the engine as it always played; "fort" adds
// the learned evaluation, the draw rules (in the search and in the game
// flow) and thinking time on the millisecond clock. The game object carries
// one FortState; with the standard profile nothing in it is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/endgame_four.h"
#include "engine/fort_eval.h"
#include "engine/fort_time.h"
#include "rules/board.h"

namespace altai {

enum class EngineProfile : uint8_t { kStandard = 0, kFort = 1 };

// "standard" or "fort" (any case); false for another text.
bool parse_profile(std::string_view text, EngineProfile& out);
const char* profile_name(EngineProfile profile);

// The 48-bit position key of a board (low word in the low 16 bits), as
// compute_key builds it on terrain.
uint64_t board_key(const Board& board);

struct FortState {
  static constexpr int kPathPlies = 104;
  static constexpr int kGameKeys = 64;

  EngineProfile profile = EngineProfile::kStandard;
  bool draw_rules = false;    // repetition in the search, draw rules in the game flow
  bool learned = false;       // the learned evaluation is in use
  bool millisecond_clock = false;
  fort::Weights weights;
  // The four-piece databases probed beside the three-piece ones (none when
  // no file of them was read).
  const FourPieceDatabases* four_pieces = nullptr;

  // The current computer move's share on the millisecond clock (0: none).
  int64_t target_ms = 0;
  int64_t limit_ms = 0;
  std::array<int64_t, 2> used_ms{};  // per side, this game (kept by the game)

  // Repetition: per search ply, whether the move made there was a king's
  // move without a capture; the keys of the game's positions before the
  // root back to the last man move or capture, newest first.
  std::array<uint8_t, kPathPlies> reversible{};
  std::array<uint64_t, kGameKeys> game_keys{};
  int game_key_count = 0;
  // The move counts of the draw rules at the root: plies of kings only
  // without a capture, and plies in the root's endgame class (0 when no
  // class applies), with the number of pieces that class was counted on.
  int root_king_plies = 0;
  int root_ending_moves = 0;  // 16 or 5 moves each, 0 none
  int root_ending_plies = 0;
  int root_pieces = 0;
  // game_plies at the root of the computer move that last filled the table
  // (-1: none). The next move of the same game keeps what it holds.
  int table_plies = -1;
  // The DrawRule that ended the game last, for its announcement (0 none).
  uint8_t draw_reason = 0;

  bool fort() const { return profile == EngineProfile::kFort; }
};

}  // namespace altai
