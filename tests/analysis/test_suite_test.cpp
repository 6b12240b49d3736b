// The test-suite runner: decoding of the lines, the results file's name and
// layout, an empty file, a stop.
#include "analysis/test_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "../engine/run_cli.h"
#include "game/game_flow.h"

namespace altai {
namespace {

namespace fs = std::filesystem;

// Four shots of our own; the third line's expected move is wrong on purpose.
const char* const kShots[] = {
    "Coup 1: nn....n..........nn........bb....b.....b....bb.... B 29-23\r\n",
    "Coup 2: ....n....n..n.......nn........bb.....b..b.b.....b. B 32-27\r\n",
    "Coup 3: ....nn....n.....n....nn........bb..........b....bb N 22-27\r\n",
    "Coup 4: .n.....n.n..n.....nn........bb.......b..b....b.... N 19-24\r\n",
};

// Binary mode keeps each carriage return, which the layout checks compare byte for byte. A file
// that cannot be opened gives an empty string rather than an error.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The day follows the machine's time zone, so the expected names and headers are computed with
// this helper instead of being written out. The ten characters and their terminator fit the buffer
// of 16.
std::string date_of(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[16];
  std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
  return b;
}

// The search resumes one character after each hit, so overlapping matches count too. Patterns made
// of a repeated character therefore need an anchor: 70 dashes followed by a line end match once
// per rule, whatever the run's length.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class TestSuiteRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs running at the same time out of each
    // other's folders.
    dir = fs::temp_directory_path() /
          ("altai_suite_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an interrupted run could still hold a results file, which would push the
    // next name to a numbered one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    game = std::make_unique<HeadlessGame>();
    game->bib_ouvertures = 0;
    game->fixed_allocation = 1000;  // the depth ends each search
    game->max_depth_limit = 6;
    view.message = [this](const std::string& t) { messages.push_back(t); };
    view.progress = [this](const std::string& t) { progress.push_back(t); };
  }
  // This also runs after a failed ASSERT, which leaves only the test body, so the folder goes in
  // that case too.
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    // The stream is a temporary destroyed at the end of this statement, so the text is flushed and
    // the file closed before the runner opens it.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  fs::path dir;
  std::unique_ptr<HeadlessGame> game;
  SuiteView view;
  std::vector<std::string> messages, progress;
  const std::time_t now = 1684300000;  // 2023-05-17 around noon
};

// Six lines go in. The title has no colon and the last line is too short, so both are reported as
// undecodable and left out of the total. Four tests remain, of which the third misses, giving 3
// found.
TEST_F(TestSuiteRunner, FourTestsThreeFoundWithDecodingFailures) {
  std::string text = "Suite of four\r\n";
  for (const char* l : kShots) text += l;
  text += "Court: ..nn B 32-28\r\n";  // a colon, but too short for its fields
  const fs::path positions = write("shots.txt", text);

  const SuiteOutcome o = run_test_suite(*game, positions.string(), view, now);
  ASSERT_TRUE(o.ran);
  EXPECT_EQ(o.found, 3);
  EXPECT_EQ(o.tests, 4);
  EXPECT_FALSE(o.stopped);
  EXPECT_EQ(o.results_path, positions.string() + "." + date_of(now) + ".txt");

  const std::string r = read_all(o.results_path);
  // Header.
  const std::string header_tail = "\r\nAltai : Série de tests : fichier " + positions.string() +
                                  "\r\nCadence 50 cps/3 min\r\n\r\nOptions Moteur : \r\n"
                                  "* Altai Révision : V 3.X.4\r\n. Tri History\r\n"
                                  ". Extented Futility Pruning : niveau_test = 2, fen = 600\r\n"
                                  ". Quiescence Search\r\n. Elagage Tact 3 Sans prises\r\n\r\n\r\n";
  // Searching backwards from position 0 can match only at the start, so this means "begins with".
  // The time that follows the date is left unchecked.
  EXPECT_EQ(r.rfind(date_of(now) + " ", 0), 0u);
  EXPECT_NE(r.find(header_tail), std::string::npos) << r.substr(0, 400);
  // Each line as read followed by its own end, so an empty line after it.
  EXPECT_NE(r.find("Suite of four\r\n\r\nPb de décodage de la position\r\n"), std::string::npos);
  EXPECT_NE(r.find("Court: ..nn B 32-28\r\n\r\nPb de décodage de la position\r\n"),
            std::string::npos);
  // The match is case-sensitive, so the lower-case "trouvés" of the closing line is not counted.
  EXPECT_EQ(count_of(r, "TROUVE\r\n"), 3u);
  // The missed test: its board in rows of five, then NON and the dashes.
  const std::string board = "\r\n . . . . n \r\nn . . . . \r\n n . . . . \r\n. n . . . \r\n . n n . . "
                            "\r\n. . . . . \r\n . b b . . \r\n. . . . . \r\n . . . b . \r\n. . . b b "
                            "\r\nNON\r\n" + std::string(70, '-') + "\r\n";
  // The 50 characters of the third shot are cut into ten rows, with alternate rows shifted by one
  // space. Its white man at index 43, for example, is the fourth square of the ninth row.
  EXPECT_NE(r.find(board), std::string::npos);
  // A rule closes each decoded test, found or missed; the two undecodable lines add none.
  EXPECT_EQ(count_of(r, std::string(70, '-') + "\r\n"), 4u);
  // The engine's report lines went into the file.
  std::regex report_line(R"(\r\n[ 0-9]\d - \d\d:\d\d:\d\d [ +-]+\d+ +\d+ +\d+ +\d+\.\d\d% +\d+ n/s : 29-23 18x29 34x14 )");
  EXPECT_TRUE(std::regex_search(r, report_line));
  const std::string last = "3 trouvés sur 4 tests, soit  75.00 %\r\n";
  // With a shorter text the unsigned subtraction below would wrap and substr would throw, so the
  // test has to end here.
  ASSERT_GE(r.size(), last.size());
  EXPECT_EQ(r.substr(r.size() - last.size()), last);

  // One progress line per decoded test. The size is asserted first because the third entry is read
  // next: two hits, then the miss, hence 2 of 3 and 66.67.
  ASSERT_EQ(progress.size(), 4u);
  EXPECT_EQ(progress[2], " ==> trouvés : 2 sur 3, soit  66.67 %\n");
  EXPECT_EQ(messages.front(), o.results_path);
  EXPECT_EQ(messages.back(), "La série de tests est terminée\n");
  // The game outlives the run, so it must not keep a pointer to the run's results file.
  EXPECT_EQ(game->results_file, nullptr);
}

// The same time is passed to each run, so the three share one base name and only the files already
// present decide the suffix. One game object also has to serve successive runs.
TEST_F(TestSuiteRunner, SecondRunTheSameDayTakesNumberedNames) {
  const fs::path positions = write("p.txt", kShots[0]);
  const std::string base = positions.string() + "." + date_of(now);
  EXPECT_EQ(run_test_suite(*game, positions.string(), view, now).results_path, base + ".txt");
  EXPECT_EQ(run_test_suite(*game, positions.string(), view, now).results_path, base + ".1.txt");
  EXPECT_EQ(run_test_suite(*game, positions.string(), view, now).results_path, base + ".2.txt");
  EXPECT_TRUE(fs::exists(base + ".txt") && fs::exists(base + ".1.txt"));
}

TEST_F(TestSuiteRunner, FileWithoutTestsEndsWithoutDividingByZero) {
  // Three ways to have no test: no line at all, lines without a colon, and a colon with no fields
  // after it.
  for (const std::string text : {"", "no colon here\r\nnor here\r\n", "x:\r\n"}) {
    const fs::path positions = write("empty.txt", text);
    const SuiteOutcome o = run_test_suite(*game, positions.string(), view, now);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.tests, 0);
    const std::string r = read_all(o.results_path);
    // The percentage is padded to six characters, so 0.00 has three spaces before it where 75.00
    // has two.
    const std::string last = "0 trouvés sur 0 tests, soit   0.00 %\r\n";
    EXPECT_EQ(r.substr(r.size() - last.size()), last);
    fs::remove(o.results_path);
  }
}

TEST_F(TestSuiteRunner, MissingPositionsFileChangesNothing) {
  const SuiteOutcome o = run_test_suite(*game, (dir / "nothing.txt").string(), view, now);
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(messages, std::vector<std::string>{"Pb d'ouverture de fichier de positions de tests"});
  // The positions file must be opened before the results file is created, otherwise an empty
  // report would be left here.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(TestSuiteRunner, StopDuringASearchEndsTheRunAfterThatTest) {
  std::string text;
  for (const char* l : kShots) text += l;
  const fs::path positions = write("stop.txt", text);
  game->max_depth_limit = 0;
  game->fixed_allocation = 1000;
  // The stop is held back until the engine has reported once, so it lands inside a search and not
  // before the first one.
  bool searching = false;
  game->on_search_info = [&](const SearchReport&, const std::string&) { searching = true; };
  game->on_pump = [&] {
    if (searching) game->user_stop = 1;
  };
  const SuiteOutcome o = run_test_suite(*game, positions.string(), view, now);
  ASSERT_TRUE(o.ran);
  EXPECT_TRUE(o.stopped);
  // The interrupted test still counts in the total, and the other three are not started.
  EXPECT_EQ(o.tests, 1);
  // The runner must clear the flag itself, or a later search on the same game would find the stop
  // still set.
  EXPECT_EQ(game->user_stop, 0);
  EXPECT_EQ(messages.back(), "La série de tests est terminée par arrêt de l'utilisateur\n");
  const std::string r = read_all(o.results_path);
  // The number found is left out of the pattern, since it depends on what the search had reached
  // when it was cut.
  EXPECT_NE(r.find("trouvés sur 1 tests"), std::string::npos);
}

TEST(SuiteLine, Decoding) {
  SuiteTest t;
  const std::string squares = "nn....n..........nn........bb....b.....b....bb....";
  ASSERT_TRUE(decode_suite_line("label: " + squares + " B 29-23", t));
  // The letters are French initials: B is White and N is Black, for the side as for the pieces.
  // Lower case is a man, upper case a king.
  EXPECT_EQ(t.side, kWhite);
  EXPECT_EQ(t.expected, "29-23");
  EXPECT_EQ(t.position[0], kBlackMan);
  EXPECT_EQ(t.position[28], kWhiteMan);
  EXPECT_EQ(t.position[2], kEmpty);
  // Kings, the side, and characters outside the table keeping the initial piece.
  ASSERT_TRUE(decode_suite_line(": ?BN" + std::string(47, '.') + "?x?19x24 trailing", t));
  EXPECT_EQ(t.position[0], kBlackMan);  // '?' on square 1: the initial black man
  EXPECT_EQ(t.position[1], kWhiteKing);
  EXPECT_EQ(t.position[2], kBlackKing);
  // After the colon come a separator, 50 squares, a separator, the side, a separator and five
  // characters of move. Here both later separators are '?', and the side letter x, which is not B,
  // gives Black. The text after the fifth move character is dropped.
  EXPECT_EQ(t.side, kBlack);
  EXPECT_EQ(t.expected, "19x24");
  // No colon, or fields cut short (by one character, or at the line end).
  EXPECT_FALSE(decode_suite_line("no colon " + squares + " B 29-23", t));
  EXPECT_FALSE(decode_suite_line("a: " + squares + " B 29-2", t));
  // The carriage return must not be taken as the fifth character of the move.
  EXPECT_FALSE(decode_suite_line("a: " + squares + " B 29-2\r\n", t));
  EXPECT_FALSE(decode_suite_line("a:", t));
}

TEST(SuiteLine, ResultsFileNameNumbersAndLengthLimit) {
  std::set<std::string> present = {"t.2023-05-17.txt", "t.2023-05-17.1.txt"};
  // Existence is asked through a callback, so the numbering is tested on a set of names without
  // touching the disk.
  auto exists = [&](const std::string& n) { return present.count(n) > 0; };
  EXPECT_EQ(results_file_name("t", "2023-05-17", exists), "t.2023-05-17.2.txt");
  EXPECT_EQ(results_file_name("u", "2023-05-17", exists), "u.2023-05-17.txt");
  // A name that would be too long is reported as an empty string, not shortened.
  EXPECT_EQ(results_file_name(std::string(260, 'a'), "2023-05-17", exists), "");
}

TEST(SuiteCli, RunsTheShippedSuite) {
  const fs::path dir = fs::temp_directory_path() / ("altai_suite_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The results file is written beside the positions file, so the suite is copied to keep the
  // source tree unchanged.
  fs::copy_file(fs::path(ALTAI_SOURCE_DIR) / "data" / "suite_coups.txt", dir / "suite.txt");
  // Starts at a value no check expects, so a status that was not filled in fails the test.
  int status = -1;
  const std::string out =
      testing_support::run_cli_in(dir, "suite suite.txt --minutes 1 --moves 60", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(" ==> trouvés : 1 sur 1, soit 100.00 %"), std::string::npos) << out;
  EXPECT_NE(out.find("4 trouvés sur 4 tests, soit 100.00 %"), std::string::npos) << out;
  EXPECT_NE(testing_support::run_cli_in(dir, "suite", status).find("usage"), std::string::npos);
  EXPECT_EQ(status, 2);
  testing_support::run_cli_in(dir, "suite missing.txt", status);
  // A missing positions file ends with the same status as a missing argument.
  EXPECT_EQ(status, 2);
  fs::remove_all(dir);
}

// One white king against forty black kings, a line the fuzzer once found:
// the material alone exceeded the search's window and stopped the program.
TEST(SuiteCli, KingAgainstFortyKingsIsSearched) {
  const fs::path dir =
      fs::temp_directory_path() / ("altai_suite_kings_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(ALTAI_SOURCE_DIR) / "tests/fuzz/corpus_suite/king_against_forty_kings.txt",
                dir / "kings.txt");
  int status = -1;
  const std::string out = testing_support::run_cli_in(dir, "suite kings.txt --moves 60", status);
  // The output is already in memory, so the folder can go before the checks.
  fs::remove_all(dir);
  EXPECT_EQ(status, 0) << out;
  // What matters is that the search finishes and the line is counted as a test; the expected move
  // is not found.
  EXPECT_NE(out.find("0 trouvés sur 1 tests"), std::string::npos) << out;
}

}  // namespace
}  // namespace altai
