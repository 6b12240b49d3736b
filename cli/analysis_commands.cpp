// Analysis subcommands of altai-cli: a test suite run headless.
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/test_suite.h"
#include "cli/commands.h"
#include "rules/game_flow.h"

namespace altai::cli {

namespace {

bool parse_number(const std::string& text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

int suite_command(const Args& args) {
  const char* usage = "usage: altai-cli suite FILE [--minutes M] [--moves N]";
  std::string file;
  int minutes = kDefaultMinutes, moves = kDefaultMoves;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--minutes") {
      if (!has_value || !parse_number(args[++i], 1, 10000, minutes))
        return usage_error("suite: --minutes needs a whole number from 1 to 10000");
    } else if (a == "--moves") {
      if (!has_value || !parse_number(args[++i], 2, 10000, moves))
        return usage_error("suite: --moves needs a whole number from 2 to 10000");
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage_error("suite: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return usage_error(usage);
    }
  }
  if (file.empty()) return usage_error(usage);

  auto game = std::make_unique<HeadlessGame>();
  game->nb_minutes = minutes;
  game->nb_coups = moves;
  SuiteView view;
  view.message = [](const std::string& text) {
    std::printf("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  };
  view.progress = [](const std::string& text) {
    std::printf("%s", text.c_str());
    std::fflush(stdout);
  };
  const SuiteOutcome outcome = run_test_suite(*game, file, view);
  if (!outcome.ran) return 1;
  std::printf("%d trouvés sur %d tests, soit %6.2f %%\n", outcome.found, outcome.tests,
              outcome.tests > 0 ? 100.0 * outcome.found / outcome.tests : 0.0);
  return 0;
}

}  // namespace altai::cli
