// The lexer of PDN text, a template over its listener so that the calls to
// it are direct: the scan goes through every word of a file.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "pdn/pdn_grammar.h"

namespace altai {

namespace pdn_lexer {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The cast matters where char is signed: bytes of UTF-8 letters would be negative there and pass
// as blanks.
inline bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline bool is_line_end(char c) { return c == '\n' || c == '\r'; }
// Where a move cut by a blank may be joined again: "32- 28", "19 -23".
inline bool is_join_separator(char c) { return c == '-' || c == 'x' || c == 'X'; }
inline bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!is_digit(c)) return false;
  return true;
}

// Characters that end a word of move text.
inline constexpr std::array<bool, 256> kWordEnd = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c <= ' '; ++c) t[static_cast<size_t>(c)] = true;
  // A closing brace or bracket is not in the set, nor is a slash, so "1/2-1/2" stays one word. The
  // table is indexed by unsigned char, as a negative index would fall outside it.
  for (const char c : {'{', '(', ')', '['}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

}  // namespace pdn_lexer

// A state machine over the text: feed goes on from the mode, depth and pending word the last feed
// left, so feeds must come in input order. Call finish after the last one, or a held word such as
// a final "32" never reaches the listener. The listener is kept by reference and must outlive the
// lexer.
template <class Listener>
class PdnLexer {
 public:
  explicit PdnLexer(Listener& listener) : listener_(listener) {}

  // Feeds text, whole lines, that begins at byte position offset of the
  // input; comments and variations may go on into the next feed.
  void feed(std::string_view text, int64_t offset);
  // The end of the input.
  void finish();

 private:
  // Comments have two modes so that the closing brace returns to where the comment began, and
  // parentheses inside a comment do not change the depth.
  enum class Mode : uint8_t { Text, Comment, Variation, VariationComment };

  void word(std::string_view text, int64_t start);
  void flush();
  void emit_words(std::string_view text, int64_t start);
  // Reads a tag from text[i] ('['); returns the index after it.
  size_t read_tag(std::string_view text, size_t i, int64_t offset);
  size_t read_setup(std::string_view text, size_t i, int64_t offset);

  Listener& listener_;
  Mode mode_ = Mode::Text;
  int depth_ = 0;
  int64_t variation_start_ = 0;
  bool line_start_ = true;
  // A move cut by a blank ("32- 28", "19 -23"), waiting for its other part.
  std::string pending_;
  int64_t pending_start_ = 0;
  // Holds a tag value once its escapes are removed. The view given to the listener points here and
  // is overwritten by the next escaped value, so a listener that keeps the value must copy it.
  std::string scratch_;
};

// Takes a glued word apart: "12.32-28" at 100 gives the number at 100 to 103, then the move at 103
// to 108. The loop ends because rest is shorter than text each time.
template <class Listener>
void PdnLexer<Listener>::emit_words(std::string_view text, int64_t start) {
  while (!text.empty() && !listener_.halted) {
    std::string_view rest;
    PdnItem it;
    if (!ReadPdnWordQuickly(text, it)) it = ReadPdnWord(text, rest);
    listener_.item(it, it.text, start, start + static_cast<int64_t>(it.text.size()));
    start += static_cast<int64_t>(text.size() - rest.size());
    text = rest;
  }
}

template <class Listener>
void PdnLexer<Listener>::flush() {
  if (pending_.empty()) return;
  // The items' text views point into held, so it must live until emit_words returns. Moving it out
  // first leaves pending_ free, and the clear gives the moved-from string a known state.
  const std::string held = std::move(pending_);
  pending_.clear();
  emit_words(held, pending_start_);
}

// Joins a move cut by blanks before it is read. "32", "-", "28" arrive as three words: the first
// is held, the second makes "32-", which still ends open, and the third completes "32-28". A word
// that does not fit sends the held one out first, which keeps the items in order. text must not be
// empty, as front and back are read.
template <class Listener>
void PdnLexer<Listener>::word(std::string_view text, int64_t start) {
  if (!pending_.empty()) {
    const bool open_end = pdn_lexer::is_join_separator(pending_.back());
    if ((open_end && pdn_lexer::is_digit(text.front())) || (!open_end && pdn_lexer::is_join_separator(text.front()))) {
      pending_ += text;
      if (!pdn_lexer::is_join_separator(pending_.back())) flush();
      return;
    }
    flush();
  }
  const bool cut_after = pdn_lexer::is_join_separator(text.back()) && text.size() > 1 &&
                         (pdn_lexer::is_digit(text.front()) || text.front() == 'K' || text.front() == 'k');
  // A bare number waits too, since "-23" may follow "19"; a lone "-" does not, as it has no first
  // square.
  if (cut_after || pdn_lexer::all_digits(text)) {
    pending_.assign(text);
    pending_start_ = start;
    return;
  }
  emit_words(text, start);
}

template <class Listener>
size_t PdnLexer<Listener>::read_tag(std::string_view s, size_t i, int64_t offset) {
  const size_t open = i;
  size_t k = i + 1;
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  // Stops at the line end when no bracket closes the tag, so a broken tag costs no more than the
  // rest of its line.
  auto to_close = [&](size_t from) {
    while (from < s.size() && s[from] != ']' && !pdn_lexer::is_line_end(s[from])) ++from;
    return from < s.size() && s[from] == ']' ? from + 1 : from;
  };
  if (k < s.size() && s[k] == '%') return to_close(k);  // [%clock ...] outside a comment
  if (k >= s.size() || !pdn_lexer::is_letter(s[k])) {
    word(s.substr(open, 1), offset + static_cast<int64_t>(open));
    return open + 1;
  }
  const size_t name_start = k;
  while (k < s.size() && (pdn_lexer::is_letter(s[k]) || pdn_lexer::is_digit(s[k]) || s[k] == '_')) ++k;
  const std::string_view name = s.substr(name_start, k - name_start);
  while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
  bool quoted = false;
  std::string_view value;
  if (k < s.size() && s[k] == '"') {
    quoted = true;
    const size_t first = ++k;
    bool escaped = false;
    while (k < s.size() && s[k] != '"' && !pdn_lexer::is_line_end(s[k])) {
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
  // The search starts after the closing quote, so a bracket inside the value does not end the tag.
  const size_t end = to_close(k);
  listener_.tag(name, value, quoted, offset + static_cast<int64_t>(open),
                offset + static_cast<int64_t>(end));
  return end;
}

// The caller has already matched the four characters "/FEN". Unless a quoted value and a closing
// slash follow, nothing is set up and the text up to the next word end is read as an ordinary
// word.
template <class Listener>
size_t PdnLexer<Listener>::read_setup(std::string_view s, size_t i, int64_t offset) {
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
  while (j < s.size() && !pdn_lexer::kWordEnd[static_cast<unsigned char>(s[j])]) ++j;
  word(s.substr(i, j - i), offset + static_cast<int64_t>(i));
  return j;
}

template <class Listener>
void PdnLexer<Listener>::feed(std::string_view s, int64_t offset) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && !listener_.halted) {
    switch (mode_) {
      case Mode::Comment:
      case Mode::VariationComment: {
        const void* close = std::memchr(s.data() + i, '}', n - i);
        // The comment goes on past this feed: the rest is consumed and the mode stays for the next
        // one.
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
        } else if (c == '[' && i + 1 < n && pdn_lexer::is_letter(s[i + 1])) {
          // A tag section: the variation was never closed.
          listener_.open_variation(variation_start_);
          mode_ = Mode::Text;
          depth_ = 0;
          // i is not advanced, so the same bracket is read again in Text mode, as a tag.
          continue;
        }
        ++i;
        break;
      }
      case Mode::Text: {
        const char c = s[i];
        if (pdn_lexer::is_blank(c)) {
          if (pdn_lexer::is_line_end(c)) line_start_ = true;
          ++i;
          break;
        }
        if (c == '%' && line_start_) {
          while (i < n && !pdn_lexer::is_line_end(s[i])) ++i;
          break;
        }
        line_start_ = false;
        if (c == '{') {
          // A held word goes out before the comment, so a move is not joined across it; the
          // branches below flush for the same reason.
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
          // Starting one past i guarantees progress: a stray ")" ends words itself, and becomes a
          // word of one character here.
          size_t j = i + 1;
          while (j < n && !pdn_lexer::kWordEnd[static_cast<unsigned char>(s[j])]) ++j;
          word(s.substr(i, j - i), offset + static_cast<int64_t>(i));
          i = j;
        }
        break;
      }
    }
  }
}

// The flush may itself make the listener halt, hence the second test. A plain comment left open is
// not reported, and a halted lexer drops its held word.
template <class Listener>
void PdnLexer<Listener>::finish() {
  if (listener_.halted) return;
  flush();
  if (!listener_.halted && (mode_ == Mode::Variation || mode_ == Mode::VariationComment))
    listener_.open_variation(variation_start_);
  mode_ = Mode::Text;
}

}  // namespace altai
