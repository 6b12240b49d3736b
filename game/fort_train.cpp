#include "game/fort_train.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "game/altai.h"
#include "rules/draw_rules.h"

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
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// The engine's move at a fixed depth, the position being on terrain.
Move search_move(Engine& game, int side, int depth, int plies) {
  game.game_plies = plies;
  game.prepare_search(side);
  game.time_allocated = 1000000;
  game.user_stop = 0;
  game.ponder_active = 0;
  game.arm_clock();
  PvLine& line = game.search_line;
  for (int d = 2; d <= depth; ++d) {
    const int score = game.search(1, d, -kInfinity, kInfinity, side, 0, 10 * d, 0, line);
    if (score == kSingleMove) break;
    game.set_pv_hint(line);
  }
  return line.moves[0];
}

struct GameResult {
  std::vector<Sample> samples;
  int result = 1;
  int plies = 0;
};

GameResult play_one(Engine& game, const SelfPlayOptions& o, int index) {
  Random rng{o.seed * 0x100000001B3ull + static_cast<uint64_t>(index) + 1};
  GameResult out;
  game.tt_clear();
  Board b{};
  read_position_text(kInitialPositionText, b);
  int side = kWhite;
  DrawCounter draws;
  draws.start(b, side);
  const int opening = 2 + rng.below(std::max(1, o.random_plies - 1));
  int ply = 0;
  for (;; ++ply) {
    if (ply >= o.max_plies) break;
    game.set_board(b);
    game.ply = 0;
    const int n = game.generate_moves(side);
    if (n == 0) {
      out.result = side == kWhite ? 0 : 2;
      break;
    }
    Move m;
    if (ply < opening) {
      m = game.move_list(0)[rng.below(n)];
    } else {
      if (game.longest_capture == 0) out.samples.push_back(Sample{b, static_cast<uint8_t>(side), 1});
      m = n == 1 ? game.move_list(0)[0] : search_move(game, side, o.depth, ply);
    }
    const Board next = board_after(b, m);
    const DrawRule rule = draws.played(b, m, next, side);
    b = next;
    side = 1 - side;
    if (rule != DrawRule::kNone) {
      ++ply;
      break;
    }
  }
  out.plies = ply;
  for (Sample& s : out.samples) s.result = static_cast<uint8_t>(out.result);
  return out;
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// One sample's features as the fit reads them.
struct Row {
  int32_t phased_begin, pattern_begin;
  uint8_t phased_count;
  uint8_t open;
  int8_t to_move;
  float target;
};

}  // namespace

std::vector<Sample> self_play(const SelfPlayOptions& o, SelfPlayStats& stats,
                              const std::function<void(int)>& progress) {
  std::vector<GameResult> results(static_cast<size_t>(std::max(0, o.games)));
  std::atomic<int> next{0};
  std::mutex lock;
  int done = 0;
  auto worker = [&] {
    auto game = std::make_unique<HeadlessAltai>();
    game->bib_ouvertures = 0;
    for (;;) {
      const int i = next.fetch_add(1);
      if (i >= o.games) return;
      results[static_cast<size_t>(i)] = play_one(*game, o, i);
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

std::vector<int32_t> fit(const std::vector<Sample>& samples, const FitOptions& o,
                         FitReport& report, const std::function<void(int, double)>& progress) {
  // The features of every sample: White's with +, Black's (the flipped
  // board's) with -.
  std::vector<Row> rows;
  std::vector<uint16_t> phased_index;
  std::vector<int16_t> phased_value;
  std::vector<uint16_t> patterns;  // 63 White's then 63 Black's per row
  rows.reserve(samples.size());
  Features f;
  for (const Sample& s : samples) {
    Row r{};
    r.phased_begin = static_cast<int32_t>(phased_index.size());
    r.pattern_begin = static_cast<int32_t>(patterns.size());
    r.open = static_cast<uint8_t>(piece_weight(s.board));
    r.to_move = s.side == kWhite ? 1 : -1;
    r.target = static_cast<float>(s.result) / 2.0f;
    int count = 0;
    for (int view = 0; view < 2; ++view) {
      read_features(view == 0 ? s.board : flipped(s.board), f);
      for (int k = 0; k < f.phased_count; ++k) {
        phased_index.push_back(f.phased_index[static_cast<size_t>(k)]);
        const int v = f.phased_value[static_cast<size_t>(k)];
        phased_value.push_back(static_cast<int16_t>(view == 0 ? v : -v));
        ++count;
      }
      patterns.insert(patterns.end(), f.pattern.begin(), f.pattern.end());
    }
    r.phased_count = static_cast<uint8_t>(count);
    rows.push_back(r);
  }

  const size_t n = rows.size();
  const size_t holdout = static_cast<size_t>(static_cast<double>(n) * std::clamp(o.holdout, 0.0, 0.9));
  const size_t train = n - holdout;
  report.train_samples = static_cast<int>(train);
  report.holdout_samples = static_cast<int>(holdout);

  std::vector<double> w(static_cast<size_t>(kWeightCount), 0.0);
  w[kMaterial] = w[kMaterial + 1] = 600.0;
  w[kMaterial + 2] = w[kMaterial + 3] = 1800.0;

  auto score_of = [&](const Row& r) {
    double open = 0, end = 0, flat = 0;
    for (int k = 0; k < r.phased_count; ++k) {
      const size_t at = static_cast<size_t>(r.phased_begin + k);
      open += phased_value[at] * w[phased_index[at]];
      end += phased_value[at] * w[phased_index[at] + 1u];
    }
    const uint16_t* p = &patterns[static_cast<size_t>(r.pattern_begin)];
    for (int k = 0; k < kWindows; ++k) flat += w[p[k]] - w[p[k + kWindows]];
    return (open * r.open + end * (40 - r.open)) / 40.0 + flat + r.to_move * w[kToMove];
  };
  auto loss_over = [&](size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i) {
      const double p = std::clamp(sigmoid(score_of(rows[i]) / o.scale), 1e-9, 1 - 1e-9);
      const double y = rows[i].target;
      sum -= y * std::log(p) + (1 - y) * std::log(1 - p);
    }
    return end > begin ? sum / static_cast<double>(end - begin) : 0.0;
  };
  report.start_holdout_loss = loss_over(train, n);

  std::vector<double> grad(w.size()), m1(w.size(), 0.0), m2(w.size(), 0.0);
  const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
  for (int epoch = 1; epoch <= o.epochs && train > 0; ++epoch) {
    std::fill(grad.begin(), grad.end(), 0.0);
    for (size_t i = 0; i < train; ++i) {
      const Row& r = rows[i];
      const double g = (sigmoid(score_of(r) / o.scale) - r.target) / o.scale;
      const double go = g * r.open / 40.0, ge = g * (40 - r.open) / 40.0;
      for (int k = 0; k < r.phased_count; ++k) {
        const size_t at = static_cast<size_t>(r.phased_begin + k);
        grad[phased_index[at]] += go * phased_value[at];
        grad[phased_index[at] + 1u] += ge * phased_value[at];
      }
      const uint16_t* p = &patterns[static_cast<size_t>(r.pattern_begin)];
      for (int k = 0; k < kWindows; ++k) {
        grad[p[k]] += g;
        grad[p[k + kWindows]] -= g;
      }
      grad[kToMove] += g * r.to_move;
    }
    const double inv = 1.0 / static_cast<double>(train);
    const double c1 = 1 - std::pow(b1, epoch), c2 = 1 - std::pow(b2, epoch);
    for (size_t j = 0; j < w.size(); ++j) {
      double gj = grad[j] * inv;
      if (j >= static_cast<size_t>(kPattern)) gj += o.l2 * w[j];
      m1[j] = b1 * m1[j] + (1 - b1) * gj;
      m2[j] = b2 * m2[j] + (1 - b2) * gj * gj;
      w[j] -= o.rate * (m1[j] / c1) / (std::sqrt(m2[j] / c2) + eps);
    }
    if (progress && (epoch % 25 == 0 || epoch == o.epochs)) progress(epoch, loss_over(0, train));
  }
  report.train_loss = loss_over(0, train);
  report.holdout_loss = loss_over(train, n);

  std::vector<int32_t> out(w.size());
  for (size_t j = 0; j < w.size(); ++j)
    out[j] = static_cast<int32_t>(std::lround(std::clamp(w[j], -20000.0, 20000.0) * kWeightScale));
  return out;
}

std::string encode_samples(const std::vector<Sample>& samples) {
  std::string s;
  s.reserve(samples.size() * 52);
  for (const Sample& x : samples) {
    s.append(reinterpret_cast<const char*>(x.board.data()), kSquares);
    s.push_back(static_cast<char>(x.side));
    s.push_back(static_cast<char>(x.result));
  }
  return s;
}

bool decode_samples(const std::string& bytes, std::vector<Sample>& out) {
  if (bytes.size() % 52 != 0) return false;
  std::vector<Sample> v(bytes.size() / 52);
  for (size_t i = 0; i < v.size(); ++i) {
    const char* p = bytes.data() + 52 * i;
    for (int k = 0; k < kSquares; ++k) {
      const uint8_t c = static_cast<uint8_t>(p[k]);
      if (c > kBlackKing) return false;
      v[i].board[static_cast<size_t>(k)] = c;
    }
    v[i].side = static_cast<uint8_t>(p[50]);
    v[i].result = static_cast<uint8_t>(p[51]);
    if (v[i].side > 1 || v[i].result > 2) return false;
  }
  out = std::move(v);
  return true;
}

}  // namespace altai::fort
