// The PDN grammar below the game: the reading of one move-text word and the
// listener of the lexer (pdn/pdn_lexer.h). A file is a sequence of games,
// each a tag section followed by move text; the lexer hands its listener
// tags, move-text items, position set-ups and the variations left open, and
// skips comments in braces, "%" escape lines and variations in parentheses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace altai {

// Most squares one move word may give: the origin and twenty landings.
inline constexpr int kMaxPdnSquares = 24;

enum class PdnItemKind : uint8_t {
  Number,   // a move number, "12." or "12..."
  Move,     // squares separated by "-", "x", "X", ":" or "*"
  Board,    // a move in letters and digits ("c3-d4"): another board's notation
  Result,   // 2-0 0-2 1-1 1-0 0-1 0-0 1/2-1/2 * and the "2:0" forms
  Ignored,  // a move strength, a NAG, a lone full stop
  Unknown,  // anything else
};

struct PdnItem {
  PdnItemKind kind = PdnItemKind::Unknown;
  std::string_view text;  // the word as written (its move number excluded)
  int number = 0;         // Number: its value; dots: how many full stops followed it
  int dots = 0;
  bool king = false;  // Move: written with a K before it
  bool capture = false;
  int count = 0;  // Move: squares given, in order (numbers as written); the rest unset
  int squares[kMaxPdnSquares];
  int outside = 0;  // Move: the first square outside 1-50, 0 when none
};

// The two commonest words read at once: a quiet move or a capture of two
// squares ("32-28", "28x19", "5-10") and a move number alone ("12.",
// "12..."). False for any other word, which ReadPdnWord reads.
inline bool ReadPdnWordQuickly(std::string_view w, PdnItem& it) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t n = w.size();
  if (n < 2 || !digit(w[0])) return false;
  const size_t a = digit(w[1]) ? 2 : 1;
  if (a < n && w[a] == '.') {
    size_t j = a;
    while (j < n && w[j] == '.') ++j;
    if (j != n) return false;
    it.kind = PdnItemKind::Number;
    it.number = a == 2 ? (w[0] - '0') * 10 + (w[1] - '0') : w[0] - '0';
    it.dots = static_cast<int>(n - a);
    it.text = w;
    return true;
  }
  if (n < a + 2 || (w[a] != '-' && w[a] != 'x' && w[a] != 'X') || !digit(w[a + 1])) return false;
  const size_t b = n > a + 2 && digit(w[a + 2]) ? a + 3 : a + 2;
  if (b != n) return false;
  const int from = a == 2 ? (w[0] - '0') * 10 + (w[1] - '0') : w[0] - '0';
  const int to = b == a + 3 ? (w[a + 1] - '0') * 10 + (w[a + 2] - '0') : w[a + 1] - '0';
  if (from < 1 || from > 50 || to < 1 || to > 50 || w == "1-1") return false;
  it.kind = PdnItemKind::Move;
  it.text = w;
  it.capture = w[a] != '-';
  it.count = 2;
  it.squares[0] = from;
  it.squares[1] = to;
  return true;
}

// One word of move text read as an item. A move number glued to its move
// ("12.32-28") is the item's number, the move in rest; rest is empty
// otherwise.
PdnItem ReadPdnWord(std::string_view word, std::string_view& rest);

// A game's Result word in any of its forms.
bool IsPdnResultWord(std::string_view word);

class PdnListener {
 public:
  virtual ~PdnListener() = default;
  // A tag: name and value, the value's \" and \\ read as the characters
  // they escape; quoted is false for a tag without a value in quotes. end
  // is the byte position after the closing bracket.
  virtual void tag(std::string_view name, std::string_view value, bool quoted, int64_t start,
                   int64_t end) = 0;
  // A move-text item; word is its text, from start to end.
  virtual void item(const PdnItem& item, std::string_view word, int64_t start, int64_t end) = 0;
  // A position set up inside the move text: /FEN "value"/.
  virtual void setup(std::string_view value, int64_t start, int64_t end) = 0;
  // A variation opened at start and not closed before a tag section or the
  // end of the input.
  virtual void open_variation(int64_t start) = 0;

  // Set by the listener to stop the lexer: further input is not read.
  bool halted = false;
};


}  // namespace altai
