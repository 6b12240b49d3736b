/*
 * Cuts a file or a text in memory into lines while counting the bytes consumed. The reading loop
 * scans the current block and refills it when it runs out; a text in memory is a single block. The
 * UTF-8 verdict covers only the lines read so far.
 */
#include "pdn/text_lines.h"

#include <algorithm>

#include "support/text_decoding.h"

namespace altai {

namespace {

constexpr size_t kBufferSize = size_t{1} << 16;

}  // namespace

// Nothing seeks here: file must already stand at start_position, or the counted positions are
// wrong.
LineReader::LineReader(std::FILE* file, int64_t start_position)
    : file_(file), buffer_(new char[kBufferSize]), position_(start_position) {
  data_ = buffer_.get();
}

LineReader::LineReader(std::string_view bytes, int64_t start_position) {
  const size_t start =
      start_position < 0 ? 0 : std::min(bytes.size(), static_cast<size_t>(start_position));
  data_ = bytes.data();
  pos_ = start;
  end_ = bytes.size();
  position_ = static_cast<int64_t>(start);
}

bool LineReader::refill() {
  if (file_ == nullptr) return false;
  const size_t n = std::fread(buffer_.get(), 1, kBufferSize, file_);
  pos_ = 0;
  end_ = n;
  return n > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  line_start_ = position_;
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !refill()) break;
    const char* p = data_ + pos_;
    const char* e = data_ + end_;
    const char* q = p;
    while (q < e && *q != '\n' && *q != '\r') ++q;
    line.append(p, q);
    const size_t taken = static_cast<size_t>(q - p);
    pos_ += taken;
    position_ += static_cast<int64_t>(taken);
    if (taken > 0) any = true;
    if (q == e) continue;
    // A line end: CR LF counts as one, even across a refill.
    const char end_char = *q;
    ++pos_;
    ++position_;
    any = true;
    // An LF left unread would come back as an empty line; "a\r\nb" from 0 gives lines starting at
    // 0 and 3.
    if (end_char == '\r' && (pos_ < end_ || refill()) && data_[pos_] == '\n') {
      ++pos_;
      ++position_;
    }
    break;
  }
  if (!any) return false;
  // The mark's three bytes stay counted in position_.
  if (line_start_ == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  if (valid_utf8_ && !text::is_valid_utf8(line)) valid_utf8_ = false;
  return true;
}

}  // namespace altai
