/*
 * Decides what one word of PDN move text is. ReadPdnWord tries the quick reader first, then a move
 * number, a move in square numbers, a result, marks to ignore and a move in letters; the first
 * that fits sets the kind, and a word that fits none stays Unknown. The helpers look at the word
 * alone, with no knowledge of the game, so a Move is well formed but not necessarily legal.
 */
#include "pdn/pdn_grammar.h"

namespace altai {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Separators between the squares of a move.
bool is_separator(char c) { return c == '-' || c == 'x' || c == 'X' || c == ':' || c == '*'; }


// After a move: strength marks, a "*" of old files, then a NAG.
bool is_move_suffix(std::string_view s) {
  // A "$" needs at least one digit and must come last: "!?$14" passes, "$" and "$14!" fail. An
  // empty suffix passes too, since most moves carry no marks.
  size_t i = 0;
  while (i < s.size() && (s[i] == '!' || s[i] == '?' || s[i] == '*')) ++i;
  if (i < s.size() && s[i] == '$') {
    ++i;
    const size_t digits = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == digits) return false;
  }
  return i == s.size();
}

bool all_strength(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c != '!' && c != '?') return false;
  return true;
}

bool all_dots(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c != '.') return false;
  return true;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// Squares as numbers: "K"? n (sep n)+ suffix.
bool read_numeric_move(std::string_view w, PdnItem& it) {
  size_t i = 0;
  if (i < w.size() && (w[i] == 'K' || w[i] == 'k')) {
    it.king = true;
    ++i;
  }
  for (;;) {
    const size_t start = i;
    int n = 0;
    while (i < w.size() && is_digit(w[i]) && i - start < 3) n = n * 10 + (w[i++] - '0');
    // At most three digits are read, so n stays within 999; a fourth digit rejects the word.
    if (i == start || (i < w.size() && is_digit(w[i]))) return false;
    if (it.count == kMaxPdnSquares) return false;
    it.squares[it.count++] = n;
    // Square 0 is recorded as -1 because 0 means that no square was outside. The first offender is
    // kept: "60-0" leaves 60.
    if ((n < 1 || n > 50) && it.outside == 0) it.outside = n == 0 ? -1 : n;
    // A separator counts only with a digit after it, so the star of "32-28*" is left for the
    // suffix test.
    if (i + 1 < w.size() && is_separator(w[i]) && is_digit(w[i + 1])) {
      if (w[i] != '-' && w[i] != '*') it.capture = true;
      ++i;
      continue;
    }
    break;
  }
  return it.count >= 2 && is_move_suffix(w.substr(i));
}

// Squares as a letter and a rank: c3-d4, e3xg5xe7, d4:b6.
bool read_board_move(std::string_view w) {
  size_t i = 0;
  int squares = 0;
  for (;;) {
    if (i >= w.size() || !is_letter(w[i])) return false;
    ++i;
    const size_t start = i;
    while (i < w.size() && is_digit(w[i]) && i - start < 2) ++i;
    if (i == start) return false;
    ++squares;
    if (i + 1 < w.size() && is_separator(w[i]) && is_letter(w[i + 1])) {
      ++i;
      continue;
    }
    break;
  }
  return squares >= 2 && is_move_suffix(w.substr(i));
}

}  // namespace

bool IsPdnResultWord(std::string_view w) {
  static constexpr std::string_view kResults[] = {"1-0", "0-1", "2-0", "0-2", "1-1",
                                                  "0-0", "1/2-1/2", "*", "\xC2\xBD-\xC2\xBD"};
  for (const std::string_view r : kResults)
    if (w == r) return true;
  // "2:0", "1:1", "0:2"
  const size_t colon = w.find(':');
  return colon != std::string_view::npos && all_digits(w.substr(0, colon)) &&
         all_digits(w.substr(colon + 1)) && colon <= 2 && w.size() - colon - 1 <= 2;
}

PdnItem ReadPdnWord(std::string_view w, std::string_view& rest) {
  rest = {};
  PdnItem it;
  it.text = w;
  if (w.empty()) return it;
  const char first = w[0];
  if (ReadPdnWordQuickly(w, it)) return it;
  if (is_digit(first)) {
    // A move number, maybe with its move glued after it.
    size_t i = 1;
    while (i < w.size() && is_digit(w[i])) ++i;
    if (i < w.size() && w[i] == '.') {
      int n = 0;
      // At most six digits enter the value, which keeps it within an int: "1234567." gives 123456,
      // though all its digits are consumed.
      for (size_t k = 0; k < i && k < 6; ++k) n = n * 10 + (w[k] - '0');
      size_t j = i;
      while (j < w.size() && w[j] == '.') ++j;
      // "12…": the ellipsis character after a number.
      while (w.substr(j).starts_with("\xE2\x80\xA6")) j += 3;
      it.kind = PdnItemKind::Number;
      it.number = n;
      // Counted in bytes: the ellipsis character takes three in UTF-8, so it counts as three dots.
      // "12.32-28" gives dots 1 and leaves "32-28" in rest.
      it.dots = static_cast<int>(j - i);
      it.text = w.substr(0, j);
      rest = w.substr(j);
      return it;
    }
  }
  if (is_digit(first) || first == 'K' || first == 'k') {
    // A move, unless it is a result: 1-0 and 2-0 name square 0; 1-1 is the
    // draw (a king's capture may end on its own square: 31x31).
    if (read_numeric_move(w, it) && it.outside != -1 && !IsPdnResultWord(w)) {
      it.kind = PdnItemKind::Move;
      return it;
    }
    // The failed or refused try has already written to the item: "2-0" leaves count 2 and outside
    // -1, which a Result must not carry.
    it.king = it.capture = false;
    it.count = it.outside = 0;
  }
  if (IsPdnResultWord(w)) {
    it.kind = PdnItemKind::Result;
  } else if (all_strength(w) || all_dots(w) || (w.size() > 1 && first == '$' && all_digits(w.substr(1)))) {
    it.kind = PdnItemKind::Ignored;
  } else if (read_board_move(w)) {
    it.kind = PdnItemKind::Board;
  }
  return it;
}

}  // namespace altai
