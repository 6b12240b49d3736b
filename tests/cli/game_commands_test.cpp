// altai-cli play and gmz run as programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// These tests run the play and gmz commands as separate processes, with stdin fed from a string.
// Most of them pass a .gmz file between steps: play saves it, or the test writes its bytes, and
// gmz then prints or refuses it. run removes only its own three stream files, so a test that makes
// a game file removes it itself.
struct CliRun {
  int status = -1;
  std::vector<std::string> out, err;
};

// The same name gives the same path throughout a process, which lets one run save a file and the
// next read it. The names in, out and err are taken by run.
std::string temp(const std::string& name) {
  return testing::TempDir() + "altai_game_cli_" + std::to_string(getpid()) + "_" + name;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs altai-cli with arguments (each single-quoted) and input on stdin.
CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
  const std::string in = temp("in"), out = temp("out"), err = temp("err");
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // shell opens it. With no input the program meets end of file at once instead of waiting on a
  // terminal.
  std::ofstream(in) << input;
  std::string command = "'" ALTAI_CLI "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " <'" + in + "' >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = lines_of(out);
  r.err = lines_of(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

TEST(PlayCommand, PersonsMovesFromInputSavedAndShown) {
  const std::string file = temp("game.gmz");
  // The second line is refused with one message and the game goes on, so four input lines give
  // three moves. The end of input ends the program with status 0.
  const CliRun play = run({"play", "--mode", "3", "--save", file}, "32-28\n19-24x\n19-23\n28x19\n");
  EXPECT_EQ(play.status, 0);
  EXPECT_EQ(play.out, (std::vector<std::string>{"1. 32-28", "... 19-23", "2. 28x19"}));
  ASSERT_EQ(play.err.size(), 1u);
  EXPECT_NE(play.err[0].find("19-24x is not a legal move"), std::string::npos);

  const CliRun gmz = run({"gmz", file});
  EXPECT_EQ(gmz.status, 0);
  // The count is in half-moves, while the list pairs them by number: 3 half-moves fill two rows,
  // the second padded where Black's move would stand.
  EXPECT_EQ(gmz.out, (std::vector<std::string>{
                         "position W:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,"
                         "50:B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
                         "side White", "mode 3", "clocks White 00:00:00 Black 00:00:00",
                         "moves 3", "  1 - 32-28  19-23", "  2 - 28x19       "}));
  std::remove(file.c_str());
}

TEST(PlayCommand, GameOfNoMovesSavesItsStart) {
  const std::string file = temp("start.gmz");
  // Both modes save to the same path, so the second save must replace the first: appending would
  // give 168 bytes.
  for (const char* mode : {"4", "2"}) {
    const CliRun play = run({"play", "--mode", mode, "--moves", "0", "--save", file});
    EXPECT_EQ(play.status, 0) << mode;
    EXPECT_TRUE(play.out.empty()) << mode;
    // Opened at its end, the file gives its size through tellg; a failed open gives -1 and fails
    // the check as well.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long>(in.tellg()), 84L) << mode;
    const CliRun gmz = run({"gmz", file});
    EXPECT_EQ(gmz.status, 0);
    EXPECT_EQ(gmz.out, (std::vector<std::string>{
                           "position W:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,"
                           "49,50:B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
                           "side White", std::string("mode ") + mode,
                           "clocks White 00:00:00 Black 00:00:00", "moves 0"}))
        << mode;
  }
  std::remove(file.c_str());
}

TEST(PlayCommand, DemonstrationPrintsEachRecordedMove) {
  const CliRun r = run({"play", "--moves", "2", "--time", "1"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.out.size(), 2u);
  // The engine picks the moves, so only their form is fixed: quiet or capture, two digits a
  // square.
  EXPECT_TRUE(std::regex_match(r.out[0], std::regex("1\\. [0-9]{2}[-x][0-9]{2}"))) << r.out[0];
  EXPECT_TRUE(std::regex_match(r.out[1], std::regex("\\.\\.\\. [0-9]{2}[-x][0-9]{2}"))) << r.out[1];
}

TEST(PlayCommand, BadArgumentsAreRefused) {
  // The first element names its type because the bare braces after it give the compiler nothing to
  // deduce from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"play", "--mode", "5"}, {"play", "--moves", "301"},
        {"play", "--time", "0"}, {"play", "--mode"}, {"play", "extra"}, {"gmz"}}) {
    const CliRun r = run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err[0].rfind("altai-cli: ", 0), 0u);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(GmzCommand, RefusedFileGivesTheReasonAndStatusTwo) {
  const std::string file = temp("bad.gmz");
  std::string bytes(84, '\0');
  bytes[52] = 1;
  // The count is stored low byte first: 0x90 is 144, and the 1 in the next byte adds 256, making
  // 400. The cast is needed as 0x90 does not fit a signed char.
  bytes[56] = static_cast<char>(0x90);  // 400 moves
  bytes[57] = 1;
  bytes[80] = 2;
  std::ofstream(file, std::ios::binary) << bytes;
  const CliRun r = run({"gmz", file});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  ASSERT_EQ(r.err.size(), 1u);
  EXPECT_EQ(r.err[0], "altai-cli: gmz: " + file + ": move count 400 outside 0 to 300");
  std::remove(file.c_str());
  // The file is gone by now, so this covers a path that cannot be opened.
  EXPECT_EQ(run({"gmz", file}).status, 2);
}

}  // namespace
