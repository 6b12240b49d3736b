// Checks of the files and folders named on the command line, made before a
// command starts its work so that bad input is refused at once. Each returns
// what is wrong, or an empty text when the path can be used as asked.
#pragma once

#include <string>

namespace altai::cli {

// A file to read: it exists, is not a folder and can be opened for reading.
std::string check_input_file(const std::string& path);

// A file to create or replace: not a folder, and its folder exists and takes
// a new file (tried with a probe file, removed at once).
std::string check_output_file(const std::string& path);

// A file to append to: as check_output_file when it does not exist yet;
// otherwise it must be a file that can be opened for writing.
std::string check_append_file(const std::string& path);

// A folder to write new files in: it exists, is a folder and takes a new file.
std::string check_output_folder(const std::string& path);

}  // namespace altai::cli
