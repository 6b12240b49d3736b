// Engine subcommands of altai-cli.
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "game/altai.h"
#include "game/bench.h"
#include "rules/fen.h"

namespace altai::cli {

// evaluate is called here directly and not through machine_move, so the tables, piece counts and
// phase are prepared by hand once the board is in place. The number printed is what evaluate
// returns for the side to move in the FEN.
int eval_command(const Args& args) {
  if (args.size() != 1) return usage_error("usage: altai-cli eval FEN");
  Position pos;
  std::string error;
  if (!read_fen(args[0], pos, error)) return usage_error(error);
  auto game = std::make_unique<HeadlessAltai>();
  apply_profile(*game);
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

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints one line per finished iteration of the search.
class SearchPrinter : public HeadlessAltai {
 public:
  void show_search_info(const SearchReport& r, const std::string& text) override {
    // Marked and closing reports are dropped, so a script can read these lines in one format; the
    // final result comes from the bestmove line of search_command.
    if (r.marker != ' ' || r.closing) return;
    std::printf("depth %d score %d time %.3f nodes %llu hits %llu pv %s\n", r.depth, r.score,
                seconds_since(start), static_cast<unsigned long long>(r.nodes),
                static_cast<unsigned long long>(r.table_hits), text.c_str());
    // Output to a pipe waits in a buffer until it is full, so without the flush a reading program
    // would get the depths late, perhaps all at the end.
    std::fflush(stdout);
  }
  // Set at construction and again just before machine_move, so the printed times leave out loading
  // the profile and clearing the table.
  Clock::time_point start = Clock::now();
};

}  // namespace

int search_command(const Args& args) {
  const char* usage = "usage: altai-cli search [FEN] [--depth N | --time SECONDS] [--book FILE]";
  std::string fen, book;
  int depth = 0, seconds = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--depth") {
      // has_value is tested before ++i, so an option in last place is refused and args is not read
      // past its end.
      if (!has_value || !parse_int(args[++i], 1, kPlies - 2, depth))
        return usage_error("search: --depth needs a whole number from 1 to " +
                           std::to_string(kPlies - 2));
    } else if (a == "--time") {
      if (!has_value || !parse_int(args[++i], 1, 1000000, seconds))
        return usage_error("search: --time needs a whole number of seconds from 1 to 1000000");
    } else if (a == "--book") {
      if (!has_value) return usage_error("search: --book needs a file name");
      book = args[++i];
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage_error("search: unknown option " + a);
    } else if (fen.empty()) {
      fen = a;
    } else {
      return usage_error(usage);
    }
  }
  // For both numbers 0 means not given, as the accepted ranges start at 1.
  if (depth > 0 && seconds > 0) return usage_error("search: give --depth or --time, not both");

  Position pos = initial_position();
  std::string error;
  if (!fen.empty() && !read_fen(fen, pos, error)) return usage_error("search: " + error);
  auto game = std::make_unique<SearchPrinter>();
  apply_profile(*game);
  game->set_board(pos.board);
  // With --depth 8 the limit is 8 and the allocation 1000000 seconds; with --time 5 they are 0 and
  // 5; with neither, both are 0.
  game->max_depth_limit = depth;
  // A depth alone searches without a time limit.
  game->fixed_allocation = seconds > 0 ? seconds : depth > 0 ? 1000000 : 0;
  game->bib_ouvertures = 0;
  if (!book.empty()) {
    // This gives the reason in words, where is_open below can tell just success from failure.
    if (const std::string why = check_input_file(book); !why.empty())
      return usage_error("search: --book: " + why);
    game->book.open(book);
    if (!game->book.is_open()) return usage_error("search: cannot open the book " + book);
    game->bib_ouvertures = 1;
  }
  // The first clear maps the tables' pages; done here, the page faults stay
  // out of the timed search, as in a game's later moves.
  game->tt_clear();
  game->start = Clock::now();
  game->machine_move(pos.side);
  const double spent = seconds_since(game->start);
  const SearchReport& r = game->report;
  const unsigned long long nodes = r.nodes;
  // A measured time of zero would divide by zero, so the speed is then given as 0.
  const unsigned long long nps =
      spent > 0 ? static_cast<unsigned long long>(static_cast<double>(nodes) / spent) : 0;
  // The count is tested first because an empty line has no moves[0] to print.
  const std::string best =
      game->search_line.count > 0 && r.score != -kLost + 1 ? move_text(game->search_line.moves[0])
                                                           : "none";
  std::printf("bestmove %s score %d nodes %llu nps %llu\n", best.c_str(), r.score, nodes, nps);
  return 0;
}

int bench_command(const Args& args) {
  int depth = kBenchDepth;
  // Two forms pass: no arguments, which keeps kBenchDepth, and --depth with its value. A bare
  // "bench 12" gets the usage text.
  if (args.size() == 2 && args[0] == "--depth") {
    if (!parse_int(args[1], 1, kPlies - 2, depth))
      return usage_error("bench: --depth needs a whole number from 1 to " +
                         std::to_string(kPlies - 2));
  } else if (!args.empty()) {
    return usage_error("usage: altai-cli bench [--depth N]");
  }
  // There is no apply_profile here, and main does not take the profile options for bench, so
  // "bench --threads 4" has already ended in the usage text above.
  auto game = std::make_unique<HeadlessAltai>();
  const BenchResult r = run_bench(*game, depth);
  const unsigned long long nps =
      r.seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(r.nodes) / r.seconds) : 0;
  std::printf("positions %d depth %d nodes %llu time %.3f nps %llu\n", kBenchPositionCount, depth,
              static_cast<unsigned long long>(r.nodes), r.seconds, nps);
  return 0;
}

}  // namespace altai::cli
