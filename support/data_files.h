// Data files (opening book, endgame databases, language file) are opened by
// bare name from the first of these folders that holds them: the working
// folder, the program's own folder, then the data folder of the installation
// the program belongs to, found from the program's folder (so an
// installation moved with its prefix still works).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace altai {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The installed data folder beside the program: "<prefix>/share/altai" for
// a program in "<prefix>/bin".
std::string installed_data_folder();

// The folders searched, in order, without repeats; the working folder as an
// absolute path.
std::vector<std::string> data_folders();

// The path name is found at: a name with a folder part as given when it
// exists, a bare name in the first folder of data_folders() that holds it;
// empty when none does.
std::string find_data_file(const std::string& name);

// Opens name for binary reading ("rb") where find_data_file finds it; null
// when it is nowhere. A folder is not a file: it is never opened.
FilePtr open_data_file(const std::string& name);

// Of names, those that no folder holds.
std::vector<std::string> missing_data_files(const std::vector<std::string>& names);

// "A, B (looked for in F1, F2, F3)" for the missing names given, with the
// words of the caller's language; empty when none is missing.
std::string missing_files_note(const std::vector<std::string>& missing, const std::string& looked_in);

}  // namespace altai
