// Runs altai-cli in a given working folder for the tests of its commands.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace altai::testing_support {

// Runs altai-cli with args (a shell word list) in folder; returns what it
// printed on both streams and sets status to its exit status.
inline std::string run_cli_in(const std::filesystem::path& folder, const std::string& args,
                              int& status) {
  const std::string out = (folder / "cli.out").string();
  const std::string command =
      "cd '" + folder.string() + "' && '" ALTAI_CLI "' " + args + " >'" + out + "' 2>&1";
  const int raw = std::system(command.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::filesystem::remove(out);
  return text.str();
}

}  // namespace altai::testing_support
