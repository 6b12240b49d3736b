// The Hub protocol's text: lines of "command name=value flag ...", its
// position string and its move notation (a capture names every square it
// takes). Pure functions, shared by our engine and our client.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/board.h"
#include "rules/move.h"

namespace altai {
class ALTAI;
}

namespace altai::hub {

// One protocol line. A flag argument has an empty value.
struct Line {
  std::string command;
  std::vector<std::pair<std::string, std::string>> args;

  bool has(std::string_view name) const;
  // The value of the first argument called name, or nullptr.
  const std::string* value(std::string_view name) const;
};

// Splits a line into its command and arguments; values may be double-quoted
// (a quote inside is written \"). Blank lines give an empty command. False,
// with error, on an unclosed quote, an argument without a name or a quote
// glued to a name.
bool parse_line(std::string_view text, Line& out, std::string& error);

// The value as an argument: quoted when empty or holding a blank, '=' or '"'.
std::string quote(std::string_view value);

// "W" or "B" then 50 characters e w b W B in square order.
bool read_position(std::string_view text, Board& board, int& side, std::string& error);
std::string position_text(const Board& board, int side);

// "32-28"; a capture "28x19x23": origin, destination, then each captured
// square in capture order.
std::string hub_move(const Move& move);

// The legal move of side in game's position (terrain) that the text names:
// same origin and destination and, for a capture, the same set of captured
// squares in any order. A capture given by its two ends alone is taken when
// exactly one legal capture has them. Generates into MoveList[0]. False, with
// error, when the text is not a move or names no legal move.
bool find_move(ALTAI& game, int side, std::string_view text, Move& out, std::string& error);

// The limit of one search, as "level" says it.
struct HubLevel {
  double move_time = 0;  // > 0: seconds for this move
  int depth = 0;         // > 0: depth
  long long nodes = 0;   // > 0: nodes
  bool timed = false;    // moves/time/inc
  int moves = 0;
  double time = 0;
  double inc = 0;
  bool infinite = false;
};
std::string level_line(const HubLevel& level);

// A real number in plain decimal form (no sign, exponent or blank), >= 0.
bool read_seconds(std::string_view text, double& out);
// A whole number >= 0 of at most 18 digits.
bool read_count(std::string_view text, long long& out);

}  // namespace altai::hub
