// Fuzz entry point: the opening-book walker on any file. A game follows the
// book as long as it has a reply, the engine side changing each move; every
// book move chosen must be a legal move of the position, and the replies
// listed for the command line must be real records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "book/book_builder.h"
#include "engine/opening_book.h"
#include "game/game_flow.h"

namespace {

// A broken invariant names itself before the abort that libFuzzer reports.
#define require(ok)                                                        \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "%s:%d: %s does not hold\n", __FILE__, __LINE__, #ok); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The book file of this run, removed when the fuzzer ends normally.
  struct File {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("altai_book_fuzz_" + std::to_string(getpid()) + ".BIB"))
                           .string();
    ~File() { std::remove(path.c_str()); }
  };
  static const File file;
  const std::string& path = file.path;
  static altai::HeadlessGame* game = new altai::HeadlessGame;  // kept for every run
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr);
  require(std::fwrite(data, 1, size, f) == size);
  std::fclose(f);
  altai::HeadlessGame& g = *game;
  g.book.open(path);
  g.book.random.seed(size);
  require(g.book.is_open());
  g.setup_position(altai::kModeTwoPersons, altai::kWhite, altai::kInitialPositionText);

  std::vector<uint16_t> codes;
  for (int k = 0; k < 60; ++k) {
    const int side = k % 2 == 0 ? altai::kWhite : altai::kBlack;
    // The replies as the command line lists them: records of the file.
    for (const altai::BookRecord& r : altai::book_replies(g.book, codes))
      require(r.code != 0);
    g.prepare_human_turn(side);
    g.engine_side = side;
    altai::BookCandidate c[altai::kMaxBookCandidates];
    const int n = g.book_candidates(c);
    require(n >= 0 && n <= altai::kMaxBookCandidates);
    for (int i = 0; i < n; ++i) require(c[i].mark == '=' || c[i].mark == (side == altai::kWhite ? '+' : '-'));
    int index = -1, value = -1;
    if (!g.book_move(0, index, value)) break;
    require(n > 0);
    require(index >= 0 && index < g.move_count(0) && (value == 0 || value == 1));
    const altai::Move m = g.move_list(0)[index];
    codes.push_back(static_cast<uint16_t>(altai::book_code(m.from, m.to)));
    g.engine_side = 1 - side;
    require(g.play_human_move(index));
    require(g.record.block.move_count == k + 1);
  }
  return 0;
}
