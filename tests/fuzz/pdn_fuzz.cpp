// Fuzz entry point: the PDN scan, the move-text reader and ParseFen on any
// bytes, then the moves read replayed as loading a game does. Nothing may
// pass the table's capacity, a field's capacity or the 300 moves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdn/pdn_reader.h"
#include "pdn/text_lines.h"
#include "rules/game_flow.h"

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
  std::string position(kInitialPositionText);
  int side = kWhite;
  if (!entry.fen.empty()) ParseFen(entry.fen, position, side);
  const std::vector<int> choices = ChoosePdnMoves(game, position, side, text.moves);
  require(choices.size() == text.moves.size());
  game.setup_position(3, side, position);
  for (size_t i = 0; i < text.moves.size(); ++i) {
    int origin, destination;
    ParsePdnSquares(text.moves[i], origin, destination);
    require(origin >= 0 && origin < 99 && destination >= 0 && destination < 99);
    if (!PlayPdnMove(game, origin, destination, side, "/dev/null", choices[i])) break;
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

  LineReader lines(bytes);
  const PdnScan scan = ScanPdnLines(lines, kTable);
  require(scan.games.size() < static_cast<size_t>(kTable));
  for (size_t k = 0; k < scan.games.size(); ++k) {
    const PdnGameEntry& e = scan.games[k];
    require(e.file_order == static_cast<int32_t>(k));
    require(e.move_text_position >= 0 && static_cast<size_t>(e.move_text_position) <= size);
    require(e.event.size() < kEventCapacity && e.date.size() < kDateCapacity &&
            e.white.size() < kWhiteCapacity && e.black.size() < kBlackCapacity &&
            e.result.size() < kResultCapacity && e.game_type.size() < kGameTypeCapacity &&
            e.round.size() < kRoundCapacity && e.setup.size() < kSetupCapacity &&
            e.fen.size() < kFenCapacity);

    LineReader from(bytes, e.move_text_position);
    const PdnMoveText text = ReadPdnMoveText(from, e.result, scan.utf8);
    require(text.moves.size() <= static_cast<size_t>(kMaxPdnMoves));
    require(!text.too_long || text.moves.size() == static_cast<size_t>(kMaxPdnMoves));
    for (const std::string& m : text.moves) require(m.size() <= static_cast<size_t>(kPdnMoveTextSize));
    if (k < 2) replay(*game, e, text);
  }

  // The move-text reader and ParseFen on the whole input as well.
  LineReader all(bytes);
  const PdnMoveText text = ReadPdnMoveText(all, "*", true);
  require(text.moves.size() <= static_cast<size_t>(kMaxPdnMoves));
  std::string position = "x";
  int side = -1;
  ParseFen(bytes, position, side);
  require(is_position_text(position) && (side == kWhite || side == kBlack));
  return 0;
}
