// Analysis subcommands of altai-cli: a test suite run headless, a PDN game
// analysed into its report.
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/game_analysis.h"
#include "analysis/test_suite.h"
#include "cli/analysis_pictures.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "game/game_flow.h"
#include "pdn/pdn_reader.h"

namespace altai::cli {

namespace {

// Prints the walk's messages and its progress; pictures through the painter
// when the program was built with it.
class CliAnalysisView : public AnalysisView {
 public:
  bool save_board_picture(const std::string& path, const Board& position) override {
    return save_analysis_picture(path, position);
  }
  // position_ is not reset here, so one view serves one walk; analyse_command makes a fresh one
  // for its single analysis.
  void progress_start(int maximum) override { maximum_ = maximum; }
  // Counts before printing, so with a maximum of 40 the first step shows "1/40". The flush makes
  // each step visible at once when stdout is a pipe or a file.
  void progress_step() override {
    std::printf("%d/%d\n", ++position_, maximum_);
    std::fflush(stdout);
  }
  void message(const std::string& text) override {
    std::printf("%s\n", text.c_str());
    last_message = text;
  }
  // The latest text shown, kept so that analyse_command can repeat it on stderr as the reason when
  // no report was written.
  std::string last_message;

 private:
  int maximum_ = 0;
  int position_ = 0;
};

}  // namespace

// Checks all its arguments, then loads the chosen game through PdnPicker, hands it to
// analyse_game_record and reports the outcome. Returns 2 when the arguments, the file or the
// chosen game cannot be used, 1 when the analysis ends without a written report, and 0 otherwise,
// even if the analysis was stopped early.
int analyse_command(const Args& args) {
  const char* usage =
      "usage: altai-cli analyse FILE.pdn [--game K] [--side white|black] [--time T] [--out DIR]";
  std::string file, out = ".";
  int k = 1, t = 0;
  AnalysisOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--game") {
      // has_value is tested first, so args[++i] is reached only when a next argument exists; the
      // other options keep the same order. The increment also makes the loop skip the value.
      if (!has_value || !parse_int(args[++i], 1, 1000000, k))
        return usage_error("analyse: --game needs a game number from 1");
    } else if (a == "--side") {
      // A missing value becomes an empty string, which matches neither colour and so ends in the
      // same error as a wrong one.
      const std::string v = has_value ? args[++i] : "";
      if (v == "white")
        options.side = kWhite;
      else if (v == "black")
        options.side = kBlack;
      else
        return usage_error("analyse: --side is white or black");
    } else if (a == "--time") {
      if (!has_value || !parse_int(args[++i], 0, 99999, t))
        return usage_error("analyse: --time needs whole seconds from 0 to 99999");
      // Set only when --time is given; otherwise the field keeps the default of AnalysisOptions.
      // The text is rebuilt from the parsed number.
      options.time_field = std::to_string(t);
    } else if (a == "--out") {
      if (!has_value) return usage_error("analyse: --out needs a folder");
      out = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      // Only a double dash marks an option: a name such as "-x.pdn" goes on to the next branch and
      // is taken as the file.
      return usage_error("analyse: unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return usage_error(usage);
    }
  }
  if (file.empty()) return usage_error(usage);
  // The file and the folder are both checked before the game is set up, so a bad path is told
  // before any analysis starts.
  if (const std::string why = check_input_file(file); !why.empty())
    return usage_error("analyse: " + why);
  if (const std::string why = check_output_folder(out); !why.empty())
    return usage_error("analyse: --out: " + why);

  auto game = std::make_unique<HeadlessGame>();
  apply_profile(*game);
  PdnPicker picker(*game);
  const int found = picker.Lire_fichier(file);
  // The reader leaves its explanations among the messages of the game's screen; this takes the
  // newest, or an empty string when there is none.
  auto last_message = [&] {
    return game->screen.messages.empty() ? std::string() : game->screen.messages.back().text;
  };
  if (found == 0)
    return usage_error("analyse: " +
                       (last_message().empty() ? "no game in " + file : last_message()));
  // The user counts games from 1, the picker from 0: in a file of 3 games, --game 3 loads index 2
  // and --game 4 is refused here. This test must come before k - 1 is used as an index below.
  if (k > found)
    return usage_error("analyse: the file holds " + std::to_string(found) + " game(s), not " +
                       std::to_string(k));
  if (!picker.charger_partie(k - 1))
    return usage_error("analyse: game " + std::to_string(k) + " cannot be loaded: " +
                       last_message());
  const PdnGameEntry& e = picker.games()[static_cast<size_t>(k - 1)];
  // The values are matched to the header's fields by position, so their order must follow that
  // type's declaration. The third is left empty.
  options.header = {e.event, e.date, "", e.white, e.black, e.result, e.round};
  options.folder = out;
  // The opening book setting is turned off for the analysis.
  game->bib_ouvertures = 0;
  // Only a notice: the analysis goes on and the report is still written. It comes before the walk
  // so that it is not lost among the progress lines.
  if (!analysis_pictures_available())
    std::printf("board pictures are unavailable in this build (no painter): the report names "
                "them but they are not written\n");
  game->screen.echo = stdout;
  CliAnalysisView view;
  const AnalysisOutcome outcome = analyse_game_record(*game, options, view);
  // The view's last message gives the reason; the fixed text covers a failure that came without
  // one.
  if (!outcome.written) {
    std::fprintf(stderr, "altai-cli: analyse: %s\n",
                 view.last_message.empty() ? "no report written" : view.last_message.c_str());
    return 1;
  }
  std::printf("%s: %d move(s) judged%s\n", outcome.report_path.c_str(), outcome.judged,
              outcome.stopped ? ", stopped" : "");
  return 0;
}

// Runs every position of FILE through run_test_suite under the given time control and prints the
// share found. Returns 2 for arguments or a file that cannot be used, 1 when the results cannot be
// written, and 0 once the suite has run, however many answers were wrong.
int suite_command(const Args& args) {
  const char* usage = "usage: altai-cli suite FILE [--minutes M] [--moves N]";
  std::string file;
  int minutes = kDefaultMinutes, moves = kDefaultMoves;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--minutes") {
      if (!has_value || !parse_int(args[++i], 1, 10000, minutes))
        return usage_error("suite: --minutes needs a whole number from 1 to 10000");
    } else if (a == "--moves") {
      if (!has_value || !parse_int(args[++i], 2, 10000, moves))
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
  // The results file is written beside the positions.
  if (const std::string why = check_input_file(file); !why.empty())
    return usage_error("suite: " + why);
  const auto slash = file.find_last_of('/');
  // The slash is kept so that a file in the root still gives a folder: "tests/a.txt" gives
  // "tests/", "/a.txt" gives "/", and a bare "a.txt" gives ".".
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  if (const std::string why = check_output_folder(folder); !why.empty())
    return usage_error("suite: " + why);

  auto game = std::make_unique<HeadlessGame>();
  apply_profile(*game);
  game->nb_minutes = minutes;
  game->nb_coups = moves;
  SuiteView view;
  std::string last_message;
  // Keeps the text as it came for the error below, but prints it with a newline added only when it
  // does not already end with one. The lambda refers to last_message, which must outlive the run.
  view.message = [&last_message](const std::string& text) {
    last_message = text;
    std::printf("%s%s", text.c_str(), !text.empty() && text.back() == '\n' ? "" : "\n");
  };
  // Progress comes in pieces that may not end a line, so it is printed unchanged and flushed to
  // show at once.
  view.progress = [](const std::string& text) {
    std::printf("%s", text.c_str());
    std::fflush(stdout);
  };
  const SuiteOutcome outcome = run_test_suite(*game, file, view);
  // Tests were read but the suite did not run: the results file is at fault, so the status is 1.
  // With no tests the fault lies in the input, and the next branch returns 2.
  if (!outcome.ran && outcome.tests > 0) {
    std::fprintf(stderr, "altai-cli: suite: cannot write %s\n", outcome.results_path.c_str());
    return 1;
  }
  if (!outcome.ran) {
    while (!last_message.empty() && last_message.back() == '\n') last_message.pop_back();
    return usage_error("suite: " + last_message);
  }
  // For example, 7 found out of 20 tests gives 35.00 %. The guard avoids dividing by zero when
  // there were no tests.
  std::printf("%d trouvés sur %d tests, soit %6.2f %%\n", outcome.found, outcome.tests,
              outcome.tests > 0 ? 100.0 * outcome.found / outcome.tests : 0.0);
  return 0;
}

}  // namespace altai::cli
