// Training of the learned evaluation: positions from games the engine plays
// against itself at a shallow fixed depth from varied openings, then a
// logistic regression of each game's result on the positions' features.
// The same seed and options give the same games and the same weights,
// whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/fort.h"
#include "engine/fort_eval.h"
#include "rules/board.h"

namespace altai::fort {

// A search score that was not computed (a forced move).
inline constexpr int16_t kNoSampleScore = INT16_MIN;

struct Sample {
  Board board{};
  uint8_t side = 0;    // side to move
  uint8_t result = 1;  // White's result: 0 lost, 1 draw, 2 won
  int16_t score = kNoSampleScore;  // the move's search score, White's view
};

struct SelfPlayOptions {
  int games = 1000;
  int depth = 4;          // search depth of each move: depth - 1 or depth, at random
  int random_plies = 8;   // the opening: 4..random_plies random legal plies
  int max_plies = 200;    // a longer game is scored a draw
  uint64_t seed = 1;
  int threads = 1;
  // The engine both sides play: the standard one, or fort's search with its
  // draw rules (the game's positions before the root known to the search)
  // and the learned evaluation with weights (the standard evaluation when
  // null).
  EngineProfile profile = EngineProfile::kStandard;
  const Weights* weights = nullptr;
};

struct SelfPlayStats {
  int white_wins = 0, draws = 0, black_wins = 0;
  int64_t plies = 0;
};

// Plays the games, without the opening book and the endgame databases, and
// returns the quiet positions (no capture to make), after the random
// opening, in game order. A search score past the decided
// bound ends the game with that result. progress(games done) is called
// from the worker threads under a lock.
std::vector<Sample> self_play(const SelfPlayOptions& options, SelfPlayStats& stats,
                              const std::function<void(int)>& progress = {});

struct FitOptions {
  int epochs = 400;
  double rate = 8.0;     // Adam step, score units
  double l2 = 1e-10;     // on the pattern weights
  double scale = 400.0;  // P(White wins) = 1 / (1 + exp(-score / scale))
  double holdout = 0.1;  // last fraction of the samples kept for validation
  // The target of a position: result_weight x its game's result + the rest
  // x the win chance its search score gives (the result alone without one).
  double result_weight = 0.5;
  int threads = 1;  // the same weights whatever the number
};

struct FitReport {
  // Log losses against the games' results.
  double train_loss = 0, holdout_loss = 0;
  double start_holdout_loss = 0;   // with the starting weights (material only)
  double search_holdout_loss = 0;  // of the search scores, at search_scale
  double search_scale = 0;         // fitted on the training positions
  int train_samples = 0, holdout_samples = 0;
};

// Fits the weights (kWeightCount entries, 1/kWeightScale units) to the
// samples; the last FitOptions::holdout of them are kept out of the fit.
std::vector<int32_t> fit(const std::vector<Sample>& samples, const FitOptions& options,
                         FitReport& report, const std::function<void(int, double)>& progress = {});

// The log loss against the results of samples[begin, end) of the standard
// evaluation (without the databases), at the scale that fits it best (set in scale), and of weights
// at a given scale.
double specified_loss(const std::vector<Sample>& samples, size_t begin, size_t end,
                      double& scale);
double weights_loss(const Weights& weights, const std::vector<Sample>& samples, size_t begin,
                    size_t end, double scale);

// Samples as bytes ("AFS2", then 54 bytes each: board, side, result, score
// little-endian) and back; false on another header, a length that is not a
// whole number of samples or a bad byte.
std::string encode_samples(const std::vector<Sample>& samples);
bool decode_samples(const std::string& bytes, std::vector<Sample>& out);

}  // namespace altai::fort
