// Fuzz entry point: the endgame-table loader on any nine files, then the
// probe and a short search on endings of two and three pieces. The input's
// first nine bytes give each file's length (0: no file, 255: whole), the
// rest fills the files over and over.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/endgame_databases.h"
#include "game/game_flow.h"
#include "game/mailbox.h"
#include "rules/fen.h"
#include "tests/fuzz/still_clock.h"

namespace {

// A broken invariant names itself before the abort that libFuzzer reports.
#define require(ok)                                                        \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #ok); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

// The tables are opened from the working folder: a folder of our own,
// removed when the fuzzer ends normally.
struct Folder {
  Folder()
      : dir(std::filesystem::temp_directory_path() /
            ("altai_egdb_fuzz_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::current_path(dir.parent_path(), ec);
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

// Endings to look up and to search: White to move in each.
constexpr const char* kEndings[] = {
    "W:WK46:BK5",     "W:W28:BK3",    "W:WK10:B40",   "W:W33:B18",      "W:WK1,K50:BK23",
    "W:WK12,K44:B7",  "W:WK30,7:BK2", "W:WK4,36:B12", "W:W40,45:BK20",  "W:W31,32:B19",
    "B:WK46:BK5",     "B:W28,K3:B37", "B:W6:BK23,K41", "B:W16:B44,45",  "B:WK50:BK1,K2",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  static altai::HeadlessGame* game = new altai::fuzz::StillClockGame;  // kept for every run
  if (size < altai::kEndgameTableCount) return 0;
  const uint8_t* fill = data + altai::kEndgameTableCount;
  const size_t fill_size = size - altai::kEndgameTableCount;
  int whole = 0;
  std::vector<uint8_t> bytes;
  for (int t = 0; t < altai::kEndgameTableCount; ++t) {
    const altai::EndgameFile& f = altai::kEndgameFiles[t];
    std::filesystem::remove(f.name);
    if (data[t] == 0) continue;
    const size_t length = data[t] == 255 ? f.size : f.size * data[t] / 256;
    bytes.assign(length, 0);
    // The fill repeated, a block at a time (a loop per byte would cost more
    // than the rest of the run).
    for (size_t at = 0; fill_size > 0 && at < length; at += fill_size)
      std::memcpy(bytes.data() + at, fill, std::min(fill_size, length - at));
    std::FILE* out = std::fopen(f.name, "wb");
    require(out != nullptr);
    require(std::fwrite(bytes.data(), 1, length, out) == length);
    std::fclose(out);
    if (length == f.size) ++whole;
  }
  altai::HeadlessGame& g = *game;
  require(g.load_endgame_tables() == whole);

  for (const char* text : kEndings) {
    altai::Position p;
    std::string error;
    require(altai::read_fen(text, p, error));
    g.set_board(p.board);
    int score = 0;
    if (g.endgame_probe(p.side, 1, score)) require(score > -20000 && score < 20000);
  }
  // A short search of one ending per run, through the game flow.
  const char* text = kEndings[fill_size % std::size(kEndings)];
  altai::Position p;
  std::string error;
  require(altai::read_fen(text, p, error));
  altai::D_BAL mailbox(g);
  g.bib_ouvertures = 0;
  g.max_depth_limit = 4;
  g.fixed_allocation = 1000000;
  g.setup_position(altai::kModeDemo, p.side, altai::write_position_text(p.board));
  require(mailbox.dispatch_one());
  require(g.record.block.move_count == 1);
  g.ply = 0;
  return 0;
}
