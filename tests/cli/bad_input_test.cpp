// altai-cli given bad input at every edge: each case prints one line on
// stderr and ends with status 2 before any work is done (nothing on stdout,
// no output file made).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pdn/pdn_test_support.h"

namespace altai {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out;
  std::vector<std::string> err;
};

CliRun run_cli(const test::ScratchDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.file("cli.out"), err = dir.file("cli.err");
  std::string command = "cd '" + dir.file("") + "' && '" ALTAI_CLI "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " </dev/null >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = test::read_file(out);
  std::istringstream lines(test::read_file(err));
  for (std::string line; std::getline(lines, line);) r.err.push_back(line);
  fs::remove(out);
  fs::remove(err);
  return r;
}

bool takes_new_file(const std::string& folder) {
  const std::string probe = folder + "/probe";
  std::ofstream f(probe);
  const bool ok = static_cast<bool>(f);
  f.close();
  fs::remove(probe);
  return ok;
}

const char kGame[] =
    "[Event \"E\"]\n[White \"Jan\"]\n[Black \"Piet\"]\n[Result \"1-0\"]\n\n1. 32-28 19-23 1-0\n\n";

TEST(CliBadInput, OneLineOnStderrAndStatusTwoBeforeAnyWork) {
  test::ScratchDir scratch;
  const std::string d = scratch.file("");
  const std::string dir = d.substr(0, d.size() - 1);  // without the trailing slash
  const std::string game = scratch.file("g.pdn");
  test::write_file(game, kGame);

  // A folder that takes no new file: our own made read-only, or, for root
  // (who writes anywhere the permissions say no), a read-only system folder.
  const std::string own_ro = scratch.file("ro");
  fs::create_directory(own_ro);
  test::write_file(own_ro + "/suite.txt", "Coup 1: nn....n..........nn........bb....b.....b....bb.... B 29-23\n");
  chmod(own_ro.c_str(), 0555);
  std::string ro;
  if (!takes_new_file(own_ro))
    ro = own_ro;
  else if (fs::is_directory("/sys") && !takes_new_file("/sys"))
    ro = "/sys";

  struct Case {
    std::vector<std::string> args;
    std::string says;           // part of the message
    std::string must_not_exist;  // an output that is not made
    bool needs_ro = false;      // a row for the read-only folder
    bool needs_own_ro = false;  // ... that must hold a file of ours
  };
  const std::vector<Case> cases = {
      // A folder or a missing file as the opening book.
      {{"search", "--book", dir, "--depth", "1"}, "is a folder, not a file", ""},
      {{"book", "probe", "--book", dir}, "is a folder, not a file", ""},
      {{"search", "--book", dir + "/none.bib"}, "no file " + dir + "/none.bib", ""},
      {{"book", "probe", "--book", dir + "/none.bib"}, "no file " + dir + "/none.bib", ""},
      // pdn: what it reads and what it appends to.
      {{"pdn", dir + "/none.pdn"}, "no file", ""},
      {{"pdn", dir}, "is a folder", ""},
      {{"pdn", "/dev/null"}, "no game in /dev/null", ""},
      {{"pdn", game, "--write", dir + "/no/out.pdn"}, "no folder " + dir + "/no", ""},
      {{"pdn", game, "--write", ro + "/out.pdn"}, "cannot write in the folder", "", true},
      {{"pdn", game, "--write", dir}, "is a folder", ""},
      // book build: the output first, then every input.
      {{"book", "build", dir + "/no/x.bib", game}, "no folder", ""},
      {{"book", "build", dir + "/x.bib", dir + "/none.pdn"}, "no file", dir + "/x.bib"},
      {{"book", "build", dir + "/x.bib", dir}, "is a folder", dir + "/x.bib"},
      {{"book", "probe", "--book", dir + "/none.bib", "32-28"}, "no file", ""},
      // egdb generate and analyse.
      {{"egdb", "generate", ro}, "cannot write in the folder", "", true},
      {{"egdb", "generate", dir + "/no"}, "no folder", ""},
      {{"analyse", dir + "/none.pdn"}, "no file", ""},
      {{"analyse", dir}, "is a folder", ""},
      {{"analyse", game, "--game", "99"}, "holds 1 game(s), not 99", dir + "/analyse.html"},
      {{"analyse", game, "--out", dir + "/no"}, "no folder", ""},
      {{"analyse", game, "--out", game}, "is not a folder", ""},
      {{"analyse", game, "--out", ro}, "cannot write in the folder", "", true},
      // play: the save path is checked before the game.
      {{"play", "--moves", "4", "--time", "1", "--save", dir + "/no/g.gmz"}, "no folder", ""},
      {{"play", "--moves", "4", "--time", "1", "--save", dir}, "is a folder", ""},
      {{"play", "--moves", "4", "--time", "1", "--save", ro + "/g.gmz"}, "cannot write", "", true},
      // suite: the positions, and the folder its results go to.
      {{"suite", dir + "/none.txt"}, "no file", ""},
      {{"suite", dir}, "is a folder", ""},
      {{"suite", own_ro + "/suite.txt"}, "cannot write in the folder", "", true, true},
      // dxp: one-line usage, and host and port checked before connecting.
      {{"dxp"}, "usage: altai-cli dxp", ""},
      {{"dxp", "--master"}, "needs the peer's HOST", ""},
      {{"dxp", "--master", "127.0.0.1", "--slave"}, "exclude each other", ""},
      {{"dxp", "--master", "127.0.0.1:99999"}, "bad port \"99999\"", ""},
      {{"dxp", "--master", "127.0.0.1:abc"}, "bad port \"abc\"", ""},
      {{"dxp", "--master", ":abc"}, "no host given", ""},
      {{"dxp", "--master", ""}, "no host given", ""},
      {{"dxp", "--master", "0"}, "the master connects", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += " [" + a + "]";
    if (c.needs_ro && (ro.empty() || (c.needs_own_ro && ro != own_ro))) {
      std::printf("skipped for want of a read-only folder:%s\n", shown.c_str());
      continue;
    }
    const CliRun r = run_cli(scratch, c.args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    if (!c.must_not_exist.empty()) {
      EXPECT_FALSE(fs::exists(c.must_not_exist)) << shown;
    }
    EXPECT_EQ(r.err.size(), 1u) << shown << "\n" << ::testing::PrintToString(r.err);
    if (r.err.empty()) continue;
    EXPECT_EQ(r.err[0].rfind("altai-cli: ", 0), 0u) << r.err[0];
    EXPECT_NE(r.err[0].find(c.says), std::string::npos) << shown << "\n" << r.err[0];
  }
  // Nothing was left behind in the scratch folder but the inputs.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"g.pdn", "ro"}));
  chmod(own_ro.c_str(), 0755);
}

}  // namespace
}  // namespace altai
