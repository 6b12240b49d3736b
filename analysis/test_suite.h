// Test suites: a file of positions, each with the move the engine should
// find; the engine plays each one under the current time control and the
// verdicts go into a results file beside the positions file.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "game/altai.h"

namespace altai {

// One test decoded from a positions-file line.
struct SuiteTest {
  Board position{};      // squares the line does not name keep the initial piece
  std::string position_chars;  // the 50 square characters as written
  int side = kWhite;     // "B" White, anything else Black
  std::string expected;  // five characters, "32-28"
};

// Decodes the part of line after its first colon: a separator, 50 square
// characters (".", "b", "B", "n", "N"), a separator, the side, a separator
// and the expected move. False when the line has no colon or is too short
// for these fields.
bool decode_suite_line(std::string_view line, SuiteTest& test);

// The five lines describing the engine in the results file's header.
std::string engine_options_text();

// "<positions>.<date>.txt", or "<positions>.<date>.<n>.txt" with the first
// n from 1 whose file does not exist; empty when no name fits in 260 bytes.
std::string results_file_name(const std::string& positions, const std::string& date,
                              const std::function<bool(const std::string&)>& exists);

// Where a run shows things: message boxes and the progress strip.
struct SuiteView {
  std::function<void(const std::string&)> message;
  std::function<void(const std::string&)> progress;
};

struct SuiteOutcome {
  bool ran = false;     // the results file was written
  bool stopped = false;  // ended by user_stop
  int found = 0;
  int tests = 0;
  std::string results_path;
};

// Runs every test of the positions file on game (results lines come from
// game's show_search_info through write_results_line). now gives the date
// of the file name and the header. Bad files give a message and nothing else.
SuiteOutcome run_test_suite(ALTAI& game, const std::string& positions_path,
                            const SuiteView& view, std::time_t now = std::time(nullptr));

}  // namespace altai
