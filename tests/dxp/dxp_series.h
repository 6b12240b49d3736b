// A DXP series on 127.0.0.1 between two altai-cli processes, our master
// against our slave, and the files the tests read after it.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxp/headless_dxp.h"
#include "tests/dxp/raw_peer.h"

namespace altai::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An empty folder named after name and the process in the temporary folder.
inline std::filesystem::path fresh_folder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The games of a PDN log in file order: header and move text of each.
struct PdnGame {
  std::string header, moves;
};
inline std::vector<PdnGame> games_of(const std::string& text) {
  std::vector<PdnGame> out;
  for (size_t at = text.find("[Event"); at != std::string::npos;) {
    const size_t next = text.find("[Event", at + 1);
    const std::string g = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    const size_t blank = g.find("\r\n\r\n");
    out.push_back({g.substr(0, blank), blank == std::string::npos ? "" : g.substr(blank + 4)});
    at = next;
  }
  return out;
}

// Our slave without a window, searching to depth without the book, set to
// listen on a free port of 127.0.0.1 (given in port); its logs and PDN files
// go to dir.
inline std::unique_ptr<HeadlessDxpGame> dxp_slave(const std::filesystem::path& dir, int depth,
                                                  int& port) {
  setenv("DXP_LOG_FILE", (dir / "dxp_lib.log").c_str(), 1);
  auto game = std::make_unique<HeadlessDxpGame>();
  game->bib_ouvertures = 0;
  game->max_depth_limit = depth;
  game->fixed_allocation = 1000000;
  DxpLink& link = game->link;
  link.library_name = ALTAI_LIBDXP;
  link.connection_log_path = (dir / "dxp.log").string();
  link.refused_move_log_path = (dir / "DXP.log").string();
  link.pdn_folder = (dir / "DXP").string();
  port = free_port();
  link.slave_host = "0:" + std::to_string(port);
  return game;
}

struct DxpSeries {
  int games = 1;
  int seconds = 120;         // each program's time limit
  int master_depth = 2;      // the slave searches to depth 2
  bool library_log = false;  // each program's library logs to lib.log
};

// The PDN logs of the two sides.
struct DxpLogs {
  std::string master, slave;
};

// Plays the series in dir (fresh): a copy of the program and its library,
// an altai.ini without the book asking for series.games games, the master
// Maitre working in m/ and the slave Esclave in s/. Both programs must end
// with status 0; a failure is recorded and the logs are then incomplete.
inline DxpLogs play_dxp_series(const std::filesystem::path& dir, const DxpSeries& series) {
  namespace fs = std::filesystem;
  fs::copy_file(ALTAI_CLI, dir / "altai-cli");
  fs::copy_file(ALTAI_LIBDXP, dir / "libdxp.so");
  std::ofstream(dir / "altai.ini") << "[config]\r\nbib_ouvertures=0\r\n[DXP]\r\nnb_parties="
                                   << series.games << "\r\n";
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "s");
  const std::string port = std::to_string(free_port());
  const std::string d = "'" + dir.string() + "'";
  const std::string run = std::string(series.library_log ? "DXP_LOG_FILE=lib.log " : "") +
                          "timeout " + std::to_string(series.seconds) + " ../altai-cli dxp ";
  const std::string command =
      "cd " + d + " && "
      "(cd s && " + run + "--slave " + port +
      " --name Esclave --depth 2 --timeout 30 >out 2>err; echo $? >rc) & "
      "(cd " + d + "/m && " + run + "--master 127.0.0.1:" + port +
      " --minutes 1 --moves 50 --name Maitre --depth " + std::to_string(series.master_depth) +
      " --timeout 30 >out 2>err; echo $? >rc); wait";
  DxpLogs logs;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "the series did not run: " << command;
    return logs;
  }
  EXPECT_EQ(read_file(dir / "m" / "rc"), "0\n") << read_file(dir / "m" / "err");
  EXPECT_EQ(read_file(dir / "s" / "rc"), "0\n") << read_file(dir / "s" / "err");
  for (const auto& e : fs::directory_iterator(dir / "DXP"))
    (e.path().filename().string().rfind("dxp_M_", 0) == 0 ? logs.master : logs.slave) =
        read_file(e.path());
  return logs;
}

}  // namespace altai::test
