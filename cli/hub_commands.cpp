// altai-cli hub: our engine on standard input and output.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "hub/engine_search.h"
#include "hub/hub_engine.h"
#include "hub/match.h"

namespace altai::cli {

// NAME=VALUE words into engine options; false with a message for a bad one.
bool read_engine_options(const std::vector<std::string>& words, hub::EngineOptions& options,
                         std::string& error) {
  // The words are applied in order and the first bad one ends the loop, with the earlier ones
  // already set in options.
  for (const std::string& w : words) {
    const size_t eq = w.find('=');
    // The first '=' divides the word, so a value may hold more of them: "weights=a=b" sets weights
    // to "a=b". A word such as "=5" has no name and is refused.
    if (eq == std::string::npos || eq == 0) {
      error = "engine options are NAME=VALUE, not " + w;
      return false;
    }
    const std::string name = w.substr(0, eq);
    switch (hub::set_option(options, name, w.substr(eq + 1), error)) {
      case hub::OptionResult::Set: break;
      case hub::OptionResult::Unknown: error = "unknown engine option " + name; return false;
      // error is returned as set_option left it; the unknown name above gets its text here.
      case hub::OptionResult::BadValue: return false;
    }
  }
  return true;
}

int hub_command(const Args& args) {
  hub::EngineOptions options;
  std::string error;
  if (!read_engine_options(args, options, error)) return usage_error("hub: " + error);
  // The options that main took out of the arguments are laid over the NAME=VALUE words, so
  // --profile standard wins over profile=fort. main has already checked the word, so anything but
  // "fort" means standard.
  if (!profile_option.empty()) options.fort = profile_option == "fort";
  if (threads_option > 0) options.threads = threads_option;
  if (hash_option > 0) options.hash = hash_option;
  // main's threads_refusal sees just the --threads option. A count given as a word, as in "hub
  // threads=4", is caught here, after both sources are joined.
  if (options.threads > 1 && !options.fort)
    return usage_error("hub: threads=" + std::to_string(options.threads) +
                       " needs profile=fort: the standard profile searches with one thread");
  // Going through set_option gives --weights the same check as the word weights=FILE.
  if (!weights_option.empty() &&
      hub::set_option(options, "weights", weights_option, error) != hub::OptionResult::Set)
    return usage_error("hub: " + error);
  // An untouched hash holds the default, so just a different size can be told apart and refused
  // for the standard profile.
  if (options.hash != kDefaultHashMib && !options.fort)
    return usage_error("hub: hash=" + std::to_string(options.hash) +
                       " needs profile=fort: the standard profile's table has a fixed size");
  // The protocol runs on stdout, so nothing else may be printed there before or during the run.
  return hub::run_engine(STDIN_FILENO, stdout, options);
}

}  // namespace altai::cli

namespace altai::cli {

int match_command(const Args& args) {
  const char* usage =
      "usage: altai-cli match PLAYER PLAYER [--games N] [--openings FILE] "
      "[--time MINUTES --moves K | --move-time SECONDS] [--concurrency J] [--pdn FILE] "
      "[--draw-after N] [--win-after K [--win-score MEN]]";
  hub::MatchOptions o;
  o.control.move_time = 1;
  std::vector<std::string> players;
  std::string openings;
  double minutes = 0;
  int moves = 0;
  // move_time starts at 1, so its value cannot show whether --move-time was given.
  bool move_time_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    // Both helpers read args[i + 1] after the has_value test and step i over the value when it is
    // good. On a bad value they print the message and return false.
    const auto real = [&](double& out, const char* what) {
      if (!has_value || !hub::read_seconds(args[i + 1], out) || out <= 0) {
        usage_error(std::string("match: ") + a + " needs " + what);
        return false;
      }
      ++i;
      return true;
    };
    const auto whole = [&](int& out, int lo, int hi) {
      if (!has_value || !parse_int(args[i + 1], lo, hi, out)) {
        usage_error("match: " + a + " needs a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi));
        return false;
      }
      ++i;
      return true;
    };
    bool ok = true;
    if (a == "--games") ok = whole(o.games, 1, 100000);
    else if (a == "--openings" && has_value) openings = args[++i];
    else if (a == "--time") ok = real(minutes, "a number of minutes");
    else if (a == "--moves") ok = whole(moves, 1, 999);
    else if (a == "--move-time") ok = (move_time_given = true, real(o.control.move_time, "a number of seconds"));
    else if (a == "--concurrency") ok = whole(o.concurrency, 1, 64);
    else if (a == "--pdn" && has_value) o.pdn_path = args[++i];
    else if (a == "--draw-after") ok = whole(o.draw_after, 1, 10000);
    else if (a == "--win-after") ok = whole(o.win_after, 1, 10000);
    else if (a == "--win-score") ok = real(o.win_score, "a number of men");
    else if (a.rfind("--", 0) == 0) return usage_error("match: unknown option " + a + " (" + usage + ")");
    else players.push_back(a);
    // The helper has already printed what was wrong, so just the exit status is left to give.
    if (!ok) return 2;
  }
  if (players.size() != 2) return usage_error(usage);
  // Zero means absent for both, since neither option accepts 0; one without the other is refused.
  if ((minutes > 0) != (moves > 0)) return usage_error("match: --time and --moves go together");
  if (minutes > 0 && move_time_given) return usage_error("match: give --time and --moves or --move-time");
  if (minutes > 0) {
    // A fresh level drops the default of one second a move. Minutes become seconds: --time 5 gives
    // 300.
    o.control = hub::HubLevel{};
    o.control.timed = true;
    o.control.time = minutes * 60;
    o.control.moves = moves;
  }
  o.first = players[0];
  o.second = players[1];
  std::string error;
  std::unique_ptr<hub::Player> check;
  // Each player is made once beforehand, so a bad description is refused before the first game.
  for (const std::string& p : players)
    if (!hub::make_player(p, check, error)) return usage_error("match: " + error);
  if (!openings.empty() && !hub::read_openings(openings, o.openings, error))
    return usage_error("match: " + error);
  hub::MatchResult r;
  if (!hub::run_match(o, r, stdout, error)) {
    std::fprintf(stderr, "altai-cli: match: %s\n", error.c_str());
    return 1;
  }
  // A draw counts half: 3 wins, 4 draws and 1 loss print as 5.0/8. The line is left open for the
  // Elo part, which ends it.
  std::printf("%s vs %s: W %d D %d L %d, score %.1f/%d (%.1f%%)", o.first.c_str(), o.second.c_str(),
              r.wins, r.draws, r.losses, r.wins + 0.5 * r.draws, r.wins + r.draws + r.losses,
              100 * r.score());
  double elo = 0, margin = 0;
  // elo returns false when the result gives no finite difference, and the two numbers are then not
  // printed.
  if (r.elo(elo, margin)) std::printf(", Elo %+.0f +- %.0f (95%%)\n", elo, margin);
  else std::printf(", Elo not finite\n");
  return 0;
}

}  // namespace altai::cli
