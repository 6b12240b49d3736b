// Hub protocol lines, positions and moves.
#include "hub/hub_text.h"

#include <cstdio>
#include <cstdlib>

#include "game/altai.h"

namespace altai::hub {

// A flag has an empty value but still yields a pointer, so it counts as present.
bool Line::has(std::string_view name) const { return value(name) != nullptr; }

// The pointer leads into args and is valid only while the line lives and its args stay unchanged.
// With a repeated name the first one wins.
const std::string* Line::value(std::string_view name) const {
  for (const auto& [n, v] : args)
    if (n == name) return &v;
  return nullptr;
}

namespace {

// Counting '\r' as blank lets lines that end in CR LF parse like the others.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a quoted value from text[i] (the opening quote); i ends past the closing one.
bool read_quoted(std::string_view text, size_t& i, std::string& value) {
  ++i;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == '"') return true;
    if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) {
      value += text[i++];
    } else {
      value += c;
    }
  }
  return false;
}

}  // namespace

// Works through the text word by word: the first is the command, each later one a flag or
// name=value. The result is built in a local line and moved to out only on success, so out is
// unchanged after an error.
bool parse_line(std::string_view text, Line& out, std::string& error) {
  Line line;
  size_t i = 0;
  bool first = true;
  for (;;) {
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i >= text.size()) break;
    std::string name;
    while (i < text.size() && !is_blank(text[i]) && text[i] != '=') {
      if (text[i] == '"') {
        error = "a quote inside a name";
        return false;
      }
      name += text[i++];
    }
    if (first) {
      // An empty name here means the line begins with '='; a first word followed by '=' is an
      // argument where the command should be. Both are refused.
      if (name.empty() || (i < text.size() && text[i] == '=')) {
        error = "the line does not start with a command";
        return false;
      }
      line.command = name;
      first = false;
      continue;
    }
    std::string value;
    // Without '=' the word is a flag and value stays empty; "name=" followed by a blank gives the
    // same result.
    if (i < text.size() && text[i] == '=') {
      if (name.empty()) {
        error = "an argument without a name";
        return false;
      }
      ++i;
      if (i < text.size() && text[i] == '"') {
        if (!read_quoted(text, i, value)) {
          error = "an unclosed quote";
          return false;
        }
        // After the closing quote only a blank or the end may follow, so a="b"c is an error and
        // not two arguments.
        if (i < text.size() && !is_blank(text[i])) {
          error = "text glued to a quoted value";
          return false;
        }
      } else {
        // A bare value runs to the next blank and may hold '=': a=b=c gives the name a and the
        // value b=c.
        while (i < text.size() && !is_blank(text[i])) {
          if (text[i] == '"') {
            error = "a quote inside a value";
            return false;
          }
          value += text[i++];
        }
      }
    }
    line.args.emplace_back(std::move(name), std::move(value));
  }
  out = std::move(line);
  return true;
}

// The inverse of read_quoted: what is written here reads back unchanged. An empty value must be
// quoted to be seen as a value, and a"b is written as "a\"b".
std::string quote(std::string_view value) {
  bool plain = !value.empty();
  for (char c : value)
    if (is_blank(c) || c == '=' || c == '"' || c == '\\') plain = false;
  if (plain) return std::string(value);
  std::string q = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

bool read_position(std::string_view text, Board& board, int& side, std::string& error) {
  if (text.size() != 51 || (text[0] != 'W' && text[0] != 'B')) {
    error = "a position is W or B then 50 squares";
    return false;
  }
  // Filled locally, so board and side change only when the whole text is good.
  Board b{};
  for (int s = 0; s < kSquares; ++s) {
    // Character 0 is the side to move, so square index s stands at s + 1.
    switch (text[static_cast<size_t>(s) + 1]) {
      case 'e': b[s] = kEmpty; break;
      case 'w': b[s] = kWhiteMan; break;
      case 'W': b[s] = kWhiteKing; break;
      case 'b': b[s] = kBlackMan; break;
      case 'B': b[s] = kBlackKing; break;
      default:
        error = "square " + std::to_string(s + 1) + "is not one of e w b W B";
        return false;
    }
  }
  // A man on its promotion row cannot stand there.
  for (int s = 0; s < 5; ++s)
    if (b[s] == kWhiteMan || b[45 + s] == kBlackMan) {
      // White men promote on indexes 0 to 4 and black men on 45 to 49; one loop tests both rows.
      error = "a man stands on its promotion row";
      return false;
    }
  board = b;
  side = text[0] == 'W' ? kWhite : kBlack;
  return true;
}

std::string position_text(const Board& board, int side) {
  std::string t(1, side == kWhite ? 'W' : 'B');
  // Indexed by the square's code, so the order of the letters must follow the numbering of the
  // piece constants. A code above kBlackKing is written as empty.
  static constexpr char kLetters[] = {'e', 'w', 'W', 'b', 'B'};
  for (int s = 0; s < kSquares; ++s) t += board[s] <= kBlackKing ? kLetters[board[s]] : 'e';
  return t;
}

std::string hub_move(const Move& move) {
  // Squares count from 0 inside and from 1 in the text: from 31 to 27 is written "32-28".
  const auto number = [](int index) { return std::to_string(index + 1); };
  if (!is_capture(move)) return number(move.from) + "-" + number(move.to);
  std::string t = number(move.from) + "x" + number(move.to);
  // A zero ends the list of captured squares. It cannot be mistaken for a real capture, as index 0
  // lies on the board's edge, where no piece can be jumped.
  for (int i = 0; i < kMaxCaptured && move.captured[i] != 0; ++i) {
    t += 'x';
    t += number(move.captured[i]);
  }
  return t;
}

namespace {
std::string in_quotes(std::string_view text) {
  std::string q(1, '"');
  q.append(text);
  q += '"';
  return q;
}
}  // namespace

// First reads the text into square indexes, then matches them against the generated legal moves.
// "28x19x23" gives 27, 18 and 22: origin, destination and one captured square. out is written only
// when a move is found.
bool find_move(ALTAI& game, int side, std::string_view text, Move& out, std::string& error) {
  // Squares separated by '-' (two of them) or 'x' (two or more).
  std::vector<int> squares;
  char separator = 0;
  size_t i = 0;
  // The bound includes the end of the text so that a trailing separator is caught: in "32-" the
  // second round finds no digits, n is 0 and the text is refused.
  while (i <= text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // Only one or two digits count as a number; anything else gives 0 and fails the range test
    // below. This also keeps atoi to small values.
    const int n = j - i >= 1 && j - i <= 2 ? std::atoi(std::string(text.substr(i, j - i)).c_str()) : 0;
    if (n < 1 || n > 50) {
      error = in_quotes(text) + " is not a move";
      return false;
    }
    squares.push_back(n - 1);
    if (j == text.size()) break;
    // The first separator fixes the kind, so a mix such as "28x19-23" is refused.
    if ((text[j] != '-' && text[j] != 'x') || (separator != 0 && text[j] != separator)) {
      error = in_quotes(text) + " is not a move";
      return false;
    }
    separator = text[j];
    i = j + 1;
  }
  if (squares.size() < 2 || (separator == '-' && squares.size() != 2) ||
      squares.size() > static_cast<size_t>(kMaxCaptured) + 2) {
    error = in_quotes(text) + " is not a move";
    return false;
  }
  const bool capture = separator == 'x';
  // One bit for each captured square, so the order in which the text names them does not matter.
  uint64_t taken = 0;
  for (size_t k = 2; k < squares.size(); ++k) taken |= uint64_t{1} << squares[k];
  // A repeated square sets the same bit again: "28x10x23x23" names two captures but sets one bit,
  // and the counts differ.
  if (squares.size() > 2 && static_cast<size_t>(__builtin_popcountll(taken)) != squares.size() - 2) {
    error = in_quotes(text) + " names a captured square twice";
    return false;
  }

  // Generation fills the list of the current ply and list 0 is read below, so ply must be 0 first.
  // The caller's object keeps that ply afterwards.
  game.ply = 0;
  const int n = game.generate_moves(side);
  const Move* list = game.move_list(0);
  int found = -1;
  bool ambiguous = false;
  for (int k = 0; k < n; ++k) {
    const Move& m = list[k];
    if (m.from != squares[0] || m.to != squares[1] || is_capture(m) != capture) continue;
    if (squares.size() > 2) {
      // With the captured squares named, the set must match exactly; a capture that takes more or
      // fewer pieces is not accepted.
      if (captured_set(m) == taken) {
        found = k;
        break;
      }
    } else if (found < 0) {
      found = k;
    } else if (!same_result(list[found], m)) {
      // Given its two ends only, a capture may fit several legal ones. Those with the same result
      // as the first count as one move; a different result makes the text ambiguous.
      ambiguous = true;
    }
  }
  if (found < 0 || ambiguous) {
    error = found < 0 ? in_quotes(text) + " is not a legal move here"
                      : in_quotes(text) + " is ambiguous: name the captured squares";
    return false;
  }
  out = list[found];
  return true;
}

// The characters are checked before strtod sees them, since it would also take signs, exponents
// and words such as "inf". "5", ".5" and "5." pass; "1e3", "-1" and "." do not.
bool read_seconds(std::string_view text, double& out) {
  if (text.empty() || text.size() > 20) return false;
  int dots = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (dots > 1 || digits == 0) return false;
  out = std::strtod(std::string(text).c_str(), nullptr);
  return true;
}

bool read_count(std::string_view text, long long& out) {
  // Eighteen digits stay below 10^18, which a long long holds, so the sum below cannot overflow.
  if (text.empty() || text.size() > 18) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

namespace {
std::string seconds_text(double s) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", s);
  return t;
}

}  // namespace

// Limits left at zero are omitted, and infinite overrides all others. A clock of 60 seconds for 10
// moves gives "level moves=10 time=60.000".
std::string level_line(const HubLevel& level) {
  if (level.infinite) return "level infinite";
  std::string t = "level";
  if (level.depth > 0) t += " depth=" + std::to_string(level.depth);
  if (level.nodes > 0) t += " nodes=" + std::to_string(level.nodes);
  if (level.move_time > 0) t += " move-time=" + seconds_text(level.move_time);
  if (level.timed) {
    if (level.moves > 0) t += " moves=" + std::to_string(level.moves);
    // Written even when zero, since time= is what marks the level as timed for the reader. A
    // negative clock is sent as 0, because read_seconds takes no sign.
    t += " time=" + seconds_text(std::max(0.0, level.time));
    if (level.inc > 0) t += " inc=" + seconds_text(level.inc);
  }
  return t;
}

}  // namespace altai::hub
