// altai-cli pdn: a PDN file scanned and every game loaded as the picker does.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_writer.h"
#include "rules/game_flow.h"

namespace altai::cli {

namespace {

std::string failure_reason(const PdnLoadReport& report) {
  switch (report.failure) {
    case PdnLoadFailure::IllegalMove: {
      std::string reason = "move " + std::to_string(report.moves_played + 1) + " " +
                           report.failed_move + " is not legal";
      if (report.moves_before_header >= 0 && report.moves_played >= report.moves_before_header)
        reason += " (read past the game's end: no Result token closes its move text)";
      return reason;
    }
    case PdnLoadFailure::TooLong:
      if (report.moves_before_header >= 0 && report.moves_before_header <= kMaxPdnMoves)
        return "no Result token closes the move text before the next game's 300th move";
      return "more than " + std::to_string(kMaxPdnMoves) + " moves";
    case PdnLoadFailure::OpenFailed: return "the file cannot be opened again";
    case PdnLoadFailure::NoSuchGame: return "no such game";
    case PdnLoadFailure::None: break;
  }
  return "unknown";
}

}  // namespace

int pdn_command(const Args& args) {
  std::string file, out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--write") {
      if (i + 1 >= args.size()) return usage_error("pdn: --write needs a file name");
      out = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage_error("pdn: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return usage_error("usage: altai-cli pdn FILE [--write OUT]");
    }
  }
  if (file.empty()) return usage_error("usage: altai-cli pdn FILE [--write OUT]");

  HeadlessGame game;
  PdnPicker picker(game);
  const int found = picker.Lire_fichier(file);
  if (found == 0 && !game.screen.messages.empty()) {
    std::fprintf(stderr, "altai-cli: pdn: %s\n", game.screen.messages.back().text.c_str());
    return 1;
  }
  int loaded = 0, failed = 0;
  bool write_failed = false;
  for (int k = 0; k < found; ++k) {
    const bool ok = picker.charger_partie(k);
    const PdnGameEntry& entry = picker.games()[static_cast<size_t>(k)];
    const PdnLoadReport& report = picker.last_load();
    std::printf("%d %s - %s %s %d/%d %s%s\n", k + 1, entry.white.c_str(), entry.black.c_str(),
                entry.result.c_str(), report.moves_played, report.moves_read,
                ok ? "ok" : "failed: ", ok ? "" : failure_reason(report).c_str());
    if (!ok) {
      ++failed;
      continue;
    }
    ++loaded;
    if (!out.empty() && !write_failed) {
      const PdnHeader header{entry.event, entry.date, "",         entry.white,
                             entry.black, entry.result, entry.round};
      if (!WritePdnGame(game, out, header)) {
        std::fprintf(stderr, "altai-cli: pdn: %s\n", game.screen.messages.back().text.c_str());
        write_failed = true;
      }
    }
  }
  if (picker.truncated())
    std::fprintf(stderr, "altai-cli: pdn: only the first %d games were read\n", found);
  if (found == 0)
    std::fprintf(stderr,
                 "altai-cli: pdn: no complete game in %s (a game needs White, Black and Result "
                 "tags, and an empty line after its moves)\n",
                 file.c_str());
  std::printf("games %d loaded %d failed %d\n", found, loaded, failed);
  return found > 0 && failed == 0 && !write_failed ? 0 : 1;
}

}  // namespace altai::cli
