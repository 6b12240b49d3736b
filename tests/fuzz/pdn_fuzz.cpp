// Fuzz entry point: the PDN scan, the move-text reader and ParseFen on any
// bytes, then the moves read replayed as loading a game does. Nothing may
// pass the table's capacity, a field's capacity or the 300 moves, and every
// game lies inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game_flow.h"
#include "pdn/pdn_reader.h"

namespace {

using namespace altai;

void require(bool ok) {
  if (!ok) std::abort();
}

constexpr int kTable = 16;  // a small table, so that the fuzzer fills it

bool is_position_text(const std::string& text) {
  if (text.size() != kSquares) return false;
  for (const char c : text)
    if (c != 'e' && c != 'w' && c != 'W' && c != 'z' && c != 'Z') return false;
  return true;
}

// What charger_partie does once the move text is read, without the file.
void replay(HeadlessGame& game, const PdnGameEntry& entry, const PdnMoveText& text) {
  std::string position;
  int side = kWhite;
  PdnRefusal refusal;
  if (!PdnStartPosition(entry, text, position, side, refusal)) {
    require(refusal.failure == PdnLoadFailure::BadFen && !refusal.detail.empty());
    return;
  }
  require(is_position_text(position));
  const std::vector<int> choices = ChoosePdnMoves(game, position, side, text.moves);
  require(choices.size() == text.moves.size());
  game.setup_position(3, side, position);
  for (size_t i = 0; i < text.moves.size(); ++i) {
    const PdnMove& m = text.moves[i];
    require(m.count >= 2 && m.count <= kMaxPdnSquares && m.origin() < kSquares && m.destination() < kSquares);
    if (!PlayPdnMove(game, m, side, "/dev/null", choices[i])) break;
    side = 1 - side;
  }
  require(game.record.block.move_count <= kMaxPdnMoves);
  require(game.record.block.move_count == game.record.block.cursor);
  game.screen.messages.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeadlessGame* game = new HeadlessGame;  // one object for every run, never freed
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const PdnScan scan = ScanPdnText(bytes, kTable);
  require(scan.games.size() < static_cast<size_t>(kTable));
  int64_t previous_end = 0;
  for (size_t k = 0; k < scan.games.size(); ++k) {
    const PdnGameEntry& e = scan.games[k];
    require(e.file_order == static_cast<int32_t>(k));
    require(e.move_text_position >= previous_end && e.move_text_position <= e.end_position &&
            static_cast<size_t>(e.end_position) <= size);
    previous_end = e.end_position;
    require(e.event.size() < kEventCapacity && e.date.size() < kDateCapacity &&
            e.white.size() < kWhiteCapacity && e.black.size() < kBlackCapacity &&
            e.result.size() < kResultCapacity && e.game_type.size() < kGameTypeCapacity &&
            e.round.size() < kRoundCapacity && e.setup.size() < kSetupCapacity &&
            e.fen.size() < kFenCapacity);
    require((e.variant == PdnVariant::None) == PdnVariantText(e, false).empty());

    const size_t at = static_cast<size_t>(e.move_text_position);
    const PdnMoveText text = ReadPdnMoveText(
        bytes.substr(at, static_cast<size_t>(e.end_position) - at), e.result, scan.utf8);
    require(text.moves.size() <= static_cast<size_t>(kMaxPdnMoves));
    require(!text.too_long || text.moves.size() == static_cast<size_t>(kMaxPdnMoves));
    for (const PdnMove& m : text.moves) require(m.token.size() <= static_cast<size_t>(kPdnMoveTextSize));
    if (text.refusal.failure != PdnLoadFailure::None) {
      require(!text.refusal.token.empty() && !text.refusal.number.empty());
    } else if (k < 2 && e.variant == PdnVariant::None) {
      replay(*game, e, text);
    }
  }

  // The move-text reader and ParseFen on the whole input as well.
  const PdnMoveText text = ReadPdnMoveText(bytes, "*", true);
  require(text.moves.size() <= static_cast<size_t>(kMaxPdnMoves));
  std::string position = "x";
  int side = -1;
  std::string error;
  const bool read = ParseFen(bytes, position, side, error);
  require(is_position_text(position) && (side == kWhite || side == kBlack) && read == error.empty());
  return 0;
}
