// altai-cli pdn: one line per game, the totals, the exit status, --write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "tests/pdn/pdn_test_support.h"

namespace altai {
namespace {

// out holds standard output line by line without line ends, err holds standard error as one text.
struct CliRun {
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

// Runs altai-cli in dir (where it writes PDN.log) with the arguments.
CliRun run_cli(const test::ScratchDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.file("cli.out"), err = dir.file("cli.err");
  // The cd makes the log land in the scratch directory, and means that a relative ALTAI_CLI would
  // be looked up there. Each argument is put in single quotes for the shell, so none may contain a
  // single quote itself.
  std::string command = "cd '" + dir.file("") + "' && '" ALTAI_CLI "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  CliRun r;
  // A run ended by a signal has no exit status; -1 cannot be mistaken for one, as those are 0 to
  // 255.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream lines(test::read_file(out));
  for (std::string line; std::getline(lines, line);) r.out.push_back(line);
  r.err = test::read_file(err);
  return r;
}

// In the second game 18-23 fills square 23, so the next move 28-23 is illegal: two of its three
// moves can be played, shown as 2/3.
const char kTwoGames[] =
    "[Event \"E\"]\n[White \"Jan\"]\n[Black \"Piet\"]\n[Result \"1-0\"]\n\n1. 32-28 19-23 1-0\n\n"
    "[White \"Ann\"]\n[Black \"Bo\"]\n[Result \"*\"]\n\n1. 32-28 18-23 2. 28-23 *\n\n";

TEST(PdnCli, OneLinePerGameAndTheTotals) {
  test::ScratchDir dir;
  const std::string file = dir.file("in.pdn");
  test::write_file(file, kTwoGames);
  const CliRun r = run_cli(dir, {"pdn", file, "--write", dir.file("out.pdn")});
  // The status is 1 as soon as one game fails, even though the other one loaded; 0 needs every
  // game loaded, and 2 is for a run that could list no game.
  EXPECT_EQ(r.status, 1) << "a game failed";
  EXPECT_EQ(r.out, (std::vector<std::string>{
                       "1 Jan - Piet 1-0 2/2 ok",
                       "2 Ann - Bo * 2/3 failed: game 2, move 2.: 28-23 is not legal",
                       "games 2 loaded 1 failed 1"}));
  EXPECT_EQ(test::read_file(dir.file("PDN.log")),
            "coup : 28-23\r\nPartie 2, coup 2. : 28-23 n'est pas légal\r\n");

  // The loaded game was appended to OUT and reads back alone.
  const CliRun again = run_cli(dir, {"pdn", dir.file("out.pdn")});
  EXPECT_EQ(again.status, 0);
  ASSERT_EQ(again.out.size(), 2u);
  EXPECT_EQ(again.out[0], "1 Jan - Piet 1-0 2/2 ok");
  EXPECT_EQ(again.out[1], "games 1 loaded 1 failed 0");
}

// Each case here ends with status 2; where a file was named but gave no game, the reason goes to
// standard error and standard output stays empty, without even a line of totals.
TEST(PdnCli, BadArgumentsAndFiles) {
  test::ScratchDir dir;
  EXPECT_EQ(run_cli(dir, {"pdn"}).status, 2);
  EXPECT_EQ(run_cli(dir, {"pdn", "a", "b"}).status, 2);
  EXPECT_EQ(run_cli(dir, {"pdn", "a", "--write"}).status, 2);
  EXPECT_EQ(run_cli(dir, {"pdn", "a", "--frob"}).status, 2);

  const CliRun missing = run_cli(dir, {"pdn", dir.file("none.pdn")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(missing.err.find("no file "), std::string::npos) << missing.err;

  const std::string empty = dir.file("empty.pdn");
  test::write_file(empty, "no game here, only words\n{ and a comment }\n");
  const CliRun none = run_cli(dir, {"pdn", empty});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.out.empty());
  EXPECT_NE(none.err.find("no game in"), std::string::npos) << none.err;
}

}  // namespace
}  // namespace altai
