// The engine's pieces one at a time: move generation (quiet lists and
// capture searches), and the transposition-table probe and store on slots
// spread over both tables as a search meets them. Make/unmake and the
// evaluation are measured in evaluation_bench.cpp.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/altai.h"
#include "rules/fen.h"

namespace {

struct Prepared {
  std::unique_ptr<altai::HeadlessAltai> game = std::make_unique<altai::HeadlessAltai>();
  int side = altai::kWhite;
};

bool prepare(benchmark::State& state, Prepared& p, const char* fen) {
  altai::Position pos;
  std::string error;
  if (!altai::read_fen(fen, pos, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  p.game->set_board(pos.board);
  p.side = pos.side;
  p.game->ply = 1;
  return true;
}

// Quiet moves only: men and, in the last, kings.
const char* const kQuiet[] = {
    "W:W31-50:B1-20",
    "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
    ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24",
    "B:W22,28,29,31,32,34,36,37,38,39,42,44,48:B2,3,4,6,8,11,12,15,16,19,20,25,35",
    "W:WK24,K25,33:BK5,K15,41",
};
// Compulsory captures: men taking one to three pieces, flying kings.
const char* const kCaptures[] = {
    "W:W23,26,28,29,31,32,33,35,36,37,38,41,42,43,45,48:B3,4,6,8,9,11,12,13,14,15,16,17,18,19,25,27",
    "B:W27,28,32,33,37,38,39,42,43:B6,7,8,11,12,13,16,17,21,22",
    "W:W25,27,28,30,32,33,34,35,37,38:B12,13,14,16,18,19,21,22,23,24,26",
    "W:WK46:B23,37",
    "W:WK46,10:B23,37",
};
// Two kings taking 14 pieces through many landing squares: 432 moves.
const char* const kKingCaptureTree[] = {
    "B:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46:BK17,K24",
};

template <size_t N>
void generate(benchmark::State& state, const char* const (&fens)[N]) {
  Prepared all[N];
  for (size_t i = 0; i < N; ++i)
    if (!prepare(state, all[i], fens[i])) return;
  int64_t moves = 0;
  for (auto _ : state)
    for (Prepared& p : all) moves += p.game->generate_moves(p.side);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(N));
  state.counters["moves"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
}

void BM_GenerateQuiet(benchmark::State& state) { generate(state, kQuiet); }
BENCHMARK(BM_GenerateQuiet);

void BM_GenerateCaptures(benchmark::State& state) { generate(state, kCaptures); }
BENCHMARK(BM_GenerateCaptures);

void BM_GenerateKingCaptureTree(benchmark::State& state) { generate(state, kKingCaptureTree); }
BENCHMARK(BM_GenerateKingCaptureTree);

// Keys of the positions along random games from the initial position, so
// that probes land on slots all over the tables, as in a deep search.
std::vector<std::array<uint32_t, 2>> walk_keys(altai::ALTAI& g, int count) {
  std::vector<std::array<uint32_t, 2>> keys;
  std::mt19937 random(17);
  while (static_cast<int>(keys.size()) < count) {
    altai::Position pos;
    std::string error;
    altai::read_fen("W:W31-50:B1-20", pos, error);
    g.set_board(pos.board);
    int side = pos.side;
    for (int p = 1; p < altai::kPlies - 1 && static_cast<int>(keys.size()) < count; ++p) {
      g.ply = p;
      const int n = g.generate_moves(side);
      if (n == 0) break;
      g.make_move(g.move_list(p)[random() % static_cast<unsigned>(n)], side, p);
      keys.push_back({g.position_key[0], g.position_key[1]});
      side = 1 - side;
    }
  }
  return keys;
}

void BM_TableProbeStore(benchmark::State& state) {
  auto g = std::make_unique<altai::HeadlessAltai>();
  const auto keys = walk_keys(*g, 1 << 20);
  g->tt_clear();
  size_t i = 0;
  for (auto _ : state) {
    g->position_key[0] = keys[i][0];
    g->position_key[1] = keys[i][1];
    const int side = static_cast<int>(i & 1);
    altai::TtEntry* e = g->tt_probe(side);
    g->tt_store_node(e, static_cast<int>(i & 255), altai::Move{}, static_cast<int>(i & 63),
                     altai::kBoundExact, side);
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableProbeStore);

}  // namespace
