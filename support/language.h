// Interface language: "langue.txt" gives a replacement for any French text
// the program shows, one line per text, "French text=replacement". Every
// shown text goes through lang::text (alias TranslateString), which returns
// the replacement, or the text itself when there is none. Texts are UTF-8;
// the file may be UTF-8 or Windows-1252, with any line ends.
//
// The list is process-wide: it is loaded once at start-up, before any window
// exists, and used from the main thread only. Each result is an owned string,
// valid for as long as the caller keeps it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace altai {

namespace lang {

// The name the program loads at start-up.
inline constexpr const char* kFileName = "langue.txt";

// Loads the file found by bare name (working folder, then the installed data
// folder) into the list, replacing what it held. A missing file gives an
// empty list and true. A file that exists but cannot be read leaves the list
// as it was, puts the reason in error and returns false.
bool load(const std::string& name = kFileName, std::string* error = nullptr);
// Replaces the list by the lines of a file's bytes.
void load_bytes(std::string_view bytes);

// The replacement of key: the text after the first "=" of the first line,
// in the list's order, whose text before that "=" equals key without regard
// to case. With no such line, or an empty replacement, key itself; key is
// then added to the list as "key=key" so that the list names every text
// asked for.
std::string text(std::string_view key);

// Adds one line; the list stays sorted by whole line without regard to case,
// and a line equal to one present (case aside) is not added again. A line
// without "=" is kept but never matches.
void add_line(std::string_view line);
// Empties the list: every text is shown as it stands.
void clear();
// Number of lines in the list.
size_t size();

}  // namespace lang

// The names the rest of the program calls them by.
inline std::string TranslateString(std::string_view text) { return lang::text(text); }
inline bool LoadLanguageFile(const std::string& name, std::string* error = nullptr) {
  return lang::load(name, error);
}
inline void AddLanguageLine(std::string_view line) { lang::add_line(line); }
inline void ClearLanguageLines() { lang::clear(); }
inline void FreeLanguageList() { lang::clear(); }

}  // namespace altai
