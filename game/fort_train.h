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

#include "engine/fort_eval.h"
#include "rules/board.h"

namespace altai::fort {

struct Sample {
  Board board{};
  uint8_t side = 0;    // side to move
  uint8_t result = 1;  // White's result: 0 lost, 1 draw, 2 won
};

struct SelfPlayOptions {
  int games = 1000;
  int depth = 4;          // fixed search depth of each move
  int random_plies = 6;   // the opening: 2..random_plies random legal plies
  int max_plies = 200;    // a longer game is scored a draw
  uint64_t seed = 1;
  int threads = 1;
  // Weights the players evaluate with (empty: the default evaluation).
  const Weights* weights = nullptr;
};

struct SelfPlayStats {
  int white_wins = 0, draws = 0, black_wins = 0;
  int64_t plies = 0;
};

// Plays the games and returns the quiet positions (no capture to make),
// after the random opening, in game order. progress(games done) is called
// from the worker threads under a lock.
std::vector<Sample> self_play(const SelfPlayOptions& options, SelfPlayStats& stats,
                              const std::function<void(int)>& progress = {});

struct FitOptions {
  int epochs = 300;
  double rate = 2.0;     // Adam step, score units
  double l2 = 1e-4;      // on the pattern weights
  double scale = 400.0;  // P(White wins) = 1 / (1 + exp(-score / scale))
  double holdout = 0.1;  // last fraction of the samples kept for validation
};

struct FitReport {
  double train_loss = 0, holdout_loss = 0;
  double start_holdout_loss = 0;  // with the starting weights (material only)
  int train_samples = 0, holdout_samples = 0;
};

// Fits the weights (kWeightCount entries, 1/kWeightScale units) to the samples.
std::vector<int32_t> fit(const std::vector<Sample>& samples, const FitOptions& options,
                         FitReport& report, const std::function<void(int, double)>& progress = {});

// Samples as bytes (52 bytes each: board, side, result) and back; false on a
// length that is not a whole number of samples or a bad byte.
std::string encode_samples(const std::vector<Sample>& samples);
bool decode_samples(const std::string& bytes, std::vector<Sample>& out);

}  // namespace altai::fort
