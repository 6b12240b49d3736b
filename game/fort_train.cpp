/*
 * Plays games of an engine against itself, labels their quiet positions with the results, and fits
 * evaluation weights to them by logistic regression. In self_play, workers draw game indices from
 * a shared counter, play_one plays each game from a random stream seeded by its index, and the
 * samples are joined in game order. fit turns samples into rows of features, runs Adam on the
 * leading part and keeps the trailing part for validation. Scores are stored in White's view, and
 * results 0, 1, 2 are halved to 0, 0.5, 1 wherever a loss is taken.
 */
#include "game/fort_train.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "game/altai.h"
#include "rules/draw_rules.h"
#include "support/settings.h"

namespace altai::fort {

namespace {

// SplitMix64: a small generator whose every game gets its own stream.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be above zero, since the remainder by zero is undefined.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// The engine's move at a fixed depth, the position being on terrain, and
// its score for side.
Move search_move(Engine& game, int side, int depth, int plies, int& score) {
  game.game_plies = plies;
  game.prepare_search(side);
  game.time_allocated = 1000000;
  game.user_stop = 0;
  game.ponder_active = 0;
  game.arm_clock();
  PvLine& line = game.search_line;
  score = 0;
  // Deepens from 2, each finished line becoming the hint for the next depth. A depth below 2 would
  // run no search and return whatever move the line held, so play_one passes at least 2.
  for (int d = 2; d <= depth; ++d) {
    const int s = game.profile_search(1, d, -kInfinity, kInfinity, side, 0, 10 * d, 0, line);
    // This return value is a marker and not a score, so the score of the previous depth stands, or
    // 0 when it comes at depth 2.
    if (s == kSingleMove) break;
    score = s;
    game.set_pv_hint(line);
  }
  return line.moves[0];
}

// The result is White's: 0 lost, 1 draw, 2 won. The default of a draw is what remains when a draw
// rule or the ply limit ends the game.
struct GameResult {
  std::vector<Sample> samples;
  int result = 1;
  int plies = 0;
};

// What fort's search knows of the game before its root: the keys of the
// positions since the last move that cannot be taken back, newest first,
// and the draw rules' counts.
void set_fort_root(Engine& game, const std::vector<uint64_t>& reversible_keys,
                   const DrawCounter& draws, const Board& b) {
  FortState& f = game.fort;
  const size_t n = std::min<size_t>(reversible_keys.size(), FortState::kGameKeys);
  // Reverses the order: keys A, B, C with C the newest become C, B, A. Past kGameKeys entries it
  // is the oldest that are dropped.
  for (size_t k = 0; k < n; ++k) f.game_keys[k] = reversible_keys[reversible_keys.size() - 1 - k];
  f.game_key_count = static_cast<int>(n);
  f.root_king_plies = draws.king_plies();
  f.root_ending_moves = draws.ending_moves();
  f.root_ending_plies = draws.ending_plies();
  f.root_pieces = 0;
  for (uint8_t code : b) f.root_pieces += code != kEmpty;
}

// Plays one game until a side has no move, a search score is decisive, a draw rule applies or the
// ply limit is reached. Samples are collected with a provisional result and get the true one after
// the loop, when it is known.
GameResult play_one(Engine& game, const SelfPlayOptions& o, int index) {
  // Indices of one seed give consecutive starting states, while the multiplier puts the states of
  // different seeds far apart, so seed 1 with index 5 does not start like seed 2 with index 4.
  Random rng{o.seed * 0x100000001B3ull + static_cast<uint64_t>(index) + 1};
  GameResult out;
  game.tt_clear();
  Board b{};
  read_position_text(kInitialPositionText, b);
  int side = kWhite;
  DrawCounter draws;
  draws.start(b, side);
  std::vector<uint64_t> reversible_keys;  // fort: the boards before kings' quiet moves
  // With random_plies 8 this is 4 + below(5), so 4 to 8 plies; with 2 it is 2 + below(1), so
  // exactly 2.
  const int opening = std::min(4, o.random_plies) + rng.below(std::max(1, o.random_plies - 3));
  int ply = 0;
  for (;; ++ply) {
    if (ply >= o.max_plies) break;
    // b is the game's own board, and the engine is set from it at every ply. With ply at 0 the
    // moves are generated into list 0, which is read below.
    game.set_board(b);
    game.ply = 0;
    const int n = game.generate_moves(side);
    // A side without a legal move has lost, so White to move gives 0 and Black to move gives 2.
    if (n == 0) {
      out.result = side == kWhite ? 0 : 2;
      break;
    }
    Move m;
    if (ply < opening) {
      m = game.move_list(0)[rng.below(n)];
    } else {
      // Read before the search, whose own move generation can overwrite longest_capture.
      const bool quiet = game.longest_capture == 0;
      int score = kNoSampleScore;
      // A forced move is played without a search; its sample keeps kNoSampleScore and is later
      // fitted to the game's result alone.
      if (n == 1) {
        m = game.move_list(0)[0];
      } else {
        const int depth = std::max(2, o.depth - rng.below(2));
        if (game.fort.draw_rules) set_fort_root(game, reversible_keys, draws, b);
        m = search_move(game, side, depth, ply, score);
        // The score is the mover's: a decisive plus for Black compares true with false and gives
        // 0, a win for Black. The break comes before the sample is stored, so this position is not
        // kept.
        if (score >= kDecided || score <= -kDecided) {
          out.result = (score > 0) == (side == kWhite) ? 2 : 0;
          break;
        }
      }
      if (quiet) {
        // Turns the score to White's view: +120 for Black is stored as -120. The marker for no
        // score passes through unchanged.
        const int white = score == kNoSampleScore ? score : side == kWhite ? score : -score;
        out.samples.push_back(Sample{b, static_cast<uint8_t>(side), 1, static_cast<int16_t>(white)});
      }
    }
    if (game.fort.draw_rules) {
      // Looked up on the board before the move. A man's move or a capture cannot be undone, so no
      // earlier position can recur and the keys are dropped; a king's quiet move adds the position
      // it leaves.
      const uint8_t code = m.from < kSquares ? b[m.from] : uint8_t{kEmpty};
      if ((code == kWhiteKing || code == kBlackKing) && !is_capture(m))
        reversible_keys.push_back(board_key(b));
      else
        reversible_keys.clear();
    }
    const Board next = board_after(b, m);
    // The rules need the boards before and after the move and the side that made it, so this comes
    // before b and side advance.
    const DrawRule rule = draws.played(b, m, next, side);
    b = next;
    side = 1 - side;
    if (rule != DrawRule::kNone) {
      // The break skips the loop's own increment, and the move just played must still count.
      ++ply;
      break;
    }
  }
  out.plies = ply;
  for (Sample& s : out.samples) s.result = static_cast<uint8_t>(out.result);
  return out;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

double log_loss(double p, double y) {
  // Keeps both logarithms finite: a prediction of 1 for a lost game costs about 20.7 and not
  // infinity.
  p = std::clamp(p, 1e-9, 1 - 1e-9);
  return -(y * std::log(p) + (1 - y) * std::log(1 - p));
}

// The scale s that fits P(White wins) = 1 / (1 + exp(-score / s)) best to
// the results (golden section), and that loss.
double best_scale(const std::vector<double>& scores, const std::vector<double>& results,
                  double& loss) {
  auto loss_at = [&](double scale) {
    double sum = 0;
    for (size_t i = 0; i < scores.size(); ++i) sum += log_loss(sigmoid(scores[i] / scale), results[i]);
    // Without scores the loss is 0 at every scale, and the search below then drifts to its upper
    // end near 5000.
    return scores.empty() ? 0.0 : sum / static_cast<double>(scores.size());
  };
  // The ratio 0.618 lets one of the two inner points serve again after each cut, so a step costs a
  // single new loss. The first points are about 1941 and 3109. The method presumes one minimum
  // between 50 and 5000.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double lo = 50, hi = 5000;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = loss_at(x1), f2 = loss_at(x2);
  // Forty cuts shrink the interval of 4950 to about 0.00002.
  for (int i = 0; i < 40; ++i) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = loss_at(x1);
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = loss_at(x2);
    }
  }
  loss = std::min(f1, f2);
  return f1 < f2 ? x1 : x2;
}

// Runs task(chunk) for chunks 0..chunks-1 on up to threads threads.
void for_chunks(int chunks, int threads, const std::function<void(int)>& task) {
  // Each chunk number is handed out once, but in no fixed thread order. Tasks run at the same
  // time, so a task may write only to data of its own chunk.
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) task(c);
  };
  std::vector<std::thread> pool;
  // The calling thread works too, so 4 threads start 3 more. chunks must be at least 1 for the
  // clamp's bounds to be valid.
  for (int t = 1; t < std::clamp(threads, 1, chunks); ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

// One sample's features as the fit reads them: phased entries of both
// views (Black's negated), then 2 x kRegions pattern states (White's, then
// Black's).
struct Row {
  int32_t phased_begin;
  uint8_t phased_count;
  // The opening's share in fortieths; the ending gets 40 minus this.
  uint8_t open;
  int8_t to_move;
  float target;  // what the fit aims at
  float result;  // the game's result
};

}  // namespace

std::vector<Sample> self_play(const SelfPlayOptions& o, SelfPlayStats& stats,
                              const std::function<void(int)>& progress) {
  // One slot per game, written by the single worker that drew its index, so no lock is needed and
  // the finishing order does not matter.
  std::vector<GameResult> results(static_cast<size_t>(std::max(0, o.games)));
  std::atomic<int> next{0};
  std::mutex lock;
  int done = 0;
  auto worker = [&] {
    // Neither the book nor the databases: the same games wherever the
    // program runs.
    auto game = std::make_unique<HeadlessAltai>();
    game->bib_ouvertures = 0;
    game->endgame_tables.clear();
    if (o.profile == EngineProfile::kFort) {
      // A small table, cleared before each game; one search thread.
      std::string note;
      game->set_hash(kMinHashMib, note);
      game->set_profile(EngineProfile::kFort, kNoWeights);
      game->set_threads(1);
      game->fort.four_pieces = nullptr;
      game->fort.millisecond_clock = false;
      if (o.weights != nullptr) {
        game->fort.weights = *o.weights;
        game->fort.learned = true;
      }
    }
    for (;;) {
      const int i = next.fetch_add(1);
      if (i >= o.games) return;
      results[static_cast<size_t>(i)] = play_one(*game, o, i);
      // Holds through the callback, so progress calls do not overlap and their counts rise one by
      // one. A slow callback delays the other workers.
      std::lock_guard<std::mutex> g(lock);
      ++done;
      if (progress) progress(done);
    }
  };
  std::vector<std::thread> pool;
  const int threads = std::clamp(o.threads, 1, 64);
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::thread& t : pool) t.join();

  std::vector<Sample> all;
  stats = SelfPlayStats{};
  for (const GameResult& r : results) {
    all.insert(all.end(), r.samples.begin(), r.samples.end());
    stats.plies += r.plies;
    if (r.result == 2) ++stats.white_wins;
    else if (r.result == 0) ++stats.black_wins;
    else ++stats.draws;
  }
  return all;
}

double specified_loss(const std::vector<Sample>& samples, size_t begin, size_t end,
                      double& scale) {
  auto game = std::make_unique<HeadlessAltai>();
  game->endgame_tables.clear();  // the evaluation alone
  std::vector<double> scores, results;
  for (size_t i = begin; i < end; ++i) {
    const Sample& x = samples[i];
    game->set_board(x.board);
    // evaluate is called here without a search, so the counts, phase and tables are brought up to
    // date for each board first.
    game->load_tempo_tables();
    game->count_pieces();
    game->set_phase();
    game->load_square_tables();
    game->reset_runaway_cache();
    const int s = game->evaluate(0, x.side);
    // The evaluation is for the side to move, while the results are White's.
    scores.push_back(x.side == kWhite ? s : -s);
    results.push_back(x.result / 2.0);
  }
  double loss = 0;
  scale = best_scale(scores, results, loss);
  return loss;
}

double weights_loss(const Weights& weights, const std::vector<Sample>& samples, size_t begin,
                    size_t end, double scale) {
  double sum = 0;
  for (size_t i = begin; i < end; ++i) {
    const Sample& x = samples[i];
    // Unlike in specified_loss the score is used without a change of sign, so it is read as
    // White's view for either side to move.
    sum += log_loss(sigmoid(evaluate(weights, x.board, x.side) / scale), x.result / 2.0);
  }
  return end > begin ? sum / static_cast<double>(end - begin) : 0.0;
}

std::vector<int32_t> fit(const std::vector<Sample>& samples, const FitOptions& o,
                         FitReport& report, const std::function<void(int, double)>& progress) {
  const size_t n = samples.size();
  // With 1000 samples and 0.1, the last 100 are held out. The cap of 0.9 leaves at least one
  // training sample whenever there are any. Samples come in game order, so the cut can fall inside
  // a game.
  const size_t holdout = static_cast<size_t>(static_cast<double>(n) * std::clamp(o.holdout, 0.0, 0.9));
  const size_t train = n - holdout;
  report.train_samples = static_cast<int>(train);
  report.holdout_samples = static_cast<int>(holdout);

  // The search scores' own fit to the results, on the training positions:
  // the scale that turns them into the targets' second part.
  {
    std::vector<double> scores, results;
    for (size_t i = 0; i < train; ++i)
      if (samples[i].score != kNoSampleScore) {
        scores.push_back(samples[i].score);
        results.push_back(samples[i].result / 2.0);
      }
    double loss = 0;
    // A scale of 0 means that no training position had a search score; the code below tests for it
    // before dividing.
    report.search_scale = scores.empty() ? 0 : best_scale(scores, results, loss);
    double held = 0;
    size_t count = 0;
    for (size_t i = train; i < n; ++i)
      if (samples[i].score != kNoSampleScore && report.search_scale > 0) {
        held += log_loss(sigmoid(samples[i].score / report.search_scale), samples[i].result / 2.0);
        ++count;
      }
    report.search_holdout_loss = count > 0 ? held / static_cast<double>(count) : 0;
  }

  std::vector<Row> rows;
  // Phased entries vary in number, so a row keeps its offset into these two parallel arrays.
  // Patterns take 2 x kRegions entries per sample and are found from the row number alone.
  std::vector<uint16_t> phased_index;
  std::vector<int16_t> phased_value;
  std::vector<uint16_t> patterns;
  rows.reserve(n);
  patterns.reserve(n * 2 * kRegions);
  Features f;
  const double lambda = std::clamp(o.result_weight, 0.0, 1.0);
  for (const Sample& x : samples) {
    Row r{};
    r.phased_begin = static_cast<int32_t>(phased_index.size());
    r.open = static_cast<uint8_t>(piece_weight(x.board));
    r.to_move = x.side == kWhite ? 1 : -1;
    r.result = static_cast<float>(x.result) / 2.0f;
    r.target = r.result;
    // With lambda 0.5, a won game and a win chance of 0.6 from the search, the target is 0.5 x 1 +
    // 0.5 x 0.6 = 0.8.
    if (x.score != kNoSampleScore && report.search_scale > 0)
      r.target = static_cast<float>(lambda * r.result +
                                    (1 - lambda) * sigmoid(x.score / report.search_scale));
    int count = 0;
    for (int view = 0; view < 2; ++view) {
      read_features(view == 0 ? x.board : flipped(x.board), f);
      for (int k = 0; k < f.phased_count; ++k) {
        phased_index.push_back(f.phased_index[static_cast<size_t>(k)]);
        const int v = f.phased_value[static_cast<size_t>(k)];
        phased_value.push_back(static_cast<int16_t>(view == 0 ? v : -v));
        ++count;
      }
      // Pattern states are indices and cannot be negated like the values above; score_of and the
      // gradient subtract the second view's weights instead.
      patterns.insert(patterns.end(), f.pattern.begin(), f.pattern.end());
    }
    r.phased_count = static_cast<uint8_t>(count);
    rows.push_back(r);
  }

  std::vector<double> w(static_cast<size_t>(kWeightCount), 0.0);
  // Weights lie in pairs, the opening's and then the ending's, so each pair starts equal. They
  // stay in score units during the fit and are multiplied by kWeightScale only at the end.
  w[kMaterial] = w[kMaterial + 1] = 600.0;
  w[kMaterial + 2] = w[kMaterial + 3] = 1800.0;
  const double pattern_limit = static_cast<double>(kPatternLimit) / kWeightScale;

  auto score_of = [&](size_t i) {
    const Row& r = rows[i];
    double open = 0, end = 0;
    for (int k = 0; k < r.phased_count; ++k) {
      const size_t at = static_cast<size_t>(r.phased_begin + k);
      open += phased_value[at] * w[phased_index[at]];
      end += phased_value[at] * w[phased_index[at] + 1u];
    }
    const uint16_t* p = &patterns[i * 2 * kRegions];
    for (int k = 0; k < kRegions; ++k) {
      const size_t a = static_cast<size_t>(pattern_weight(k, p[k]));
      const size_t b = static_cast<size_t>(pattern_weight(k, p[k + kRegions]));
      open += w[a] - w[b];
      end += w[a + 1] - w[b + 1];
    }
    // Blends the two phases: with open at 10, sums of 100 and 200 give (100 x 10 + 200 x 30) / 40
    // = 175. The bonus for the move is added outside the blend.
    return (open * r.open + end * (40 - r.open)) / 40.0 + r.to_move * w[kToMove];
  };

  // Gradients and losses summed over fixed chunks in a fixed order: the
  // same sums whatever the number of threads.
  constexpr int kChunks = 16;
  // For 100 samples the chunks start at 0, 6, 12, 18, 25 and so on, and chunk 16 gives exactly
  // 100. Below 16 samples some chunks are empty, which does no harm.
  auto chunk_begin = [&](int c) { return train * static_cast<size_t>(c) / kChunks; };
  std::vector<std::vector<double>> grads(kChunks, std::vector<double>(w.size()));
  std::vector<double> chunk_loss(kChunks);
  std::vector<double> grad(w.size()), m1(w.size(), 0.0), m2(w.size(), 0.0);
  const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
  for (int epoch = 1; epoch <= o.epochs && train > 0; ++epoch) {
    for_chunks(kChunks, o.threads, [&](int c) {
      std::vector<double>& g_out = grads[static_cast<size_t>(c)];
      std::fill(g_out.begin(), g_out.end(), 0.0);
      double loss = 0;
      for (size_t i = chunk_begin(c); i < chunk_begin(c + 1); ++i) {
        const Row& r = rows[i];
        const double p = sigmoid(score_of(i) / o.scale);
        loss += log_loss(p, r.target);
        // The slope of the log loss by the score: p 0.7 against a target of 0.5 at scale 400 gives
        // 0.0005. The lines below spread it over the weights with the same factors and signs as
        // score_of, so the two must change together.
        const double g = (p - r.target) / o.scale;
        const double go = g * r.open / 40.0, ge = g * (40 - r.open) / 40.0;
        for (int k = 0; k < r.phased_count; ++k) {
          const size_t at = static_cast<size_t>(r.phased_begin + k);
          g_out[phased_index[at]] += go * phased_value[at];
          g_out[phased_index[at] + 1u] += ge * phased_value[at];
        }
        const uint16_t* pat = &patterns[i * 2 * kRegions];
        for (int k = 0; k < kRegions; ++k) {
          const size_t a = static_cast<size_t>(pattern_weight(k, pat[k]));
          const size_t b = static_cast<size_t>(pattern_weight(k, pat[k + kRegions]));
          g_out[a] += go;
          g_out[a + 1] += ge;
          g_out[b] -= go;
          g_out[b + 1] -= ge;
        }
        g_out[kToMove] += g * r.to_move;
      }
      chunk_loss[static_cast<size_t>(c)] = loss;
    });
    std::fill(grad.begin(), grad.end(), 0.0);
    double loss = 0;
    for (int c = 0; c < kChunks; ++c) {
      const std::vector<double>& g = grads[static_cast<size_t>(c)];
      for (size_t j = 0; j < w.size(); ++j) grad[j] += g[j];
      loss += chunk_loss[static_cast<size_t>(c)];
    }
    const double inv = 1.0 / static_cast<double>(train);
    // Both averages start at zero and are too small at first; these divisors correct that. At
    // epoch 1 the step comes out at about the full rate whatever the gradient's size. Counting
    // epochs from 0 would divide by zero.
    const double c1 = 1 - std::pow(b1, epoch), c2 = 1 - std::pow(b2, epoch);
    for (size_t j = 0; j < w.size(); ++j) {
      double gj = grad[j] * inv;
      // Relies on the pattern weights filling the layout from kPattern to its end. Only they are
      // pulled towards zero and limited at each step.
      const bool pattern = j >= static_cast<size_t>(kPattern);
      if (pattern) gj += o.l2 * w[j];
      m1[j] = b1 * m1[j] + (1 - b1) * gj;
      m2[j] = b2 * m2[j] + (1 - b2) * gj * gj;
      w[j] -= o.rate * (m1[j] / c1) / (std::sqrt(m2[j] / c2) + eps);
      if (pattern) w[j] = std::clamp(w[j], -pattern_limit, pattern_limit);
    }
    // This loss is against the blended targets and was measured before this epoch's step, so it is
    // not comparable with the losses in the report.
    if (progress && (epoch % 25 == 0 || epoch == o.epochs)) progress(epoch, loss * inv);
  }

  std::vector<int32_t> out(w.size());
  for (size_t j = 0; j < w.size(); ++j)
    out[j] = static_cast<int32_t>(std::lround(std::clamp(w[j], -20000.0, 20000.0) * kWeightScale));
  // Applies the limit again in integer units, after rounding.
  for (size_t j = kPattern; j < w.size(); ++j) out[j] = std::clamp(out[j], -kPatternLimit, kPatternLimit);

  // The losses against the results, of the weights as the engine reads them.
  Weights start, fitted;
  start.w.assign(w.size(), 0);
  // The same starting values as w had above, in integer units; a change to one must be made to the
  // other, or start_holdout_loss no longer describes the fit's start.
  start.w[kMaterial] = start.w[kMaterial + 1] = 600 * kWeightScale;
  start.w[kMaterial + 2] = start.w[kMaterial + 3] = 1800 * kWeightScale;
  start.prepare();
  fitted.w = out;
  fitted.prepare();
  report.start_holdout_loss = weights_loss(start, samples, train, n, o.scale);
  report.train_loss = weights_loss(fitted, samples, 0, train, o.scale);
  report.holdout_loss = weights_loss(fitted, samples, train, n, o.scale);
  return out;
}

constexpr char kSamplesMagic[4] = {'A', 'F', 'S', '2'};
// 50 squares, side, result and two bytes of score. The decoder's literal offsets 50 to 53 follow
// from this layout.
constexpr size_t kSampleBytes = 54;

std::string encode_samples(const std::vector<Sample>& samples) {
  std::string s(kSamplesMagic, 4);
  s.reserve(4 + samples.size() * kSampleBytes);
  for (const Sample& x : samples) {
    s.append(reinterpret_cast<const char*>(x.board.data()), kSquares);
    s.push_back(static_cast<char>(x.side));
    s.push_back(static_cast<char>(x.result));
    // Split as an unsigned value, low byte first: -2 is 0xFFFE and is written as FE, FF.
    const auto score = static_cast<uint16_t>(x.score);
    s.push_back(static_cast<char>(score & 0xff));
    s.push_back(static_cast<char>(score >> 8));
  }
  return s;
}

bool decode_samples(const std::string& bytes, std::vector<Sample>& out) {
  // The length is tested first, so the comparison stays inside the bytes and the subtraction
  // cannot wrap. A header alone is valid and gives no samples.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), kSamplesMagic, 4) != 0 ||
      (bytes.size() - 4) % kSampleBytes != 0)
    return false;
  std::vector<Sample> v((bytes.size() - 4) / kSampleBytes);
  for (size_t i = 0; i < v.size(); ++i) {
    const char* p = bytes.data() + 4 + kSampleBytes * i;
    for (int k = 0; k < kSquares; ++k) {
      const uint8_t c = static_cast<uint8_t>(p[k]);
      if (c > kBlackKing) return false;
      v[i].board[static_cast<size_t>(k)] = c;
    }
    v[i].side = static_cast<uint8_t>(p[50]);
    v[i].result = static_cast<uint8_t>(p[51]);
    // Each byte goes through uint8_t, since a signed char of 0x80 or more would spread its sign
    // into the other byte. FE, FF gives -2 again.
    v[i].score = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(p[52]) |
                                                            static_cast<uint8_t>(p[53]) << 8));
    if (v[i].side > 1 || v[i].result > 2) return false;
  }
  // Assigned only after every sample has passed, so a refused input leaves out as it was.
  out = std::move(v);
  return true;
}

}  // namespace altai::fort
