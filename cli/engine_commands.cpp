// Engine subcommands of altai-cli.
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "rules/altai.h"
#include "rules/fen.h"

namespace altai::cli {

int eval_command(const Args& args) {
  if (args.size() != 1) return usage_error("usage: altai-cli eval FEN");
  Position pos;
  std::string error;
  if (!read_fen(args[0], pos, error)) return usage_error(error);
  auto game = std::make_unique<HeadlessAltai>();
  game->set_board(pos.board);
  // The preparation of a search root.
  game->load_tempo_tables();
  game->count_pieces();
  game->set_phase();
  game->load_square_tables();
  game->reset_runaway_cache();
  std::printf("%d\n", game->evaluate(0, pos.side));
  return 0;
}

}  // namespace altai::cli
