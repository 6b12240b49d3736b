/*
 * Brings outside bytes to UTF-8 and walks the result. One strict decoder, sequence, serves both
 * the validity check and next_code_point, so the two agree on what is malformed. to_utf8 decides
 * for the whole text at once: a single bad sequence makes it read every byte as Windows-1252. No
 * function keeps state between calls.
 */
#include "support/text_decoding.h"

namespace altai::text {

namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones keep their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at s[i] with its value in cp,
// or 0 when the bytes there are not one.
size_t sequence(std::string_view s, size_t i, char32_t& cp) {
  // i must be below s.size(); only the bytes after the first are checked against the end.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len;
  // The smallest value that needs len bytes; anything lower is an overlong form. C0 80 decodes to
  // 0, below 0x80, and is refused.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (!continuation(b)) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const size_t len = sequence(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// c must be a valid code point, as nothing is checked here: a surrogate would come out as three
// bytes that is_valid_utf8 refuses.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string from_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // From 0xA0 up, a byte's value is already its code point, so only these 32 need the table.
    if (b >= 0x80 && b < 0xA0)
      append_utf8(out, kHighControls[b - 0x80]);
    else
      append_utf8(out, b);
  }
  return out;
}

std::string to_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) {
    while (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    return std::string(bytes);
  }
  return from_windows_1252(bytes);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Takes CR LF as one end; otherwise "a\r\nb" would give an empty line between "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

char32_t next_code_point(std::string_view text, size_t& pos) {
  char32_t cp;
  const size_t len = sequence(text, pos, cp);
  // Moving on by one byte even here guarantees that a loop over pos ends. pos must be below
  // text.size() on entry.
  if (len == 0) return static_cast<unsigned char>(text[pos++]);
  pos += len;
  return cp;
}

std::string_view first_code_points(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t k = 0; k < n && pos < text.size(); ++k) next_code_point(text, pos);
  return text.substr(0, pos);
}

}  // namespace altai::text
