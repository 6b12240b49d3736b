/*
 * Asks the system about a path through stat, open and mkstemp, and words the refusal from the
 * outcome. Files that exist are opened and closed again with their contents untouched, while
 * places for new files go through try_new_file, which the output checks share. The append check
 * picks between the two ways by whether stat succeeds. An answer holds for the moment of the
 * check, so the caller's own open can still fail.
 */
#include "cli/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace altai::cli {

namespace {

bool is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a file name: "." for a bare name, "/" for "/name".
std::string folder_of(const std::string& path) {
  // For "games/a.pdn" the folder is "games". A slash at position 0 is kept, since cutting there
  // would leave an empty name.
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether a new file can be made in an existing folder: the permission bits
// alone would mislead (root, read-only file systems, access lists).
std::string try_new_file(const std::string& folder) {
  std::string probe = (folder.back() == '/' ? folder : folder + "/") + ".altai-probe-XXXXXX";
  // mkstemp writes the final name into probe and creates a file that did not exist before, so no
  // file of the user is replaced, and probe then holds the name to unlink.
  const int fd = mkstemp(probe.data());
  if (fd < 0) return "cannot write in the folder " + folder + ": " + std::strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return {};
}

}  // namespace

std::string check_input_file(const std::string& path) {
  if (path.empty()) return "an empty file name";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "no file " + path;
    return "cannot read " + path + ": " + std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
  // O_NONBLOCK keeps the check from hanging on a named pipe that has no writer yet.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
  close(fd);
  return {};
}

std::string check_output_file(const std::string& path) {
  if (path.empty()) return "an empty file name";
  if (path.back() == '/' || is_folder(path)) return path + " is a folder, not a file";
  const std::string folder = folder_of(path);
  if (!is_folder(folder)) return "no folder " + folder + " for " + path;
  return try_new_file(folder);
}

std::string check_append_file(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return check_output_file(path);
  if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file";
  // Without O_TRUNC the existing contents stay as they are, and without O_CREAT no file is made.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  close(fd);
  return {};
}

std::string check_output_folder(const std::string& path) {
  if (path.empty()) return "an empty folder name";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "no folder " + path;
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  return try_new_file(path);
}

}  // namespace altai::cli
