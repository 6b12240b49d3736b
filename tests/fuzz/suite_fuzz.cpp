// Fuzz entry point: the test-positions file reader on any bytes, line by
// line; each decoded position is then searched as a test run does, at a
// small depth, whatever pieces it holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "analysis/test_suite.h"
#include "game/game_flow.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static altai::HeadlessGame* game = new altai::fuzz::StillClockGame;  // kept for every run
  altai::HeadlessGame& g = *game;
  g.bib_ouvertures = 0;
  g.max_depth_limit = 2;
  g.fixed_allocation = 1000000;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int searched = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    altai::SuiteTest test;
    if (!altai::decode_suite_line(line, test)) continue;
    require(test.position_chars.size() == altai::kSquares);
    require(test.expected.size() == 5);
    require(test.side == altai::kWhite || test.side == altai::kBlack);
    if (++searched > 4) continue;  // a few searches per input keep runs short
    g.setup_position(altai::kModeEngineBlack, altai::kWhite, altai::kInitialPositionText);
    g.set_board(test.position);
    g.sav_terrain = g.terrain;
    g.record.block.cursor = 10;
    g.ponder_active = 0;
    g.time_out = 0;
    g.stop_requested = 0;
    g.search_line.count = 0;
    g.machine_move(test.side);
    require(g.search_line.count >= 0);
  }
  return 0;
}
