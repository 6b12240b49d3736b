// Data files (opening book, endgame databases, language file) are opened by
// bare name: from the working folder first, then from the program's
// installed data folder, so an installed program started from a desktop menu
// still finds them.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace altai {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The installed data folder ("<prefix>/share/altai").
std::string installed_data_folder();

// Opens name for binary reading ("rb"); null when neither folder holds it.
// A name with a folder part is opened as given only. A folder is not opened.
FilePtr open_data_file(const std::string& name);

}  // namespace altai
