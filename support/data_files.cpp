#include "support/data_files.h"

#ifndef ALTAI_DATA_DIR
#define ALTAI_DATA_DIR "/usr/local/share/altai"
#endif

namespace altai {

std::string installed_data_folder() { return ALTAI_DATA_DIR; }

FilePtr open_data_file(const std::string& name) {
  FilePtr f(std::fopen(name.c_str(), "rb"));
  if (f || name.empty() || name.find('/') != std::string::npos) return f;
  return FilePtr(std::fopen((installed_data_folder() + "/" + name).c_str(), "rb"));
}

}  // namespace altai
