// Solving the nine endgame tables from nothing, as altai-cli egdb generate
// does before it writes them, and a four-piece table.
#include <benchmark/benchmark.h>

#include "engine/endgame_generator.h"

namespace {

void BM_GenerateEndgameTables(benchmark::State& state) {
  size_t positions = 0;
  for (auto _ : state) {
    altai::EndgameGenerator generator;
    generator.generate();
    positions = 0;
    for (int t = 0; t < altai::kEndgameTableCount; ++t) positions += generator.stats(t).positions;
    benchmark::DoNotOptimize(generator.entry(altai::kPPP, 1));
  }
  state.counters["positions"] = static_cast<double>(positions);
}
BENCHMARK(BM_GenerateEndgameTables)->Unit(benchmark::kMillisecond);

// Three kings against a king, the four-piece table with no other four-piece
// table before it, on 1 and 4 threads (the nine tables solved beforehand).
void BM_GenerateThreeKingsAgainstKing(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    altai::EndgameGenerator generator(threads);
    generator.generate();
    state.ResumeTiming();
    generator.generate_table(altai::four_table_id(0));
    benchmark::DoNotOptimize(generator.entry(altai::four_table_id(0), 1));
  }
  state.counters["entries"] = static_cast<double>(altai::four_table_size(0));
}
BENCHMARK(BM_GenerateThreeKingsAgainstKing)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
