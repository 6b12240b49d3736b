// The "fort" profile's parts of the game object: choosing the profile, the
// learned evaluation's call, repetition in the search, the draw rules of the
// game and the thinking time on the millisecond clock.
#include "engine/fort.h"

#include <algorithm>
#include <cctype>

#include "engine/fort_time.h"
#include "rules/position_key.h"
#include "engine/engine.h"
#include "rules/draw_rules.h"

namespace altai {

bool parse_profile(std::string_view text, EngineProfile& out) {
  std::string t(text);
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "standard") {
    out = EngineProfile::kStandard;
    return true;
  }
  if (t == "fort") {
    out = EngineProfile::kFort;
    return true;
  }
  return false;
}

const char* profile_name(EngineProfile profile) {
  return profile == EngineProfile::kFort ? "fort" : "standard";
}

uint64_t board_key(const Board& board) {
  uint32_t low = 0, high = 0;
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t c = board[static_cast<size_t>(s)];
    if (c == kEmpty || c > kBlackKing) continue;
    low ^= key_table[s][c].low;
    high ^= key_table[s][c].high;
  }
  return (uint64_t{high} << 16) | (low & 0xffff);
}

std::string Engine::set_profile(EngineProfile profile, const std::string& weights_file) {
  fort.profile = profile;
  const bool on = profile == EngineProfile::kFort;
  fort.draw_rules = on;
  fort.millisecond_clock = on;
  fort.learned = false;
  fort.target_ms = fort.limit_ms = 0;
  fort.four_pieces = nullptr;
  std::string message;
  if (on) {
    const FourPieceDatabases& four = shared_four_piece_databases();
    if (four.loaded() > 0) fort.four_pieces = &four;
    for (const std::string& why : four.refused())
      message += (message.empty() ? "fort: " : "; ") + why + ", the engine plays without it";
  }
  if (on && weights_file != fort::kNoWeights) {
    std::string error;
    if (fort::load_weights(weights_file.empty() ? fort::kWeightsFile : weights_file, fort.weights,
                           error))
      fort.learned = true;
    else
      message += (message.empty() ? "fort: " : "; ") + error + "; the standard evaluation is used";
  }
  if (const std::string table = configure_table(); !table.empty())
    message += (message.empty() ? "fort: " : "; ") + table;
  configure_helpers();
  return message;
}

int Engine::fort_evaluate(int ply_from_root, int side) {
  if (white_count + black_count <= 4) {
    int known = 0;
    if (endgame_probe(side, ply_from_root, known) ||
        (fort.four_pieces != nullptr &&
         fort.four_pieces->probe(piece_sets, side, ply_from_root, known)))
      return fort.draw_rules ? fort_database_score(ply_from_root, side, known) : known;
  }
  const int s = fort::evaluate(fort.weights, piece_sets, side);
  return ordinary_score(side == kWhite ? s : -s);
}

void Engine::fort_prepare_root() {
  // Walk the game back from the position on terrain while the moves were
  // kings' moves without a capture: each is undone by moving the king back.
  fort.game_key_count = 0;
  const Move* moves = nullptr;
  const int played = played_moves(moves);
  Board board = terrain;
  for (int i = played - 1; i >= 0 && fort.game_key_count < FortState::kGameKeys; --i) {
    const Move& m = moves[i];
    const uint8_t code = m.to < kSquares ? board[m.to] : uint8_t{kEmpty};
    if (is_capture(m) || (code != kWhiteKing && code != kBlackKing) || m.from >= kSquares ||
        board[m.from] != kEmpty)
      break;
    board[m.from] = code;
    board[m.to] = kEmpty;
    fort.game_keys[static_cast<size_t>(fort.game_key_count++)] = board_key(board);
  }
  // The plies counted in the endgame class before the root are not known
  // here: the count starts at the root.
  fort.root_king_plies = fort.game_key_count;
  fort.root_ending_moves = endgame_count_moves(terrain);
  fort.root_ending_plies = 0;
  fort.root_pieces = white_count + black_count;
}

bool Engine::fort_count_draw(int at_ply) const {
  const int path = at_ply - 1;  // plies played from the root
  if (fort.root_ending_moves != 0 && white_count + black_count == fort.root_pieces &&
      fort.root_ending_plies + path >= 2 * fort.root_ending_moves)
    return true;  // no capture since the root: the class is the root's
  if (fort.root_king_plies + path < kKingMovePlies) return false;
  for (int j = 1; j <= path; ++j)
    if (!fort.reversible[static_cast<size_t>(j)]) return false;
  return true;
}

int Engine::fort_plies_left(int at_ply, int side) const {
  const int path = at_ply - 1;  // plies played from the root
  const int men_now[2] = {code_counts[kBlackMan], code_counts[kWhiteMan]};
  const int kings_now[2] = {code_counts[kBlackKing], code_counts[kWhiteKing]};
  const int cls = signed_endgame_class(men_now, kings_now);
  const bool kings_only = men_now[0] == 0 && men_now[1] == 0;
  if (cls == 0 && !kings_only) return kNoCountLimit;
  // Back along the path over its captures and promotions, the only moves
  // that change the material: the plies since the last of them, and since
  // the one that began the current class.
  int men[2] = {men_now[0], men_now[1]};
  int kings[2] = {kings_now[0], kings_now[1]};
  int since_change = -1, since_conversion = -1;
  for (int j = path; j >= 1; --j) {
    const UndoRecord& u = undo[static_cast<size_t>(j)];
    if ((u.move_kind & (kKindCapture | kKindPromotion)) == 0) continue;
    if (since_conversion < 0) since_conversion = path - j;
    if (cls == 0) break;
    // The material before the move made at ply j.
    for (int k = 0; k <= kMaxCaptured && u.captured_codes[k] != 0; ++k) {
      const uint8_t c = u.captured_codes[k];
      const int owner = c == kWhiteMan || c == kWhiteKing ? kWhite : kBlack;
      ++(c == kWhiteKing || c == kBlackKing ? kings : men)[owner];
    }
    if ((u.move_kind & kKindPromotion) != 0) {
      const int mover = (at_ply - j) % 2 == 0 ? side : 1 - side;
      --kings[mover];
      ++men[mover];
    }
    if (signed_endgame_class(men, kings) != cls) {
      since_change = path - j;
      break;
    }
  }
  int left = kNoCountLimit;
  if (cls != 0) {
    // Without a change on the path the class is the root's.
    const int used = since_change >= 0 ? since_change : fort.root_ending_plies + path;
    left = std::max(0, 2 * (cls < 0 ? -cls : cls) - used);
  }
  if (kings_only) {
    // With no man left, a man's move on the path was followed by its
    // promotion or capture: the king moves run from the last conversion.
    const int used = since_conversion >= 0 ? since_conversion : fort.root_king_plies + path;
    left = std::min(left, std::max(0, kKingMovePlies - used));
  }
  return left;
}

int Engine::fort_database_score(int at_ply, int side, int score) const {
  if (score == 0) return 0;
  const int left = fort_plies_left(at_ply, side);
  // endgame_score: |score| = kLost - distance - (at_ply - 1), the game
  // ending distance - 1 plies from here.
  const int to_end = kLost - (score < 0 ? -score : score) - at_ply;
  return left == 0 || to_end > left ? 0 : score;
}

bool Engine::fort_repeated(int at_ply) const {
  // Positions with the same side to move lie an even number of plies back;
  // the walk stops at the first move that cannot be taken back.
  const uint64_t now = (uint64_t{position_key[1]} << 16) | (position_key[0] & 0xffff);
  int j = at_ply - 1;
  for (; j >= 1; --j) {
    if (!fort.reversible[static_cast<size_t>(j)]) return false;
    if ((at_ply - j) % 2 == 0) {
      const UndoRecord& u = undo[static_cast<size_t>(j)];
      if (((uint64_t{u.saved_key[1]} << 16) | (u.saved_key[0] & 0xffff)) == now) return true;
    }
  }
  // Before the root: game_keys[k] is k + 1 plies before it.
  for (int k = 0; k < fort.game_key_count; ++k)
    if ((at_ply - 1 + k + 1) % 2 == 0 && fort.game_keys[static_cast<size_t>(k)] == now) return true;
  return false;
}

int64_t Engine::fort_ms_elapsed() const { return search_milliseconds(); }

}  // namespace altai
