/*
 * Reads a file whole into memory and replaces one whole on disk. A replacement is built in a
 * temporary file beside the target, flushed and closed, and only then renamed over it, so a
 * failure at an earlier step leaves the old contents in place.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace altai {

namespace {

void set_error(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

}  // namespace

ReadResult read_whole_file(const std::string& path, std::string& bytes, std::string* error) {
  bytes.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT) return ReadResult::Missing;
    set_error(error, path, errno);
    return ReadResult::Failed;
  }
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  // fclose may change errno, so the reason of the failed read is kept first.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    bytes.clear();
    set_error(error, path, err);
    return ReadResult::Failed;
  }
  return ReadResult::Ok;
}

bool write_file_atomically(const std::string& path, std::string_view bytes, std::string* error) {
  // mkstemp fills in the X's inside this string, so temp then holds the real name for rename and
  // unlink.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    set_error(error, path, errno);
    return false;
  }
  // mkstemp creates the file for its owner alone, hence the mode is set here.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  else fchmod(fd, 0644);

  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      set_error(error, path, errno);
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    // write may take fewer bytes than asked; the loop continues with the rest.
    p += n;
    left -= static_cast<size_t>(n);
  }
  const bool synced = fsync(fd) == 0;
  const int sync_err = errno;
  if (close(fd) != 0 || !synced) {
    set_error(error, path, synced ? errno : sync_err);
    unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    set_error(error, path, errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace altai
