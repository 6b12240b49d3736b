// The parallel search of the "fort" profile: helper threads, each with an
// engine object of its own, search the root the main engine searches, at
// staggered depths, and fill the table they all share. The main engine alone
// keeps the clock, pumps the window's events, reports and chooses the move;
// the helpers' results reach it only through the table.
#include <algorithm>
#include <bit>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/deepening.h"
#include "engine/engine.h"
#include "support/settings.h"

namespace altai {

static_assert(kMaxSearchThreads == kMaxThreads);

namespace {

// Searched moves between two looks of a helper at the stop flag: well under
// a millisecond of search.
constexpr uint32_t kHelperPumpInterval = 512;
constexpr int kAspiration = 80;

}  // namespace

class SearchHelpers;

namespace {

// A helper's engine: every hook answers nothing, and the pump only
// publishes the node count and reads the stop flag.
class HelperEngine final : public Engine {
 public:
  HelperEngine(const std::atomic<bool>& stop, std::atomic<uint64_t>& nodes)
      : stop_(stop), nodes_(nodes) {}

  void pump_messages() override {
    nodes_.store(node_count, std::memory_order_relaxed);
    if (stop_.load(std::memory_order_relaxed)) stop_requested = 1;
  }
  int64_t seconds_now() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int allocate_time(int) override { return 1; }
  void charge_time(int, int) override {}
  void report_search(const SearchReport&, const std::string&) override {}
  void report_engine_error(int, const std::string&) override {}
  void show_message(const std::string&, const std::string&) override {}
  int played_moves(const Move*& moves) const override {
    moves = nullptr;
    return 0;
  }
  void play_engine_move(const Move&, int) override {}
  void announce_result(int) override {}
  void post_deferred(int) override {}
  void fort_prepare_root() override {}

  // The root as the main engine handed it over.
  Board root{};
  int side = kWhite;
  int plies = 0;
  int root_list_count = 0;  // > 0: the root list is given
  int root_capture_depth = 0;

  // Which depths a helper leaves out: runs of size depths, searched and
  // skipped in turn, shifted by phase. The first two helpers take the even
  // and the odd depths; the next four runs of two, each shifted one more
  // than the last; then six with runs of three, and so on, over again after
  // twenty helpers. So the helpers spread over the depths instead of
  // searching the same ones side by side.
  struct Skip {
    int size;
    int phase;
  };
  static Skip skip_for(int index) {
    int place = (index - 1) % 20;  // counts down through the groups of 2 * size helpers
    int size = 1;
    while (place >= 2 * size) {
      place -= 2 * size;
      ++size;
    }
    return {size, place};
  }

  // Deepens from the handed root until stopped or a decided score.
  void run(int index) {
    set_board(root);
    game_plies = plies;
    prepare_search(side);
    if (root_list_count > 0) {
      root_count = root_list_count;
      capture_depth[1] = root_capture_depth;
      root_ready = 1;
    }
    ponder_active = 1;  // no clock: the stop request ends the search
    stop_requested = 0;
    pump_interval = kHelperPumpInterval;
    node_count = 0;
    tt_hits = 0;
    arm_clock();
    try {
      int alpha = -kInfinity;
      int beta = kInfinity;
      const Skip skip = skip_for(index);
      for (int depth = 2; depth < kPlies - 1 && !stop_requested; ++depth) {
        if ((depth + skip.phase) / skip.size % 2 != 0) continue;
        search_depth = depth;
        const int budget = 10 * depth;
        int score = profile_search(1, depth, alpha, beta, side, 0, budget, 0, search_line);
        if (score == kSingleMove || stop_requested) break;
        if (searched_again(score, alpha, beta)) {
          set_pv_hint(search_line);
          score = score >= beta
                      ? profile_search(1, depth, score, kInfinity, side, 0, budget, 0, search_line)
                      : profile_search(1, depth, -kInfinity, score, side, 0, budget, 0,
                                       search_line);
          if (stop_requested) break;
        }
        set_pv_hint(search_line);
        if (score > kDecided || score < -kDecided) break;
        const int centre = std::clamp(score, -kInfinity + kAspiration, kInfinity - kAspiration);
        alpha = centre - kAspiration;
        beta = centre + kAspiration;
      }
    } catch (const SearchAbort&) {
      // Stopped mid-line: the next run sets the board again.
    } catch (const std::exception&) {
      // A helper that fails only stops helping.
    }
    nodes_.store(node_count, std::memory_order_relaxed);
  }

 private:
  const std::atomic<bool>& stop_;
  std::atomic<uint64_t>& nodes_;
};

}  // namespace

class SearchHelpers {
 public:
  SearchHelpers(Engine& main, int count) : main_(main) {
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto w = std::make_unique<Worker>();
      w->engine = std::make_unique<HelperEngine>(stop_, w->nodes);
      w->engine->tt_tables.share(main.tt_tables);
      w->engine->endgame_tables.share(main.endgame_tables);
      workers_.push_back(std::move(w));
    }
    sync_profile();
    for (size_t i = 0; i < workers_.size(); ++i)
      workers_[i]->thread = std::thread([this, i] { loop(*workers_[i], static_cast<int>(i) + 1); });
  }

  ~SearchHelpers() {
    stop();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w->thread.join();
  }

  int size() const { return static_cast<int>(workers_.size()); }

  // The main engine's profile, evaluation and draw rules, into every helper.
  void sync_profile() {
    for (auto& w : workers_) {
      w->engine->fort = main_.fort;
      w->engine->tt_tables.share(main_.tt_tables);
    }
  }

  void start(int side) {
    stop();
    for (auto& w : workers_) {
      HelperEngine& h = *w->engine;
      h.root = main_.terrain;
      h.side = side;
      h.plies = main_.game_plies;
      // The positions and counts before the root with the rest; the weights
      // are the same size as the last ones, so their copy allocates nothing.
      h.fort = main_.fort;
      h.root_list_count = main_.root_ready ? main_.root_count : 0;
      h.root_capture_depth = main_.capture_depth[1];
      if (h.root_list_count > 0)
        std::memcpy(h.root_moves.data(), main_.root_moves.data(),
                    static_cast<size_t>(h.root_list_count) * sizeof(Move));
      w->nodes.store(0, std::memory_order_relaxed);
    }
    stop_.store(false, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
      busy_ = size();
      running_ = true;
    }
    wake_.notify_all();
  }

  void stop() {
    if (!running_) return;
    stop_.store(true, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
    running_ = false;
  }

  uint64_t nodes() const {
    uint64_t total = 0;
    for (const auto& w : workers_) total += w->nodes.load(std::memory_order_relaxed);
    return total;
  }

 private:
  struct Worker {
    std::unique_ptr<HelperEngine> engine;
    std::atomic<uint64_t> nodes{0};
    std::thread thread;
  };

  void loop(Worker& w, int index) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
      }
      w.engine->run(index);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) idle_.notify_all();
      }
    }
  }

  Engine& main_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  uint64_t generation_ = 0;  // one more at each start
  int busy_ = 0;             // helpers still searching
  bool running_ = false;     // started and not yet stopped (main thread only)
  bool quit_ = false;
};

Engine::Engine() = default;
Engine::~Engine() = default;

bool Engine::set_threads(int threads) {
  if (threads < 1 || threads > kMaxSearchThreads) return false;
  search_threads = threads;
  configure_helpers();
  return true;
}

namespace {

// Slots a side of a table of mib MiB (a power of two) for both sides.
int table_bits(int mib) {
  int bits = 0;
  while ((size_t{1} << (bits + 1)) * 2 * sizeof(TtEntry) <= size_t(mib) << 20) ++bits;
  return bits;
}

}  // namespace

bool Engine::set_hash(int mib, std::string& note) {
  note.clear();
  if (mib < kMinHashMib || mib > kMaxHashMib) return false;
  hash_mib = static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(mib)));
  note = configure_table();
  return true;
}

std::string Engine::configure_table() {
  const int wanted = fort.fort() ? table_bits(hash_mib) : kTtBits;
  if (tt_tables.bits() == wanted) return {};
  stop_helpers();  // they read the block given back below
  const int got = tt_tables.resize(wanted, fort.fort() ? table_bits(kMinHashMib) : kTtBits);
  tt_hits = 0;
  if (helpers) helpers->sync_profile();
  if (got == wanted) return {};
  const auto mib = [](int bits) { return std::to_string((size_t{2} << bits) * sizeof(TtEntry) >> 20); };
  return "not enough memory for a transposition table of " + mib(wanted) + " MiB: " +
         (got < wanted ? "it has " + mib(got) + " MiB" : "it keeps its " + mib(got) + " MiB");
}

void Engine::configure_helpers() {
  const int wanted = fort.fort() && search_threads > 1 ? search_threads - 1 : 0;
  if (helpers && helpers->size() != wanted) helpers.reset();
  if (tt_tables.checked() != (wanted > 0)) {
    tt_tables.set_checked(wanted > 0);
    tt_clear();
  }
  if (wanted > 0 && !helpers) helpers = std::make_unique<SearchHelpers>(*this, wanted);
  if (helpers) helpers->sync_profile();
}

void Engine::start_helpers(int side) {
  if (helpers) helpers->start(side);
}

void Engine::stop_helpers() {
  if (helpers) helpers->stop();
}

uint64_t Engine::helper_nodes() const { return helpers ? helpers->nodes() : 0; }

int Engine::helper_count() const { return helpers ? helpers->size() : 0; }

}  // namespace altai
