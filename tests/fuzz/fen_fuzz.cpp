// Fuzz entry point: the FEN reader and the position-text reader on any bytes,
// then move generation and make/unmake on whatever position they accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/altai.h"
#include "rules/fen.h"

namespace {

using altai::Board;
using altai::HeadlessAltai;

void require(bool ok) {
  if (!ok) std::abort();
}

// Every move of side is made and taken back; the board must come back.
void exercise(HeadlessAltai& game, const Board& board, int side) {
  game.set_board(board);
  game.ply = 0;
  const int n = game.generate_moves(side);
  require(game.terrain == board);
  require(n >= 0 && n == game.move_count(0));
  for (int i = 0; i < n; ++i) {
    const altai::Move m = game.move_list(0)[i];
    require(m.from < altai::kSquares && m.to < altai::kSquares);
    uint8_t path[altai::kPathSize];
    game.capture_path(m, path);
    game.make_move(m, side, 0);
    game.ply = 1;
    game.generate_moves(1 - side);
    game.unmake_move(m, 0, side);
    require(game.terrain == board);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeadlessAltai* game = new HeadlessAltai;  // one object for every run, never freed
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  altai::Position p;
  std::string error;
  if (altai::read_fen(text, p, error)) {
    // What the writer makes of it reads back as the same position.
    altai::Position back;
    std::string again;
    require(altai::read_fen(altai::write_fen(p), back, again));
    require(back.board == p.board && back.side == p.side);
    exercise(*game, p.board, p.side);
  } else {
    require(!error.empty() && error.find('\n') == std::string::npos);
  }

  Board b;
  altai::read_position_text(text, b);
  require(altai::write_position_text(b).size() == altai::kSquares);
  exercise(*game, b, altai::kWhite);
  exercise(*game, b, altai::kBlack);
  return 0;
}
