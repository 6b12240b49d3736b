// The PDN grammar below the game: the lexer of tag sections and move text,
// and the reading of one move-text word. A file is a sequence of games, each
// a tag section followed by move text; the lexer hands its listener tags,
// move-text items, position set-ups and the variations left open, and skips
// comments in braces, "%" escape lines and variations in parentheses.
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

class PdnLexer {
 public:
  explicit PdnLexer(PdnListener& listener) : listener_(listener) {}

  // Feeds text, whole lines, that begins at byte position offset of the
  // input; comments and variations may go on into the next feed.
  void feed(std::string_view text, int64_t offset);
  // The end of the input.
  void finish();

 private:
  enum class Mode : uint8_t { Text, Comment, Variation, VariationComment };

  void word(std::string_view text, int64_t start);
  void flush();
  void emit_words(std::string_view text, int64_t start);
  // Reads a tag from text[i] ('['); returns the index after it.
  size_t read_tag(std::string_view text, size_t i, int64_t offset);
  size_t read_setup(std::string_view text, size_t i, int64_t offset);

  PdnListener& listener_;
  Mode mode_ = Mode::Text;
  int depth_ = 0;
  int64_t variation_start_ = 0;
  bool line_start_ = true;
  // A move cut by a blank ("32- 28", "19 -23"), waiting for its other part.
  std::string pending_;
  int64_t pending_start_ = 0;
  std::string scratch_;
};

}  // namespace altai
