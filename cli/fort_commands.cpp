// altai-cli train: the learned evaluation's weights from self-play games.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "game/altai.h"
#include "game/fort_train.h"
#include "support/atomic_file.h"
#include "support/settings.h"

namespace altai::cli {

namespace {

// Two jobs share the option globals defined here. The profile functions combine the values main
// took from the command line with the settings and put them on a game, a value from the command
// line going before the setting. train_command reads its own options instead, gathers positions
// either from files or from self-play, fits weights to them, compares losses on the held-out part
// and writes the weights file. Progress goes to stderr and results to stdout; bad arguments return
// 2 and a failed write returns 1.
constexpr char kUsage[] =
    "usage: altai-cli train [--games N] [--depth D] [--seed S] [--threads T] [--epochs E] "
    "[--lambda L] [--l2 X] [--rate R] [--play standard|fort] [--weights FILE] [--out FILE] "
    "[--save-data FILE | --data FILE...]";

// A number within [low, high].
bool parse_real(const std::string& text, double low, double high, double& out) {
  // strtod stops at the first character it cannot use, so end must reach the end of the text:
  // "0.5x" is refused. The range test is written as a negated "inside" because a NaN fails both
  // comparisons and is refused too. out is set only on success.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(v >= low && v <= high)) return false;
  out = v;
  return true;
}

// The steady clock is used so that a change of the system time cannot disturb the durations shown.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// main fills these before it runs a command; code that reads them earlier sees the defaults.
std::string profile_option;
std::string weights_option;
int threads_option = 0;
int hash_option = 0;

namespace {

// The result of parse_profile is not looked at, so p starts as the standard profile and has a
// value even if the name in the settings is not recognised.
EngineProfile chosen_profile(const Settings& settings) {
  EngineProfile p = EngineProfile::kStandard;
  parse_profile(profile_option.empty() ? settings.moteur : profile_option, p);
  return p;
}

}  // namespace

std::string threads_refusal() {
  // A count of 0 or 1 is accepted before the settings are read. The count tested is the option's,
  // not the "threads" key's.
  if (threads_option <= 1 || chosen_profile(read_settings()) == EngineProfile::kFort) return {};
  return "--threads " + std::to_string(threads_option) +
         " needs --profile fort: the standard profile searches with one thread";
}

std::string hash_refusal() {
  // Any size given is refused with the standard profile, whatever its value.
  if (hash_option == 0 || chosen_profile(read_settings()) == EngineProfile::kFort) return {};
  return "--hash " + std::to_string(hash_option) +
         " needs --profile fort: the standard profile's table has a fixed size";
}

EngineProfile chosen_profile() { return chosen_profile(read_settings()); }

void apply_profile(ALTAI& game) {
  // Read once, so that size, profile and threads come from the same state of the settings.
  const Settings settings = read_settings();
  // The size first, so that the fort profile allocates its table once.
  std::string note;
  game.set_hash(hash_option > 0 ? hash_option : settings.hash, note);
  if (!note.empty()) std::fprintf(stderr, "altai-cli: %s\n", note.c_str());
  const std::string message = game.set_profile(chosen_profile(settings), weights_option);
  if (!message.empty()) std::fprintf(stderr, "altai-cli: %s\n", message.c_str());
  game.set_threads(threads_option > 0 ? threads_option : settings.threads);
}

int train_command(const Args& args) {
  fort::SelfPlayOptions play;
  fort::FitOptions fit;
  std::string out = fort::kWeightsFile, save_data, weights_file;
  std::vector<std::string> data;  // files of positions, read in this order
  int seed = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that ends the line has no value, matches none of the branches and gets the usage
    // text. In the branches, ++i steps over the value so that it is not read as an option.
    const bool has_value = i + 1 < args.size();
    if (a == "--games" && has_value) {
      if (!parse_int(args[++i], 1, 1000000, play.games))
        return usage_error("train: --games must be a whole number from 1 to 1000000");
    } else if (a == "--depth" && has_value) {
      if (!parse_int(args[++i], 2, 12, play.depth))
        return usage_error("train: --depth must be a whole number from 2 to 12");
    } else if (a == "--seed" && has_value) {
      if (!parse_int(args[++i], 0, 999999999, seed))
        return usage_error("train: --seed must be a whole number from 0 to 999999999");
    } else if (a == "--threads" && has_value) {
      if (!parse_int(args[++i], 1, 64, play.threads))
        return usage_error("train: --threads must be a whole number from 1 to 64");
    } else if (a == "--epochs" && has_value) {
      if (!parse_int(args[++i], 1, 100000, fit.epochs))
        return usage_error("train: --epochs must be a whole number from 1 to 100000");
    } else if (a == "--lambda" && has_value) {
      if (!parse_real(args[++i], 0, 1, fit.result_weight))
        return usage_error("train: --lambda must be a number from 0 to 1");
    } else if (a == "--l2" && has_value) {
      if (!parse_real(args[++i], 0, 1, fit.l2))
        return usage_error("train: --l2 must be a number from 0 to 1");
    } else if (a == "--rate" && has_value) {
      if (!parse_real(args[++i], 0.01, 1000, fit.rate))
        return usage_error("train: --rate must be a number from 0.01 to 1000");
    } else if (a == "--play" && has_value) {
      if (!parse_profile(args[++i], play.profile))
        return usage_error("train: --play is standard or fort");
    } else if (a == "--weights" && has_value) {
      weights_file = args[++i];
    } else if (a == "--out" && has_value) {
      out = args[++i];
    } else if (a == "--save-data" && has_value) {
      save_data = args[++i];
    } else if (a == "--data" && has_value) {
      // --data adds a file each time it is given; for the other options the last value stands.
      data.push_back(args[++i]);
    } else {
      return usage_error(kUsage);
    }
  }
  // These checks wait until the whole line is read, so the order of the options does not matter.
  // Positions read from files are not saved again, and --weights has a meaning only when fort
  // plays games in this run.
  if (!save_data.empty() && !data.empty()) return usage_error(kUsage);
  const bool plays_fort = play.profile == EngineProfile::kFort;
  if (!weights_file.empty() && (!plays_fort || !data.empty()))
    return usage_error("train: --weights is the evaluation of --play fort's games");
  // Fort's players evaluate with the shipped weights unless told otherwise;
  // a file that cannot be read stops the command rather than play without it.
  fort::Weights players;
  // Nothing is loaded when no games are played or when kNoWeights is named. play.weights points at
  // players, which must therefore live until self_play has returned.
  if (plays_fort && data.empty() && weights_file != fort::kNoWeights) {
    std::string error;
    const std::string file = weights_file.empty() ? fort::kWeightsFile : weights_file;
    if (!fort::load_weights(file, players, error)) return usage_error("train: " + error);
    play.weights = &players;
  }
  play.seed = static_cast<uint64_t>(seed);
  // --threads also sets the threads of the fit, so it counts with --data as well.
  fit.threads = play.threads;

  const auto start = std::chrono::steady_clock::now();
  std::vector<fort::Sample> samples;
  if (!data.empty()) {
    // Every file read before anything is printed: a bad one leaves stdout empty.
    std::vector<size_t> counts;
    for (const std::string& file : data) {
      std::string bytes;
      std::vector<fort::Sample> read;
      if (read_whole_file(file, bytes) != ReadResult::Ok || !fort::decode_samples(bytes, read))
        return usage_error("train: " + file + " is not a file of training positions");
      counts.push_back(read.size());
      // Positions keep the order of the files. That order matters later, when the positions from
      // index train_samples to the end are measured as the held-out part.
      samples.insert(samples.end(), read.begin(), read.end());
    }
    for (size_t k = 0; k < data.size(); ++k)
      std::printf("positions %zu read from %s\n", counts[k], data[k].c_str());
    if (data.size() > 1) std::printf("positions %zu in all\n", samples.size());
  } else {
    fort::SelfPlayStats stats;
    // About twenty progress lines: 500 games give a step of 25. Under 20 games the division gives
    // 0, and max raises it to 1 so that done % step never divides by zero. The test for the last
    // game adds the final line when the step does not fall on it, as with 70 games and a step of
    // 3.
    const int step = std::max(1, play.games / 20);
    samples = fort::self_play(play, stats, [&](int done) {
      if (done % step == 0 || done == play.games) {
        std::fprintf(stderr, "games %d/%d %.0f s\n", done, play.games, seconds_since(start));
      }
    });
    std::printf("games %d depth %d seed %d threads %d play %s%s: White %d draws %d Black %d, "
                "plies %lld\n",
                play.games, play.depth, seed, play.threads, profile_name(play.profile),
                play.weights != nullptr ? " (learned evaluation)" : "", stats.white_wins,
                stats.draws,
                stats.black_wins, static_cast<long long>(stats.plies));
    std::printf("positions %zu (%zu bytes) in %.1f s\n", samples.size(), samples.size() * 54,
                seconds_since(start));
    // Saved before the fit, so the games played are kept even if there turn out to be too few
    // positions or a later step fails.
    if (!save_data.empty() && !write_file_atomically(save_data, fort::encode_samples(samples))) {
      std::fprintf(stderr, "altai-cli: train: cannot write %s\n", save_data.c_str());
      return 1;
    }
  }
  // Applies to positions from files and from self-play alike, before the fit starts.
  if (samples.size() < 100) return usage_error("train: too few positions to fit (under 100)");

  const auto fit_start = std::chrono::steady_clock::now();
  fort::FitReport report;
  const std::vector<int32_t> w = fort::fit(samples, fit, report, [&](int epoch, double loss) {
    std::fprintf(stderr, "epoch %d loss %.5f %.0f s\n", epoch, loss, seconds_since(fit_start));
  });
  std::printf("fit: %d positions, %d held out; loss %.5f, held-out loss %.5f (material only %.5f) "
              "in %.1f s\n",
              report.train_samples, report.holdout_samples, report.train_loss, report.holdout_loss,
              report.start_holdout_loss, seconds_since(fit_start));
  double scale = 0;
  // Called in a statement of its own so that scale is set before printf takes its value. The range
  // starts at train_samples, which keeps the training positions out of the comparison.
  const double specified = fort::specified_loss(
      samples, static_cast<size_t>(report.train_samples), samples.size(), scale);
  // The material weights are divided down by kWeightScale and printed as whole numbers, so a
  // fraction is cut off here while the file gets the values from w.
  std::printf("held out: standard evaluation %.5f (scale %.0f), search scores %.5f (scale %.0f); "
              "man %d/%d, king %d/%d\n",
              specified, scale, report.search_holdout_loss, report.search_scale,
              w[fort::kMaterial] / fort::kWeightScale, w[fort::kMaterial + 1] / fort::kWeightScale,
              w[fort::kMaterial + 2] / fort::kWeightScale, w[fort::kMaterial + 3] / fort::kWeightScale);
  // Without --out this replaces kWeightsFile, the file that a later --play fort loads when no
  // --weights is given.
  if (!write_file_atomically(out, fort::encode_weights(w))) {
    std::fprintf(stderr, "altai-cli: train: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("weights %d written to %s; total %.1f s\n", fort::kWeightCount, out.c_str(),
              seconds_since(start));
  return 0;
}

}  // namespace altai::cli
