#include "support/data_files.h"

#include <sys/stat.h>

#ifndef ALTAI_DATA_DIR
#define ALTAI_DATA_DIR "/usr/local/share/altai"
#endif

namespace altai {

std::string installed_data_folder() { return ALTAI_DATA_DIR; }

namespace {

// A folder opens for reading too, then fails at the first read: not a file.
FilePtr open_regular(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  struct stat st {};
  if (f && (fstat(fileno(f.get()), &st) != 0 || S_ISDIR(st.st_mode))) f.reset();
  return f;
}

}  // namespace

FilePtr open_data_file(const std::string& name) {
  FilePtr f = open_regular(name);
  if (f || name.empty() || name.find('/') != std::string::npos) return f;
  return open_regular(installed_data_folder() + "/" + name);
}

}  // namespace altai
