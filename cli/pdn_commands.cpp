// altai-cli pdn: a PDN file scanned and every game loaded as the picker does,
// or only listed (--list).
#include <chrono>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "game/game_flow.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_writer.h"

namespace altai::cli {

namespace {

// Progress on stderr for work that has run longer than a second, at most
// five times a second.
class Progress {
 public:
  // Both limits must pass: a second since this object was built and 200 ms since the last line
  // drawn, so callers may report each step.
  void show(const char* what, int64_t done, int64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    // Multiplying first keeps the fraction: 50 of 200 gives 5000 / 200 = 25, where 50 / 200 would
    // give 0.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
    std::fprintf(stderr, "\raltai-cli: pdn: %s %3d%%", what, percent);
    shown_ = true;
  }
  // The line is redrawn in place with \r and never ended, so a newline is added here if anything
  // was drawn.
  ~Progress() {
    if (shown_) std::fprintf(stderr, "\n");
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

}  // namespace

// Returns 2 for bad arguments or input, 1 when a game failed to load or to be written, and 0
// otherwise. With --list no game is loaded, so --write has its file checked but no game is
// written.
int pdn_command(const Args& args) {
  const char* usage = "usage: altai-cli pdn FILE [--write OUT] [--list]";
  std::string file, out;
  bool list = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--write") {
      if (i + 1 >= args.size()) return usage_error("pdn: --write needs a file name");
      // The next argument is taken as it stands, even one that starts with dashes; a repeated
      // --write keeps the last name.
      out = args[++i];
    } else if (a == "--list") {
      list = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage_error("pdn: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return usage_error(usage);
    }
  }
  if (file.empty()) return usage_error(usage);
  if (const std::string why = check_input_file(file); !why.empty())
    return usage_error("pdn: " + why);
  if (!out.empty())
    if (const std::string why = check_append_file(out); !why.empty())
      return usage_error("pdn: --write: " + why);

  HeadlessGame game;
  PdnPicker picker(game);
  int found = 0;
  {
    // Leaving this block runs the destructor, which ends the progress line before the messages
    // below.
    Progress progress;
    found = picker.Lire_fichier(
        file, [&](int64_t done, int64_t total) { progress.show("reading", done, total); });
  }
  // A file without a game is not a PDN file for this command: bad input.
  if (found == 0 && !game.screen.messages.empty())
    return usage_error("pdn: " + game.screen.messages.back().text);
  if (found == 0) return usage_error("pdn: no game in " + file);
  int loaded = 0, failed = 0, other = 0;
  bool write_failed = false;
  {
    Progress progress;
    for (int k = 0; k < found; ++k) {
      const PdnGameEntry& entry = picker.games()[static_cast<size_t>(k)];
      const std::string variant = PdnVariantText(entry, false);
      if (!variant.empty()) ++other;
      if (list) {
        std::printf("%d %s - %s %s%s%s\n", k + 1, entry.white.c_str(), entry.black.c_str(),
                    entry.result.c_str(), variant.empty() ? "" : " another game: ", variant.c_str());
        continue;
      }
      progress.show("loading", k, found);
      const bool ok = picker.charger_partie(k);
      // Read after charger_partie, as it describes the latest load; its move counts are printed
      // for failed games too.
      const PdnLoadReport& report = picker.last_load();
      std::printf("%d %s - %s %s %d/%d %s%s\n", k + 1, entry.white.c_str(), entry.black.c_str(),
                  entry.result.c_str(), report.moves_played, report.moves_read,
                  ok ? "ok" : "failed: ", ok ? "" : PdnRefusalText(report, false).c_str());
      if (!ok) {
        ++failed;
        continue;
      }
      ++loaded;
      // After one failed write no other is tried, but the remaining games are still loaded and
      // counted.
      if (!out.empty() && !write_failed) {
        // Filled by position, so the order must follow PdnHeader's declaration; the third field
        // stays empty.
        const PdnHeader header{entry.event, entry.date, "",         entry.white,
                               entry.black, entry.result, entry.round};
        // This writes what the picker has just loaded into game, so it must come before the next
        // charger_partie.
        if (!WritePdnGame(game, out, header)) {
          std::fprintf(stderr, "altai-cli: pdn: %s\n", game.screen.messages.back().text.c_str());
          write_failed = true;
        }
      }
    }
  }
  if (picker.truncated())
    std::fprintf(stderr, "altai-cli: pdn: only the first %d games were read\n", found);
  if (list) {
    std::printf("games %d other variants %d\n", found, other);
    return 0;
  }
  std::printf("games %d loaded %d failed %d\n", found, loaded, failed);
  return failed == 0 && !write_failed ? 0 : 1;
}

}  // namespace altai::cli
