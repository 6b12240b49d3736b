// Search speed: time to finish the iterations up to depths 8 to 12 and the
// nodes per second (quiescence nodes included), from the initial position
// and two middlegames.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/altai.h"
#include "rules/fen.h"

namespace {

// Times the engine's own move choice on three fixed positions, with the depth limit as the
// benchmark argument. run_search reads the position, sets the limits on the shared game object,
// then for each iteration restores the starting state and calls machine_move. The node count is
// read after the search and belongs to the last iteration.
constexpr const char* kInitial = "W:W31-50:B1-20";
constexpr const char* kMiddlegame1 =
    "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
    ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24";
constexpr const char* kMiddlegame2 =
    "W:W23,26,28,29,31,32,33,35,36,37,38,41,42,43,45,48:B3,4,6,8,9,11,12,13,14,15,16,17,18,19,25";

// One game object for every run: its tables are allocated once.
altai::HeadlessAltai& game() {
  static auto g = std::make_unique<altai::HeadlessAltai>();
  return *g;
}

void run_search(benchmark::State& state, const char* fen) {
  altai::Position pos;
  std::string error;
  if (!altai::read_fen(fen, pos, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  altai::HeadlessAltai& g = game();
  g.bib_ouvertures = 0;
  g.fixed_allocation = 1000000;
  g.max_depth_limit = static_cast<int>(state.range(0));
  uint64_t nodes = 0;
  for (auto _ : state) {
    // The reset is kept out of the measured time. Board, record and ply count are put back so that
    // each search starts from the same position with an empty record.
    state.PauseTiming();
    g.set_board(pos.board);
    g.record.block.cursor = 0;
    g.record.block.move_count = 0;
    g.game_plies = 0;
    state.ResumeTiming();
    g.machine_move(pos.side);
    nodes = g.node_count;
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  // With 6,000,000 nodes in 2 seconds this shows 3,000,000 per second.
  state.counters["nps"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SearchInitial(benchmark::State& state) { run_search(state, kInitial); }
void BM_SearchMiddlegame1(benchmark::State& state) { run_search(state, kMiddlegame1); }
void BM_SearchMiddlegame2(benchmark::State& state) { run_search(state, kMiddlegame2); }

// One search per depth from 8 to 12; without the fixed count the library would choose the number
// of repeats itself.
BENCHMARK(BM_SearchInitial)->DenseRange(8, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchMiddlegame1)->DenseRange(8, 12)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchMiddlegame2)->DenseRange(8, 12)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
