/*
 * Keeps a settings file as a list of text lines and parses them afresh on each lookup or write, so
 * no second model has to stay in step with the text. A lookup finds the section header, then scans
 * for the key up to the next header. A write changes or adds lines in the same list and, when
 * there is a path, saves the whole text at once. A failed read sets a flag that blocks saving.
 */
#include "support/ini_file.h"

#include <filesystem>

#include "support/atomic_file.h"
#include "support/text_decoding.h"

namespace altai {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII only and independent of the locale; bytes of accented letters must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

enum class Kind { Blank, Comment, Section, Key, Other };

// The views point into the parsed line, so they hold only while that line is unchanged.
struct Parsed {
  Kind kind;
  std::string_view name;   // section name or key
  std::string_view value;  // value of a key line, blanks trimmed
};

Parsed parse(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty()) return {Kind::Blank, {}, {}};
  if (t.front() == ';') return {Kind::Comment, {}, {}};
  if (t.front() == '[') {
    // The last "]" closes the name and text after it is ignored: "[a]b] x" names "a]b". Without a
    // "]" the line goes on to the key test, so "[a=1" is a key "[a".
    const size_t close = t.rfind(']');
    if (close != std::string_view::npos && close > 0)
      return {Kind::Section, t.substr(1, close - 1), {}};
  }
  // The first "=" splits the line: "a=b=c" has the value "b=c". A ";" counts as a comment only at
  // the start, so "a=1 ; x" keeps "1 ; x" as its value.
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {Kind::Other, {}, {}};
  return {Kind::Key, trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

// A value in matching single or double quotes is read without them.
std::string_view unquote(std::string_view v) {
  // The length test keeps a lone quote from matching itself.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::optional<int32_t> parse_leading_int(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t first = i;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // One past INT32_MAX is let through because -2147483648 needs it; without the minus sign it is
    // refused below. Stopping here also keeps a long run of digits from overflowing the 64-bit
    // value.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (i == first) return std::nullopt;
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string bytes;
  if (read_whole_file(path_, bytes, &read_error_) == ReadResult::Failed) {
    read_failed_ = true;
    return;
  }
  set_text(bytes);
}

IniFile IniFile::from_bytes(std::string_view bytes) {
  IniFile f;
  f.set_text(bytes);
  return f;
}

void IniFile::set_text(std::string_view bytes) { lines_ = text::split_lines(text::to_utf8(bytes)); }

int IniFile::find_section(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = parse(lines_[i]);
    if (p.kind == Kind::Section && same_name(p.name, section)) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::find_key(int header, std::string_view key) const {
  for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size(); ++i) {
    const Parsed p = parse(lines_[i]);
    // The search ends at the next header, so keys under a later section of the same name are not
    // seen.
    if (p.kind == Kind::Section) break;
    if (p.kind == Kind::Key && same_name(p.name, key)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  const int header = find_section(section);
  if (header < 0) return std::nullopt;
  const int line = find_key(header, key);
  if (line < 0) return std::nullopt;
  // Quotes come off after trimming, so blanks inside them survive. The result is a copy,
  // independent of later changes to the lines.
  return std::string(unquote(parse(lines_[static_cast<size_t>(line)]).value));
}

std::string IniFile::read_string(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::optional<std::string> v = find(section, key);
  return v ? std::move(*v) : std::string(def);
}

int32_t IniFile::read_int(std::string_view section, std::string_view key, int32_t def) const {
  const std::optional<std::string> v = find(section, key);
  if (!v) return def;
  return parse_leading_int(*v).value_or(def);
}

bool IniFile::write_string(std::string_view section, std::string_view key,
                           std::string_view value) {
  std::string clean(value);
  // A line break left in the value would be read back as a separate line.
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ';

  const int header = find_section(section);
  if (header < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
    std::string header_line;
    header_line.append("[").append(section).append("]");
    lines_.push_back(std::move(header_line));
    lines_.push_back(std::string(key) + "=" + clean);
  } else if (const int at = find_key(header, key); at >= 0) {
    // Keep the line's indentation and its spelling of the key.
    std::string& line = lines_[static_cast<size_t>(at)];
    const size_t start = line.find_first_not_of(" \t\v\f");
    const std::string_view old_key = parse(line).name;
    // The right side is built in full before the assignment, which matters because old_key points
    // into this line. Writing y over "  Name = x" gives "  Name=y".
    line = line.substr(0, start) + std::string(old_key) + "=" + clean;
  } else {
    // The new line goes after the last key or unrecognised line, or right under the header if
    // there is none. With the header at 4, a key at 5, a blank at 6 and the next header at 7, it
    // is inserted at 6, and the blank still separates the sections.
    size_t insert = static_cast<size_t>(header) + 1;
    for (size_t i = insert; i < lines_.size(); ++i) {
      const Kind k = parse(lines_[i]).kind;
      if (k == Kind::Section) break;
      if (k == Kind::Key || k == Kind::Other) insert = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert),
                  std::string(key) + "=" + clean);
  }
  return path_.empty() ? true : save();
}

bool IniFile::write_int(std::string_view section, std::string_view key, int32_t value) {
  return write_string(section, key, std::to_string(value));
}

std::string IniFile::to_text() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool IniFile::save(std::string* error) const {
  if (path_.empty()) {
    if (error) *error = "no file name";
    return false;
  }
  // The lines in memory do not hold the unread file's contents, so saving them would lose those.
  if (read_failed_) {
    if (error) *error = path_ + " could not be read, so it is not overwritten";
    return false;
  }
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  std::error_code ec;
  // An error here is not reported by itself; if the folder is still missing, the write below fails
  // and gives the reason.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  return write_file_atomically(path_, to_text(), error);
}

}  // namespace altai
