// altai-cli egdb: generating the endgame databases and looking positions up.
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "engine/endgame_generator.h"
#include "game/altai.h"
#include "rules/fen.h"

namespace altai::cli {

namespace {

constexpr const char* kUsage = "usage: altai-cli egdb generate [DIR] | altai-cli egdb probe FEN";

int generate(const Args& args) {
  if (args.size() > 2) return usage_error(kUsage);
  const std::string folder = args.size() == 2 ? args[1] : ".";
  if (const std::string why = check_output_folder(folder); !why.empty())
    return usage_error("egdb generate: " + why);

  const auto start = std::chrono::steady_clock::now();
  auto generator = std::make_unique<EndgameGenerator>();
  for (int t = 0; t < kEndgameTableCount; ++t) {
    generator->generate_table(t);
    const EndgameTableStats& s = generator->stats(t);
    std::printf("%-9s wins %6zu losses %6zu draws %6zu impossible %6zu longest %3d time %.3f s\n",
                kEndgameFiles[t].name, s.wins, s.losses, s.draws, s.impossible, s.longest,
                s.seconds);
    std::fflush(stdout);
  }
  const double solved =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string error;
  if (!generator->write_files(folder, error)) {
    std::fprintf(stderr, "altai-cli: egdb generate: %s\n", error.c_str());
    return 1;
  }
  std::printf("generated in %.3f s, written to %s\n", solved, folder.c_str());
  return 0;
}

int probe(const Args& args) {
  if (args.size() != 2) return usage_error(kUsage);
  Position pos;
  std::string error;
  if (!read_fen(args[1], pos, error)) return usage_error("egdb probe: " + error);
  auto game = std::make_unique<HeadlessAltai>();
  const int files = game->load_endgame_tables();
  if (files < kEndgameTableCount)
    std::fprintf(stderr, "altai-cli: egdb probe: %d of %d database files found whole\n", files,
                 kEndgameTableCount);
  game->set_board(pos.board);
  EndgameSlot slot;
  if (!endgame_slot(*game, pos.side, slot)) {
    std::printf("no table for this material\n");
    return 1;
  }
  std::printf("table %s%s\nindex %zu\n", kEndgameFiles[slot.table].name,
              slot.mirrored ? " (board turned)" : "", slot.index);
  const int v = game->endgame_tables.entry(slot.table, slot.index);
  int score = 0;
  if (game->endgame_probe(pos.side, 1, score))
    std::printf("value %d\nscore %d\n", v, score);
  else
    std::printf("value %d\nscore none\n", v);
  return 0;
}

}  // namespace

int egdb_command(const Args& args) {
  if (!args.empty() && args[0] == "generate") return generate(args);
  if (!args.empty() && args[0] == "probe") return probe(args);
  return usage_error(kUsage);
}

}  // namespace altai::cli
