// Whole-file reads and writes for the program's own text files.
#pragma once

#include <string>
#include <string_view>

namespace altai {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file at path into bytes. Missing: no such file (bytes
// empty); Failed: it exists but could not be read, with the reason in error.
ReadResult read_whole_file(const std::string& path, std::string& bytes, std::string* error = nullptr);

// Replaces the file at path by bytes without ever leaving it half written: the
// bytes go to a temporary file in the same folder, which is then renamed over
// path. A file that was there keeps its permissions. On failure the old file
// is untouched, the temporary file removed and "<path>: <reason>" put in
// error, naming the file asked for, never the temporary one.
bool write_file_atomically(const std::string& path, std::string_view bytes,
                           std::string* error = nullptr);

}  // namespace altai
