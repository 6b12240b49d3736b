// Outside text read line by line. LF, CR LF and CR all end a line; each line
// knows the byte position in the input where it starts, so that a reader can
// come back to it. Whether the bytes read so far are valid UTF-8 is followed
// on the way: a file that is not is read as Windows-1252.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace altai {

class LineReader {
 public:
  // Reads file from its current position, which is start_position in it.
  // The file is not owned.
  LineReader(std::FILE* file, int64_t start_position);
  // Reads bytes from offset start_position (clamped to their end); they
  // must outlive the reader.
  explicit LineReader(std::string_view bytes, int64_t start_position = 0);

  // The next line, without its line end, into line; false at the end of the
  // input. A UTF-8 byte order mark at the very start of the input is dropped.
  bool next(std::string& line);
  // Byte position of the start of the line last returned.
  int64_t line_start() const { return line_start_; }
  // False once a line read was not valid UTF-8.
  bool valid_utf8() const { return valid_utf8_; }

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t position_ = 0;  // byte position of data_[pos_]
  int64_t line_start_ = 0;
  bool valid_utf8_ = true;
};

}  // namespace altai
