// PDN reading speed: scanning a file of 100,000 games, loading one game.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "game/game_flow.h"
#include "pdn/pdn_reader.h"
#include "pdn/pdn_writer.h"

namespace {

using namespace altai;

// Builds one large PDN file and times the picker on it: scanning it whole, sorting its list of
// games and loading single games. GeneratedFile plays random games on a HeadlessGame, turns them
// into text and writes them out under varied headers. generated() holds the one instance the
// benchmarks share, so the costly build happens once, ahead of the timed loops. The scan benchmark
// compares its count with kGames, so the constant must match what is written.
constexpr int kGames = 100000;

// Twenty random games of 60 to 120 moves as the writer writes them, repeated
// with other players, events and rounds: about 77 MB.
class GeneratedFile {
 public:
  GeneratedFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "altai-pdn-bench-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    // name_ is set only once the file exists, so after a failure here the destructor has nothing
    // to remove.
    if (fd < 0) return;
    close(fd);
    name_ = pattern;

    auto game = std::make_unique<HeadlessGame>();
    // The fixed seed makes repeated runs measure the same games.
    std::mt19937 rng(7);
    std::vector<std::string> bodies;
    for (int g = 0; g < 20; ++g) {
      game->setup_position(3, kWhite, kInitialPositionText);
      const int plies = std::uniform_int_distribution<int>(60, 120)(rng);
      int side = kWhite;
      for (int p = 0; p < plies; ++p) {
        // Moves are read from list 0 below, so the ply goes back to 0 before each generation.
        game->ply = 0;
        const int n = game->generate_moves(side);
        if (n == 0) break;
        const Move m = game->move_list(0)[std::uniform_int_distribution<int>(0, n - 1)(rng)];
        game->make_move(m, side, 0);
        game->record_move(m, side);
        side = 1 - side;
      }
      // The moves and the Result line of the game, after its header.
      const std::string text = PdnGameText(*game, PdnHeader{"", "", "", "", "", "*", ""});
      // Keeps the second newline of the pair, so a body starts with the blank line that must
      // separate it from the header.
      bodies.push_back(text.substr(text.find("\n\n", 1) + 1));
    }
    std::FILE* file = std::fopen(name_.c_str(), "wb");
    if (file == nullptr) return;
    std::string chunk;
    for (int k = 0; k < kGames; ++k) {
      char header[512];
      // Game 1234, for example, gets event 12, date 2023.11.03, players 237 and 243 and round 13.
      // As 997 and 991 are coprime, no pair of players comes twice within 100,000 games.
      std::snprintf(header, sizeof header,
                    "\r\n[Event \"Tournoi %d\"]\r\n[Date \"2023.%02d.%02d\"]\r\n[Site \"Club\"]\r\n"
                    "[White \"Joueur %d\"]\r\n[Black \"Joueur %d\"]\r\n[Result \"*\"]\r\n"
                    "[Round \"%d\"]\r\n[GameType \"20\"]\r\n",
                    k / 100, k % 12 + 1, k % 28 + 1, k % 997, k % 991, k % 13 + 1);
      chunk += header;
      for (const char c : bodies[static_cast<size_t>(k) % bodies.size()]) {
        // The bodies have bare newlines; this gives them the CR LF endings the header already has.
        if (c == '\n') chunk += '\r';
        chunk += c;
      }
      // Written out about every megabyte, so the whole file is never held in memory.
      if (chunk.size() > (1u << 20)) {
        std::fwrite(chunk.data(), 1, chunk.size(), file);
        chunk.clear();
      }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    std::fclose(file);
  }
  ~GeneratedFile() {
    if (!name_.empty()) std::remove(name_.c_str());
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

const GeneratedFile& generated() {
  // Built on the first call and deleted from disk when the program ends.
  static const GeneratedFile file;
  return file;
}

void BM_PdnScan100000Games(benchmark::State& state) {
  const std::string& name = generated().name();
  auto game = std::make_unique<HeadlessGame>();
  PdnPicker picker(*game);
  int found = 0;
  for (auto _ : state) {
    found = picker.Lire_fichier(name);
    benchmark::DoNotOptimize(found);
  }
  if (found != kGames) state.SkipWithError("the scan did not find every game");
  state.counters["games"] = found;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(name));
}
BENCHMARK(BM_PdnScan100000Games)->Unit(benchmark::kMillisecond);

void BM_PdnSortByWhite(benchmark::State& state) {
  auto game = std::make_unique<HeadlessGame>();
  PdnPicker picker(*game);
  picker.Lire_fichier(generated().name());
  for (auto _ : state) {
    // Going back to file order gives every iteration the same starting order; the time reported
    // covers both sorts.
    picker.sort(PdnSort::White);
    picker.sort(PdnSort::FileOrder);
  }
  state.counters["games"] = picker.nb_PDN();
}
BENCHMARK(BM_PdnSortByWhite)->Unit(benchmark::kMillisecond);

void BM_PdnLoadGame(benchmark::State& state) {
  auto game = std::make_unique<HeadlessGame>();
  PdnPicker picker(*game);
  picker.Lire_fichier(generated().name());
  int k = 0;
  for (auto _ : state) {
    if (!picker.charger_partie(k)) state.SkipWithError("a generated game did not load");
    // Game k has body k % 20, so the first twenty games cover each body once.
    k = (k + 1) % 20;
  }
  state.counters["moves"] = game->record.block.move_count;
}
BENCHMARK(BM_PdnLoadGame)->Unit(benchmark::kMicrosecond);

}  // namespace
