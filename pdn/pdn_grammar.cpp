#include "pdn/pdn_grammar.h"

#include <array>
#include <cstring>

namespace altai {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }
// Separators between the squares of a move.
bool is_separator(char c) { return c == '-' || c == 'x' || c == 'X' || c == ':' || c == '*'; }
// Where a move cut by a blank may be joined again: "32- 28", "19 -23".
bool is_join_separator(char c) { return c == '-' || c == 'x' || c == 'X'; }

// Characters that end a word of move text.
constexpr std::array<bool, 256> kWordEnd = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c <= ' '; ++c) t[static_cast<size_t>(c)] = true;
  for (const char c : {'{', '(', ')', '['}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// After a move: strength marks, a "*" of old files, then a NAG.
bool is_move_suffix(std::string_view s) {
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
    if (i == start || (i < w.size() && is_digit(w[i]))) return false;
    if (it.count == kMaxPdnSquares) return false;
    it.squares[it.count++] = n;
    if ((n < 1 || n > 50) && it.outside == 0) it.outside = n == 0 ? -1 : n;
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
  // The common word first: a quiet move or a capture of two squares.
  {
    const size_t a = w.size() > 1 && is_digit(w[1]) ? 2 : 1;
    if (is_digit(first) && w.size() >= a + 2 && is_join_separator(w[a]) && is_digit(w[a + 1])) {
      const size_t b = w.size() > a + 2 && is_digit(w[a + 2]) ? a + 3 : a + 2;
      if (b == w.size()) {
        const int from = a == 2 ? (first - '0') * 10 + (w[1] - '0') : first - '0';
        const int to = b == a + 3 ? (w[a + 1] - '0') * 10 + (w[a + 2] - '0') : w[a + 1] - '0';
        if (from >= 1 && from <= 50 && to >= 1 && to <= 50 && w != "1-1") {
          it.kind = PdnItemKind::Move;
          it.capture = w[a] != '-';
          it.count = 2;
          it.squares[0] = from;
          it.squares[1] = to;
          return it;
        }
      }
    }
  }
  if (is_digit(first)) {
    // A move number, maybe with its move glued after it.
    size_t i = 1;
    while (i < w.size() && is_digit(w[i])) ++i;
    if (i < w.size() && w[i] == '.') {
      int n = 0;
      for (size_t k = 0; k < i && k < 6; ++k) n = n * 10 + (w[k] - '0');
      size_t j = i;
      while (j < w.size() && w[j] == '.') ++j;
      // "12…": the ellipsis character after a number.
      while (w.substr(j).starts_with("\xE2\x80\xA6")) j += 3;
      it.kind = PdnItemKind::Number;
      it.number = n;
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

// ---------------------------------------------------------------------------
// Lexer

void PdnLexer::emit_words(std::string_view text, int64_t start) {
  while (!text.empty() && !listener_.halted) {
    std::string_view rest;
    const PdnItem it = ReadPdnWord(text, rest);
    listener_.item(it, it.text, start, start + static_cast<int64_t>(it.text.size()));
    start += static_cast<int64_t>(text.size() - rest.size());
    text = rest;
  }
}

void PdnLexer::flush() {
  if (pending_.empty()) return;
  const std::string held = std::move(pending_);
  pending_.clear();
  emit_words(held, pending_start_);
}

void PdnLexer::word(std::string_view text, int64_t start) {
  if (!pending_.empty()) {
    const bool open_end = is_join_separator(pending_.back());
    if ((open_end && is_digit(text.front())) || (!open_end && is_join_separator(text.front()))) {
      pending_ += text;
      if (!is_join_separator(pending_.back())) flush();
      return;
    }
    flush();
  }
  const bool cut_after = is_join_separator(text.back()) && text.size() > 1 &&
                         (is_digit(text.front()) || text.front() == 'K' || text.front() == 'k');
  if (cut_after || all_digits(text)) {
    pending_.assign(text);
    pending_start_ = start;
    return;
  }
  emit_words(text, start);
}

size_t PdnLexer::read_tag(std::string_view s, size_t i, int64_t offset) {
  const size_t open = i;
  size_t k = i + 1;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  auto to_close = [&](size_t from) {
    while (from < s.size() && s[from] != ']' && !is_line_end(s[from])) ++from;
    return from < s.size() && s[from] == ']' ? from + 1 : from;
  };
  if (k < s.size() && s[k] == '%') return to_close(k);  // [%clock ...] outside a comment
  if (k >= s.size() || !is_letter(s[k])) {
    word(s.substr(open, 1), offset + static_cast<int64_t>(open));
    return open + 1;
  }
  const size_t name_start = k;
  while (k < s.size() && (is_letter(s[k]) || is_digit(s[k]) || s[k] == '_')) ++k;
  const std::string_view name = s.substr(name_start, k - name_start);
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  bool quoted = false;
  std::string_view value;
  if (k < s.size() && s[k] == '"') {
    quoted = true;
    const size_t first = ++k;
    bool escaped = false;
    while (k < s.size() && s[k] != '"' && !is_line_end(s[k])) {
      if (s[k] == '\\' && k + 1 < s.size() && (s[k + 1] == '"' || s[k + 1] == '\\')) {
        escaped = true;
        ++k;
      }
      ++k;
    }
    value = s.substr(first, k - first);
    if (escaped) {
      scratch_.clear();
      for (size_t v = 0; v < value.size(); ++v) {
        if (value[v] == '\\' && v + 1 < value.size() && (value[v + 1] == '"' || value[v + 1] == '\\')) ++v;
        scratch_ += value[v];
      }
      value = scratch_;
    }
    if (k < s.size() && s[k] == '"') ++k;
  }
  const size_t end = to_close(k);
  listener_.tag(name, value, quoted, offset + static_cast<int64_t>(open),
                offset + static_cast<int64_t>(end));
  return end;
}

size_t PdnLexer::read_setup(std::string_view s, size_t i, int64_t offset) {
  // /FEN "value"/
  size_t k = i + 4;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  const size_t quote = k;
  const size_t close = quote < s.size() && s[quote] == '"' ? s.find('"', quote + 1) : std::string_view::npos;
  if (close != std::string_view::npos) {
    size_t slash = close + 1;
    while (slash < s.size() && (s[slash] == ' ' || s[slash] == '\t')) ++slash;
    if (slash < s.size() && s[slash] == '/') {
      listener_.setup(s.substr(quote + 1, close - quote - 1), offset + static_cast<int64_t>(i),
                      offset + static_cast<int64_t>(slash + 1));
      return slash + 1;
    }
  }
  size_t j = i + 1;
  while (j < s.size() && !kWordEnd[static_cast<unsigned char>(s[j])]) ++j;
  word(s.substr(i, j - i), offset + static_cast<int64_t>(i));
  return j;
}

void PdnLexer::feed(std::string_view s, int64_t offset) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && !listener_.halted) {
    switch (mode_) {
      case Mode::Comment:
      case Mode::VariationComment: {
        const void* close = std::memchr(s.data() + i, '}', n - i);
        if (close == nullptr) {
          i = n;
          break;
        }
        i = static_cast<size_t>(static_cast<const char*>(close) - s.data()) + 1;
        mode_ = mode_ == Mode::Comment ? Mode::Text : Mode::Variation;
        line_start_ = false;
        break;
      }
      case Mode::Variation: {
        const char c = s[i];
        if (c == '{') {
          mode_ = Mode::VariationComment;
        } else if (c == '(') {
          ++depth_;
        } else if (c == ')') {
          if (--depth_ == 0) mode_ = Mode::Text;
        } else if (c == '[' && i + 1 < n && is_letter(s[i + 1])) {
          // A tag section: the variation was never closed.
          listener_.open_variation(variation_start_);
          mode_ = Mode::Text;
          depth_ = 0;
          continue;
        }
        ++i;
        break;
      }
      case Mode::Text: {
        const char c = s[i];
        if (is_blank(c)) {
          if (is_line_end(c)) line_start_ = true;
          ++i;
          break;
        }
        if (c == '%' && line_start_) {
          while (i < n && !is_line_end(s[i])) ++i;
          break;
        }
        line_start_ = false;
        if (c == '{') {
          flush();
          mode_ = Mode::Comment;
          ++i;
        } else if (c == '(') {
          flush();
          mode_ = Mode::Variation;
          depth_ = 1;
          variation_start_ = offset + static_cast<int64_t>(i);
          ++i;
        } else if (c == '[') {
          flush();
          i = read_tag(s, i, offset);
        } else if (c == '/' && s.substr(i, 4) == "/FEN") {
          flush();
          i = read_setup(s, i, offset);
        } else {
          size_t j = i + 1;
          while (j < n && !kWordEnd[static_cast<unsigned char>(s[j])]) ++j;
          word(s.substr(i, j - i), offset + static_cast<int64_t>(i));
          i = j;
        }
        break;
      }
    }
  }
}

void PdnLexer::finish() {
  if (listener_.halted) return;
  flush();
  if (!listener_.halted && (mode_ == Mode::Variation || mode_ == Mode::VariationComment))
    listener_.open_variation(variation_start_);
  mode_ = Mode::Text;
}

}  // namespace altai
