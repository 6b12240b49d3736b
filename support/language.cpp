#include "support/language.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/data_files.h"
#include "support/text_decoding.h"

namespace altai::lang {

namespace {

struct Line {
  std::string text;    // as in the file
  std::string folded;  // the sort key: text with its letters in lower case
};

std::vector<Line>& lines() {
  static std::vector<Line> list;
  return list;
}

// Lower case of the letters of ASCII and of the Latin letters Windows-1252
// has (French accented capitals included).
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x152: return 0x153;  // OE
    case 0x160: return 0x161;  // S caron
    case 0x17D: return 0x17E;  // Z caron
    case 0x178: return 0xFF;   // Y diaeresis
    default: return c;
  }
}

std::string folded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) text::append_utf8(out, fold(text::next_code_point(s, pos)));
  return out;
}

void insert(std::string_view line) {
  Line l{std::string(line), folded(line)};
  std::vector<Line>& list = lines();
  auto at = std::lower_bound(list.begin(), list.end(), l.folded,
                             [](const Line& a, const std::string& b) { return a.folded < b; });
  if (at != list.end() && at->folded == l.folded) return;
  list.insert(at, std::move(l));
}

}  // namespace

void add_line(std::string_view line) { insert(line); }

void clear() { lines().clear(); }

size_t size() { return lines().size(); }

void load_bytes(std::string_view bytes) {
  clear();
  for (const std::string& line : text::split_lines(text::to_utf8(bytes))) insert(line);
}

bool load(const std::string& name, std::string* error) {
  FilePtr f = open_data_file(name);
  if (!f) {
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) {
      clear();
      return true;
    }
    if (error) *error = name + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(f.get())) {
    if (error) *error = name + ": " + std::strerror(errno);
    return false;
  }
  load_bytes(bytes);
  return true;
}

std::string text(std::string_view key) {
  // Lines of this key are those whose folded text starts with the folded key
  // and "=" (a key holds no "="), and they stand together in the sorted list.
  const std::string prefix = folded(key) + "=";
  const std::vector<Line>& list = lines();
  auto at = std::lower_bound(list.begin(), list.end(), prefix,
                             [](const Line& a, const std::string& b) { return a.folded < b; });
  if (at != list.end() && at->folded.compare(0, prefix.size(), prefix) == 0) {
    const std::string_view value = std::string_view(at->text).substr(at->text.find('=') + 1);
    if (!value.empty()) return std::string(value);
  }
  // A text holding "=" or a line break can never be a key; added to the list
  // it would become a line of another key.
  if (key.find_first_of("=\r\n") == std::string_view::npos)
    insert(std::string(key) + "=" + std::string(key));
  return std::string(key);
}

}  // namespace altai::lang
