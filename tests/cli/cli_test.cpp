// altai-cli run as a program: output formats, exit status and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs altai-cli through the shell and checks its exit status and both output streams line by
// line. run_cli sends stdout and stderr to two files, reads them back with lines_of and returns
// them in a CliRun; joined turns an argument or output list into the text shown when a check
// fails. The two file names depend on the process alone, so runs within one process must follow
// one another, as they do here. Exact values are compared where the output is fixed, and patterns
// where it varies from run to run.
struct CliRun {
  int status = -1;
  std::vector<std::string> out, err;
};

// A file that cannot be opened gives the same empty list as an empty file. Line ends are dropped,
// and a last line without one still counts.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs altai-cli with arguments (each single-quoted for the shell).
CliRun run_cli(const std::vector<std::string>& args) {
  // Tests may run side by side: one pair of files per process.
  std::string base = testing::TempDir();
  base += "altai_cli_";
  base += std::to_string(getpid());
  const std::string out = base + ".out";
  const std::string err = base + ".err";
  // ALTAI_CLI has to be a string literal, since it is joined to its quotes at compile time.
  std::string command = "'" ALTAI_CLI "'";
  // The quotes keep an empty argument as an argument of its own, which the case with an empty FEN
  // relies on. An argument must not hold a single quote, as that would end the quoting early.
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  CliRun r;
  // If the shell did not end by a normal exit there is no exit code, and -1 matches neither of the
  // expected values 0 and 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = lines_of(out);
  r.err = lines_of(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

// Positions saved by one run are fitted by another, several files one
// after the other; a file that is not of positions stops the fit.
TEST(Cli, TrainFitsThePositionsOfSeveralDataFiles) {
  const std::string base = testing::TempDir() + "altai_train_" + std::to_string(getpid());
  const std::string data = base + ".dat", text = base + ".txt", weights = base + ".wts";
  const CliRun made = run_cli({"train", "--games", "8", "--depth", "2", "--seed", "3", "--epochs",
                               "1", "--save-data", data, "--out", weights});
  ASSERT_EQ(made.status, 0) << joined(made.err);
  std::smatch m;
  // Stays -1 when no output line matches, so the check below catches a missing count as well as a
  // count of zero.
  long saved = -1;
  for (const std::string& line : made.out)
    if (std::regex_search(line, m, std::regex("^positions (\\d+) \\("))) saved = std::stol(m[1]);
  ASSERT_GT(saved, 0);

  // Giving the same file twice makes the expected totals exact: with 500 positions saved, two
  // lines must each report 500 read, and the sum must be 1000.
  const CliRun both = run_cli({"train", "--data", data, "--data", data, "--epochs", "1", "--out",
                               weights});
  ASSERT_EQ(both.status, 0) << joined(both.err);
  int read = 0;
  long fitted = -1;
  bool total = false;
  for (const std::string& line : both.out) {
    // Each matching line adds 1, so a file that is read only once is noticed.
    read += line == "positions " + std::to_string(saved) + " read from " + data;
    total = total || line == "positions " + std::to_string(2 * saved) + " in all";
    // The fitted and held-out parts are added, because together they must account for every
    // position read: 900 and 100 make 1000, for example.
    if (std::regex_search(line, m, std::regex("^fit: (\\d+) positions, (\\d+) held out")))
      fitted = std::stol(m[1]) + std::stol(m[2]);
  }
  EXPECT_EQ(read, 2) << joined(both.out);
  EXPECT_TRUE(total) << joined(both.out);
  EXPECT_EQ(fitted, 2 * saved);

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // next run reads it.
  std::ofstream(text) << "not positions\n";
  // The earlier runs were given this same output path. Without the removal, an old file would make
  // the check that the failed run leaves no weights meaningless.
  std::remove(weights.c_str());
  // The good file comes first, so the run must refuse the second one without having printed
  // anything about the first.
  const CliRun bad = run_cli({"train", "--data", data, "--data", text, "--out", weights});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.out.empty()) << joined(bad.out);
  ASSERT_EQ(bad.err.size(), 1u) << joined(bad.err);
  EXPECT_NE(bad.err[0].find(text), std::string::npos) << bad.err[0];
  EXPECT_FALSE(std::ifstream(weights).good());
  for (const std::string& f : {data, text, weights}) std::remove(f.c_str());
}

TEST(Cli, FortProfileWithABadWeightsFileSearchesWithTheStandardEvaluation) {
  const CliRun fort = run_cli({"search", "--profile", "fort", "--weights", "/nonexistent/w.wts",
                               "--depth", "4"});
  ASSERT_EQ(fort.status, 0);
  ASSERT_FALSE(fort.err.empty());
  // After the note of the missing four-piece databases.
  EXPECT_NE(fort.err.back().find("the standard evaluation is used"), std::string::npos)
      << fort.err.back();
  ASSERT_FALSE(fort.out.empty());
  EXPECT_EQ(fort.out.back().rfind("bestmove ", 0), 0u) << fort.out.back();
  // The standard profile's evaluation (fort's search has a tree of its own).
  const char* fen =
      "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
      ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24";
  const CliRun fort_eval = run_cli({"eval", fen, "--profile", "fort", "--weights",
                                    "/nonexistent/w.wts"});
  // The reference value: the same position with no profile and no weights named. Only the last
  // lines are compared, so notes before them do not matter.
  const CliRun standard = run_cli({"eval", fen});
  ASSERT_EQ(fort_eval.status, 0);
  ASSERT_EQ(standard.status, 0);
  ASSERT_FALSE(fort_eval.out.empty());
  ASSERT_FALSE(standard.out.empty());
  EXPECT_EQ(fort_eval.out.back(), standard.out.back());
}

TEST(Cli, FortSearchWithThreads) {
  const CliRun r = run_cli({"search", "--profile", "fort", "--threads", "3", "--depth", "7"});
  ASSERT_EQ(r.status, 0);
  // Nothing but the note of the data files not made here (the four-piece
  // databases, made on request only).
  for (const std::string& line : r.err)
    EXPECT_EQ(line.rfind("altai-cli: missing data files: ", 0), 0u) << line;
  ASSERT_EQ(r.out.size(), 7u);  // depths 2 to 7, then the move
  // The whole line must match. The score may be negative, and the move must be a quiet one between
  // two-digit squares.
  const std::regex last(R"(bestmove (\d\d-\d\d) score -?\d+ nodes (\d+) nps \d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out.back(), m, last)) << r.out.back();
  // (The helpers' nodes in the count are checked in the engine's tests: beside
  // the same search alone the total may be smaller, as the helpers' table
  // entries can spare the main search more than they add.)
  const CliRun alone = run_cli({"search", "--profile", "fort", "--depth", "7"});
  ASSERT_EQ(alone.status, 0);
  ASSERT_EQ(alone.out.size(), 7u);
  EXPECT_TRUE(std::regex_match(alone.out.back(), last)) << alone.out.back();
  // The table's size beside the threads: the same search, nothing more said.
  const CliRun sized =
      run_cli({"search", "--profile", "fort", "--threads", "3", "--hash", "40", "--depth", "7"});
  ASSERT_EQ(sized.status, 0);
  for (const std::string& line : sized.err)
    EXPECT_EQ(line.rfind("altai-cli: missing data files: ", 0), 0u) << line;
  ASSERT_EQ(sized.out.size(), 7u);
  EXPECT_TRUE(std::regex_match(sized.out.back(), last)) << sized.out.back();
  const std::regex standard_refused("altai-cli: search: --threads 2 needs --profile fort.*");
  const CliRun refused = run_cli({"search", "--threads", "2"});
  ASSERT_EQ(refused.err.size(), 1u);
  EXPECT_TRUE(std::regex_match(refused.err[0], standard_refused)) << refused.err[0];
}

TEST(Cli, BadArgumentsGiveOneLineAndStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"},
      {"perft"},
      {"perft", "x"},
      {"perft", "0"},
      {"perft", "-3"},
      {"perft", "101"},
      {"perft", "99999999999999999999"},
      {"perft", "2", "W:W99:B1"},
      {"perft", "2", "W:W31-50:B1-20", "extra"},
      {"perft", "2", "--bogus"},
      {"moves"},
      {"moves", ""},
      {"moves", "Q:W31:B1"},
      {"moves", "W:W31:B31"},
      {"moves", "W:W31-50:B1-20", "extra"},
      {"search", "--profile", "turbo"},
      {"search", "--depth", "2", "--profile"},
      {"bench", "--profile", "fort"},  // the bench is the standard engine's only
      {"search", "--threads", "0"},
      {"search", "--profile", "fort", "--threads", "65"},
      {"search", "--threads"},
      {"search", "--threads", "2"},  // the standard profile searches alone
      {"hub", "threads=2"},
      {"hub", "--profile", "fort", "threads=x"},
      {"match", "altai:threads=2", "altai"},
      {"search", "--profile", "fort", "--hash", "8"},
      {"search", "--profile", "fort", "--hash", "4097"},
      {"search", "--profile", "fort", "--hash", "lots"},
      {"search", "--hash", "64"},  // the standard profile's table has its own size
      {"hub", "hash=32"},
      {"hub", "--profile", "fort", "hash=2"},
      {"match", "altai:hash=32", "altai"},
      {"match", "altai:profile=fort,hash=99999", "altai"},
  };
  for (const auto& args : cases) {
    const CliRun r = run_cli(args);
    EXPECT_EQ(r.status, 2) << joined(args);
    EXPECT_TRUE(r.out.empty()) << joined(args);
    // Stops the test here if the count is wrong, because the next line reads the first message.
    ASSERT_EQ(r.err.size(), 1u) << joined(args);
    EXPECT_EQ(r.err[0].rfind("altai-cli: ", 0), 0u) << r.err[0];
  }
  // The FEN message says what is wrong.
  const CliRun r = run_cli({"moves", "W:W31:B31"});
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_NE(r.err[0].find("square 31 given twice"), std::string::npos) << r.err[0];
}

TEST(Cli, PerftLines) {
  const CliRun r = run_cli({"perft", "4"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.empty());
  ASSERT_EQ(r.out.size(), 4u);
  const std::regex line(R"(perft (\d+) (\d+) (\d+\.\d+) (\d+))");
  const char* nodes[] = {"9", "81", "658", "4265"};
  for (size_t d = 0; d < 4; ++d) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out[d], m, line)) << r.out[d];
    EXPECT_EQ(m[1].str(), std::to_string(d + 1));
    EXPECT_EQ(m[2].str(), nodes[d]);
  }
}

TEST(Cli, PerftRawAndDistinct) {
  // The king takes 37 and 23 and can land on 19, 14, 10 or 5. It can turn to the second capture
  // from 32 or from 28, so each result is generated twice: 8 raw moves, 4 distinct ones.
  CliRun r = run_cli({"perft", "1", "W:WK46:B23,37", "--raw"});
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(r.out[0].rfind("perft 1 8 ", 0), 0u) << r.out[0];
  r = run_cli({"perft", "1", "W:WK46:B23,37"});
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(r.out[0].rfind("perft 1 4 ", 0), 0u) << r.out[0];
}

TEST(Cli, PerftDivideSumsToTheTotal) {
  const CliRun r = run_cli({"perft", "3", "--divide"});
  ASSERT_EQ(r.status, 0);
  // Three lines for depths 1 to 3 come first, then one for each of the 9 opening moves.
  ASSERT_EQ(r.out.size(), 3u + 9u);
  const std::regex line(R"((\d\d-\d\d): (\d+))");
  uint64_t sum = 0;
  std::smatch m;
  for (size_t i = 3; i < r.out.size(); ++i) {
    ASSERT_TRUE(std::regex_match(r.out[i], m, line)) << r.out[i];
    sum += std::stoull(m[2]);
  }
  // The same depth 3 total as in PerftLines.
  EXPECT_EQ(sum, 658u);
  // The first divided move also pins the order in which the moves are listed.
  ASSERT_TRUE(std::regex_match(r.out[3], m, line));
  EXPECT_EQ(m[1].str(), "35-30");
}

TEST(Cli, MovesInGenerationOrder) {
  struct Case {
    const char* fen;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"W:W32:B1", {"32-28", "32-27"}},
      {"W:W27:B22", {"27x18 22"}},
      {"W:W28:B22,33,44", {"28x50 33 44"}},
      {"B:W41,42:B36", {"36x38 41 42"}},
      {"W:WK46,10:B23,37", {"46x19 37 23", "46x14 37 23", "46x19 37 23", "46x14 37 23"}},
      {"W:W46:B37,41", {}},
  };
  for (const Case& c : cases) {
    const CliRun r = run_cli({"moves", c.fen});
    EXPECT_EQ(r.status, 0) << c.fen;
    EXPECT_TRUE(r.err.empty()) << c.fen;
    // Whole lists are compared, so order and repeats count: the king's captures appear twice each.
    // The blocked man on 46 gives an empty list, still with status 0.
    EXPECT_EQ(r.out, c.lines) << c.fen;
  }
}

TEST(Cli, Help) {
  const CliRun r = run_cli({"help"});
  EXPECT_EQ(r.status, 0);
  ASSERT_FALSE(r.out.empty());
  EXPECT_NE(r.out[0].find("usage"), std::string::npos);
  std::string all;
  // The line ends are put back so that an option cannot be matched across two lines.
  for (const std::string& line : r.out) all += line + "\n";
  for (const char* option : {"--profile standard|fort", "--threads N", "--hash MIB", "--weights FILE"})
    EXPECT_NE(all.find(option), std::string::npos) << option;
}

}  // namespace
