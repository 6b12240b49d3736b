// Outside text files (the language file, the settings file, PDN, test files)
// may be UTF-8 or Windows-1252 and may end their lines with LF, CR LF or CR.
// Inside the program every text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace altai::text {

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Each byte read as Windows-1252, written as UTF-8. The five bytes that
// code page leaves undefined map to the control characters of the same value.
std::string from_windows_1252(std::string_view bytes);

// The text of a file's bytes as UTF-8: kept as it is when it is valid UTF-8
// (leading byte-order marks dropped), read as Windows-1252 otherwise.
std::string to_utf8(std::string_view bytes);

// The lines of text, each without its end (LF, CR LF or a lone CR). A last
// line without an end is a line; an end at the very end adds no empty line.
std::vector<std::string> split_lines(std::string_view text);

// Decodes the UTF-8 sequence at text[pos], advancing pos. A malformed byte
// is returned as itself and skipped alone.
char32_t next_code_point(std::string_view text, size_t& pos);

// Appends code point c to out as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The first n code points of text (all of it when it has fewer).
std::string_view first_code_points(std::string_view text, size_t n);

}  // namespace altai::text
