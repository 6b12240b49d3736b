// PDN writer: one game of the record appended to a text file, with its
// header, the set-up tags of a game that does not start from the initial
// position, and the numbered move text four move numbers a line.
#pragma once

#include <string>

namespace altai {

class ALTAI;

// The game's circumstances, UTF-8, each possibly empty.
struct PdnHeader {
  std::string event;
  std::string date;  // empty: today's date when written
  std::string site;
  std::string white;
  std::string black;
  std::string result;
  std::string round;
};

// Today's local date as "yyyy.mm.dd".
std::string PdnToday();

// Appends the SetUp and FEN tag lines of the record's start position to
// text and returns true; returns false, writing nothing, when the record
// starts from the initial position with White to move. The FEN lists White
// first, each list in square order, and ends with a full stop:
// [FEN "W:W31,32,K45:B1,2."].
bool BuildFenTags(const ALTAI& game, std::string& text);

// Appends the moves of the whole record: "1. 32-28 19-23 2. ..." with a
// number before every move of even index, a line break before 5., 9., ...;
// every move is followed by a space.
void BuildPdnMoveText(const ALTAI& game, std::string& text);

// The game as WritePdnGame writes it, lines ended with "\n": an empty line,
// the eight header lines, the set-up tags, an empty line, the moves followed
// by the Result, two line ends. header.date is used as it stands. A value
// holding '"' or '\' is written with a backslash before each; a control
// character becomes a space.
std::string PdnGameText(const ALTAI& game, const PdnHeader& header);

// Appends the game to file_name (created when missing) with CR LF line
// ends; an empty date becomes PdnToday(). False after a failure, which is
// shown in a message box; the file is then left as it was.
bool WritePdnGame(ALTAI& game, const std::string& file_name, PdnHeader header);

}  // namespace altai
