// Evaluation speed on middlegame positions: alone on a fixed position, and
// at the leaves one move away, as the search meets it (make, evaluate,
// unmake; the make/unmake cost alone is measured beside it).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/altai.h"
#include "rules/fen.h"

namespace {

const char* const kMiddlegames[] = {
    "W:W27,28,31,32,33,34,36,37,38,39,40,42,43,45,47:B3,6,7,8,9,11,12,13,14,16,17,18,19,22,24",
    "B:W26,27,28,30,32,33,34,35,37,38,39,41,43,44,48:B2,4,6,8,9,11,12,13,14,16,17,19,20,23,25",
    "W:W25,28,29,31,32,33,34,36,38,39,40,43,44,47:B3,7,8,9,10,12,13,14,15,17,18,19,20,23",
    "B:W27,30,31,32,33,34,35,36,37,38,40,41,42,45:B1,2,6,7,8,10,11,12,13,15,16,17,21,24",
    "W:W24,29,30,32,33,34,35,37,38,39,41,42,44,48:B3,4,8,9,10,13,14,15,16,17,18,19,22,26",
    "B:W22,28,31,32,33,34,37,38,39,40,43,44,49:B3,6,7,9,11,12,13,14,16,17,18,19,23",
    "W:W26,27,29,31,32,35,36,38,40,42,45:B6,8,9,12,13,14,15,16,18,20,23",
    "B:W29,30,33,34,35,37,38,39,40,43,44,45:B7,9,11,12,13,15,16,17,18,19,21,23",
};
constexpr int kPositions = sizeof kMiddlegames / sizeof kMiddlegames[0];

struct Prepared {
  std::unique_ptr<altai::HeadlessAltai> game = std::make_unique<altai::HeadlessAltai>();
  int side = altai::kWhite;
  int moves = 0;
};

// The game object set up as at a search root, with the root moves in list 1.
bool prepare(benchmark::State& state, Prepared& p, int index) {
  altai::Position pos;
  std::string error;
  if (!altai::read_fen(kMiddlegames[index], pos, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  altai::ALTAI& g = *p.game;
  g.set_board(pos.board);
  g.load_tempo_tables();
  g.count_pieces();
  g.set_phase();
  g.load_square_tables();
  g.reset_runaway_cache();
  p.side = pos.side;
  g.ply = 1;
  p.moves = g.generate_moves(p.side);
  return true;
}

void BM_EvaluateRoot(benchmark::State& state) {
  Prepared p;
  if (!prepare(state, p, static_cast<int>(state.range(0)))) return;
  for (auto _ : state) benchmark::DoNotOptimize(p.game->evaluate(0, p.side));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateRoot)->DenseRange(0, kPositions - 1);

// Every position's moves in turn: make, evaluate for the side to move, unmake.
template <bool Evaluate>
void leaves(benchmark::State& state) {
  Prepared all[kPositions];
  for (int i = 0; i < kPositions; ++i)
    if (!prepare(state, all[i], i)) return;
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (Prepared& p : all) {
      altai::ALTAI& g = *p.game;
      const altai::Move* list = g.move_list(1);
      for (int m = 0; m < p.moves; ++m) {
        g.make_move(list[m], p.side, 1);
        if constexpr (Evaluate) benchmark::DoNotOptimize(g.evaluate(1, 1 - p.side));
        g.unmake_move(list[m], 1, p.side);
      }
      evaluations += p.moves;
    }
  }
  state.SetItemsProcessed(evaluations);
}

void BM_EvaluateLeaves(benchmark::State& state) { leaves<true>(state); }
BENCHMARK(BM_EvaluateLeaves);

void BM_MakeUnmakeLeaves(benchmark::State& state) { leaves<false>(state); }
BENCHMARK(BM_MakeUnmakeLeaves);

}  // namespace
