// Solving the nine endgame tables from nothing, as altai-cli egdb generate
// does before it writes them.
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

}  // namespace
