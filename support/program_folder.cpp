/*
 * Finds the running executable through /proc, so it depends on Linux, and falls back to a per-user
 * configuration folder when the executable's own folder is not writable.
 */
#include "support/program_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace altai {

std::string executable_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  return exe.parent_path().string();
}

std::string program_folder() {
  const std::string exe = executable_folder();
  if (access(exe.c_str(), W_OK) == 0) return exe;

  std::filesystem::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value would depend on the working folder, so it counts as unset, as an empty one
  // does.
  if (xdg && *xdg == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::filesystem::path(home && *home ? home : ".") / ".config";
  }
  const std::filesystem::path folder = config / "altai";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

}  // namespace altai
