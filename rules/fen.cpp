/*
 * Reads and writes positions as FEN text such as "W:W31,32:BK5". FenParser walks the text once
 * with pos_: parse takes the side to move and the colour sections, parse_list the entries of one
 * section, parse_square a single number. Each returns false as soon as fail has written the
 * message, and the callers pass that straight up. write_fen produces text that read_fen accepts.
 */
#include "rules/fen.h"

#include <cctype>

namespace altai {

Position initial_position() {
  Position p;
  read_position_text(kInitialPositionText, p.board);
  p.side = kWhite;
  return p;
}

namespace {

class FenParser {
 public:
  explicit FenParser(std::string_view text) : text_(text) {}

  // Fills a local Position and copies it to out only at the end, so out is untouched on failure.
  // The object serves one call, since text_ and pos_ are consumed on the way.
  bool parse(Position& out, std::string& error) {
    Position p;
    // Leading and trailing blanks are not part of the position.
    while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.front()))) {
      text_.remove_prefix(1);
      // Counts the blanks removed in front, so that error columns still refer to the text as the
      // caller gave it.
      ++offset_;
    }
    while (!text_.empty() && std::isspace(static_cast<unsigned char>(text_.back())))
      text_.remove_suffix(1);
    if (!text_.empty() && text_.back() == '.') text_.remove_suffix(1);
    if (text_.empty()) return fail(error, "empty position");
    const char side = text_[pos_];
    if (side == 'W' || side == 'w') {
      p.side = kWhite;
    } else if (side == 'B' || side == 'b') {
      p.side = kBlack;
    } else {
      return fail(error, "side to move must be W or B");
    }
    ++pos_;
    // The two lists may come in either order, but each must appear exactly once, even when empty:
    // "W:W:B" is an empty board, while "W:W31" fails.
    bool seen[2] = {false, false};
    while (pos_ < text_.size()) {
      if (text_[pos_] != ':') return fail(error, "expected ':'");
      ++pos_;
      if (pos_ >= text_.size()) return fail(error, "expected W or B after ':'");
      const char colour = text_[pos_];
      int c;
      if (colour == 'W' || colour == 'w') {
        c = kWhite;
      } else if (colour == 'B' || colour == 'b') {
        c = kBlack;
      } else {
        return fail(error, "piece list must start with W or B");
      }
      if (seen[c]) return fail(error, c == kWhite ? "white pieces listed twice" : "black pieces listed twice");
      seen[c] = true;
      ++pos_;
      if (!parse_list(p.board, c, error)) return false;
    }
    if (!seen[kWhite] || !seen[kBlack])
      return fail(error, !seen[kWhite] ? "white piece list missing" : "black piece list missing");
    out = p;
    return true;
  }

 private:
  // On success pos_ is left on the next ':' or at the end of the text, which is what the loop in
  // parse expects.
  bool parse_list(Board& board, int colour, std::string& error) {
    if (pos_ >= text_.size() || text_[pos_] == ':') return true;  // no pieces of that colour
    for (;;) {
      // The K applies to the whole range: "K1-3" puts kings on 1, 2 and 3. A second K, as in
      // "K1-K3", fails because parse_square wants a digit.
      bool king = false;
      if (text_[pos_] == 'K' || text_[pos_] == 'k') {
        king = true;
        ++pos_;
      }
      int first, last;
      const size_t start = pos_;
      if (!parse_square(first, error)) return false;
      last = first;
      if (pos_ < text_.size() && text_[pos_] == '-') {
        ++pos_;
        if (!parse_square(last, error)) return false;
        if (last < first) return fail(error, "range runs backwards", start);
      }
      for (int n = first; n <= last; ++n) {
        uint8_t& sq = board[static_cast<size_t>(square_index(n))];
        // Both colours fill the same board, so this catches overlapping ranges and also a square
        // claimed by both sides, as in "W:W31:B31".
        if (sq != kEmpty)
          return fail(error, "square " + std::to_string(n) + " given twice", start);
        sq = colour == kWhite ? (king ? kWhiteKing : kWhiteMan) : (king ? kBlackKing : kBlackMan);
      }
      if (pos_ >= text_.size() || text_[pos_] == ':') return true;
      if (text_[pos_] != ',') return fail(error, "expected ',' or ':'");
      ++pos_;
      if (pos_ >= text_.size()) return fail(error, "square expected after ','");
    }
  }

  bool parse_square(int& n, std::string& error) {
    const size_t start = pos_;
    n = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // Refusing a third digit before it is added keeps n below 100, so a long run of digits
      // cannot overflow it. "05" reads as 5, but "005" is refused.
      if (pos_ - start >= 2) return fail(error, "square number out of range 1-50", start);
      n = n * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return fail(error, "square number expected");
    if (n < 1 || n > 50) return fail(error, "square number out of range 1-50", start);
    return true;
  }

  bool fail(std::string& error, const std::string& what) { return fail(error, what, pos_); }
  bool fail(std::string& error, const std::string& what, size_t at) {
    // Columns count from 1. With two leading blanks in "  W;", offset_ is 2 and the ';' is at 1,
    // which gives column 4.
    error = "bad FEN at column " + std::to_string(offset_ + at + 1) + ": " + what;
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t offset_ = 0;
};

// Lists each square on its own, never as a range. With no piece of the colour nothing is added,
// which parse_list accepts as an empty list.
void append_squares(std::string& out, const Board& board, uint8_t man, uint8_t king) {
  bool first = true;
  for (int s = 0; s < kSquares; ++s) {
    if (board[s] != man && board[s] != king) continue;
    if (!first) out += ',';
    first = false;
    if (board[s] == king) out += 'K';
    out += std::to_string(square_number(s));
  }
}

}  // namespace

bool read_fen(std::string_view text, Position& out, std::string& error) {
  return FenParser(text).parse(out, error);
}

std::string write_fen(const Position& position) {
  std::string out = position.side == kWhite ? "W:W" : "B:W";
  append_squares(out, position.board, kWhiteMan, kWhiteKing);
  out += ":B";
  append_squares(out, position.board, kBlackMan, kBlackKing);
  return out;
}

}  // namespace altai
