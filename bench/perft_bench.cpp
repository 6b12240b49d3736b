// Move generation and make/unmake speed: perft of fixed positions.
#include <benchmark/benchmark.h>

#include <memory>

#include "rules/fen.h"
#include "rules/perft.h"

namespace {

// Counts the move tree of a fixed position to a given depth and reports the nodes and the nodes
// per second. Each benchmark passes its position and its argument, the depth, to run_perft, which
// sets up the board before the timed loop. A position that cannot be read skips the run with the
// reader's error.
void run_perft(benchmark::State& state, const char* fen, int depth) {
  altai::Position pos;
  std::string error;
  if (!altai::read_fen(fen, pos, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto game = std::make_unique<altai::BoardState>();
  game->set_board(pos.board);
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = altai::perft(*game, depth, pos.side, false);
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  // nodes belongs to one iteration; this flag multiplies it by the iteration count before dividing
  // by the time.
  state.counters["nps"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PerftInitial(benchmark::State& state) {
  run_perft(state, "W:W31-50:B1-20", static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PerftInitial)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PerftKings(benchmark::State& state) {
  run_perft(state, "B:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46:BK17,K24",
            static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PerftKings)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PerftEndgame(benchmark::State& state) {
  run_perft(state, "W:W25,27,28,30,32,33,34,35,37,38:B12,13,14,16,18,19,21,23,24,26",
            static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PerftEndgame)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Defines main, so only one source file linked into the program may contain it.
BENCHMARK_MAIN();
