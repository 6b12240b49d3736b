// altai-cli egdb: generating the endgame databases and looking positions up.
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "engine/endgame_four.h"
#include "engine/endgame_generator.h"
#include "game/altai.h"
#include "rules/fen.h"

namespace altai::cli {

namespace {

// Builds endgame tables and writes them to a folder, or looks up one position given as a FEN.
// Generation solves everything asked for in memory, prints statistics per table and writes the
// files at the end. A lookup counts the pieces first: exactly four go to the separate four-piece
// databases, and other counts use the tables loaded into the game. Either way the position is
// turned into a table and an index, then shown with its stored value and the score the engine's
// probe derives from it.
constexpr const char* kUsage =
    "usage: altai-cli egdb generate [DIR] [--four [--table NAME]...] [--threads N] | "
    "altai-cli egdb probe FEN";

// Reads figures that exist only once the table has been solved. The flush shows the line at once
// even when stdout is redirected.
void print_stats(const EndgameGenerator& generator, int table) {
  const EndgameTableStats& s = generator.stats(table);
  std::printf("%-10s wins %8zu losses %8zu draws %8zu impossible %8zu longest %3d time %.3f s\n",
              generator_file_name(table).c_str(), s.wins, s.losses, s.draws, s.impossible,
              s.longest, s.seconds);
  std::fflush(stdout);
}

// egdb generate [DIR]: the nine tables. With --four, the four-piece tables
// instead (all, or those named and the ones they lead into).
int generate(const Args& args) {
  std::string folder = ".";
  bool four = false, has_folder = false;
  int threads = 1;
  // Stays empty when --four is given without --table, which asks for all the four-piece tables.
  std::vector<int> tables;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--four") {
      four = true;
    } else if (a == "--threads" && i + 1 < args.size()) {
      if (!parse_int(args[++i], 1, 64, threads))
        return usage_error("egdb generate: --threads must be a whole number from 1 to 64");
    } else if (a == "--table" && i + 1 < args.size()) {
      const int t = four_table_by_name(args[++i]);
      // args[i] is the name itself here, because the call above has already moved i on.
      if (t < 0) return usage_error("egdb generate: no four-piece table " + args[i]);
      tables.push_back(t);
      // Naming a table implies --four, so the option need not be given as well.
      four = true;
    } else if (!a.empty() && a[0] != '-' && !has_folder) {
      folder = a;
      has_folder = true;
    } else {
      return usage_error(kUsage);
    }
  }
  // Checked before solving, so that a long computation is not lost to a folder that cannot be
  // written.
  if (const std::string why = check_output_folder(folder); !why.empty())
    return usage_error("egdb generate: " + why);

  const auto start = std::chrono::steady_clock::now();
  auto generator = std::make_unique<EndgameGenerator>(threads);
  if (four) {
    generator->generate_four(tables);
    // The four-piece tables are numbered after the smaller ones. Tables that were neither named
    // nor needed by a named one remain unsolved and are skipped.
    for (int t = kEndgameTableCount; t < kGeneratorTableCount; ++t)
      if (generator->solved(t)) print_stats(*generator, t);
  } else {
    for (int t = 0; t < kEndgameTableCount; ++t) {
      generator->generate_table(t);
      print_stats(*generator, t);
    }
  }
  // Taken before the files are written, so the time printed covers the solving alone.
  const double solved =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string error;
  if (!(four ? generator->write_four_files(folder, error)
             : generator->write_files(folder, error))) {
    std::fprintf(stderr, "altai-cli: egdb generate: %s\n", error.c_str());
    return 1;
  }
  std::printf("generated in %.3f s with %d thread%s, written to %s\n", solved, threads,
              threads == 1 ? "" : "s", folder.c_str());
  return 0;
}

// A position of four pieces: its table and entry in the four-piece files.
int probe_four(const Position& pos) {
  FourPieceDatabases tables;
  tables.load();
  for (const std::string& why : tables.refused())
    std::fprintf(stderr, "altai-cli: egdb probe: %s\n", why.c_str());
  // One bit set per piece code, with bit s standing for square s: a piece on square 3 sets the
  // value 8 in its set. The shifted one is 64 bits wide because the board has more squares than an
  // int has bits.
  std::array<uint64_t, 5> sets{};
  for (int s = 0; s < kSquares; ++s)
    if (pos.board[s] != kEmpty) sets[pos.board[s]] |= uint64_t{1} << s;
  FourSlot slot;
  if (!four_piece_slot(sets, pos.side, slot)) {
    std::printf("no table for this material\n");
    return 1;
  }
  std::printf("table %s%s\nindex %zu\n", four_file_name(slot.table).c_str(),
              slot.mirrored ? " (board turned)" : "", slot.index);
  int score = 0;
  // The table and index are already printed and hold without the file, so a missing file is told
  // on stderr and the status stays 0.
  if (!tables.has(slot.table)) {
    std::fprintf(stderr, "altai-cli: egdb probe: %s not found\n",
                 four_file_name(slot.table).c_str());
    std::printf("value none\nscore none\n");
    return 0;
  }
  // The raw stored entry, shown beside the score so that the two can be compared. The probe may
  // give no score, and then the value is still printed.
  const int v = tables.entry(slot.table, slot.index);
  if (tables.probe(sets, pos.side, 1, score))
    std::printf("value %d\nscore %d\n", v, score);
  else
    std::printf("value %d\nscore none\n", v);
  return 0;
}

int probe(const Args& args) {
  // Exactly "probe" and one FEN, so a FEN with spaces must be quoted in the shell.
  if (args.size() != 2) return usage_error(kUsage);
  Position pos;
  std::string error;
  if (!read_fen(args[1], pos, error)) return usage_error("egdb probe: " + error);
  int pieces = 0;
  for (uint8_t c : pos.board) pieces += c != kEmpty ? 1 : 0;
  if (pieces == 4) return probe_four(pos);
  auto game = std::make_unique<HeadlessAltai>();
  const int files = game->load_endgame_tables();
  // Only a warning: the lookup goes on with the files that were found.
  if (files < kEndgameTableCount)
    std::fprintf(stderr, "altai-cli: egdb probe: %d of %d database files found whole\n", files,
                 kEndgameTableCount);
  // endgame_slot and endgame_probe take the position from the game, so the board must be set
  // before either is called.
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
