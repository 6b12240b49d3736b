// Settings files of the Windows profile kind: "[section]" lines, then
// "key=value" lines. Reads follow the profile rules: section and key names
// compare without regard to ASCII case, blanks around keys and values are
// ignored, a value in matching quotes loses them, the first section and key
// of a name win, lines before any section and comment lines (";") match
// nothing. Integers are read from their leading digits. Writing a key changes
// that line only (or adds one): unknown keys, comments, blank lines and the
// order of everything else survive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace altai {

// The integer at the start of text: blanks skipped, an optional sign, then
// the digits up to the first non-digit ("12abc" is 12). Empty when there is
// no digit or the number does not fit in 32 bits.
std::optional<int32_t> parse_leading_int(std::string_view text);

class IniFile {
 public:
  // An empty file that is not tied to a path; save() fails.
  IniFile() = default;
  // The file at path, read now. A missing file reads as empty and is created
  // by the first write; a file that exists but cannot be read also reads as
  // empty, and then refuses every save so that it is never overwritten.
  explicit IniFile(std::string path);
  // The text of a file given as bytes (UTF-8, or Windows-1252 when not valid
  // UTF-8; lines ended by LF, CR LF or CR), not tied to a path.
  static IniFile from_bytes(std::string_view bytes);

  const std::string& path() const { return path_; }
  // Why the file could not be read; empty when it was read or was missing.
  const std::string& read_error() const { return read_error_; }

  // The value of key in section, or nullopt when there is no such key.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;
  // The value, or def when the key is missing.
  std::string read_string(std::string_view section, std::string_view key,
                          std::string_view def) const;
  // The value's leading integer, or def when the key is missing or its value
  // does not start with one.
  int32_t read_int(std::string_view section, std::string_view key, int32_t def) const;

  // Sets key in section to value (line breaks in value become spaces), adding
  // the section at the end and the key after the section's last key when
  // missing, then saves the file at once when it has a path. False when the
  // save failed; the text in memory is changed in any case.
  bool write_string(std::string_view section, std::string_view key, std::string_view value);
  bool write_int(std::string_view section, std::string_view key, int32_t value);

  // The whole text, each line ended by CR LF.
  std::string to_text() const;
  // Writes to_text() to the path (temporary file, then rename).
  bool save(std::string* error = nullptr) const;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void set_text(std::string_view bytes);
  // Line index of the section header, or -1.
  int find_section(std::string_view section) const;
  // Line index of the key inside the section starting after header, or -1.
  int find_key(int header, std::string_view key) const;

  std::string path_;
  std::string read_error_;
  bool read_failed_ = false;
  std::vector<std::string> lines_;
};

}  // namespace altai
