// PDN reader. A file is read in two passes: the scan (Lire_fichier) lists
// every game with its header tags and the byte position of its move text;
// loading one game (charger_partie) reads its move text again from there and
// replays the moves through the legal-move generator into the game record.
// PdnPicker is the model of the game picker: the window shows its table,
// grid rows and texts, and calls sort and charger_partie.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdn/pdn_writer.h"

namespace altai {

class ALTAI;
class LineReader;

inline constexpr int MAX_PARTIES_PDN = 400000;
inline constexpr int kMaxPdnMoves = 300;    // the game record's capacity
inline constexpr int kPdnMoveTextSize = 19;  // characters kept of a move token

// Field capacities, terminating zero included: a longer value keeps its
// first capacity - 1 bytes (never half a UTF-8 character).
inline constexpr size_t kEventCapacity = 100;
inline constexpr size_t kDateCapacity = 11;
inline constexpr size_t kWhiteCapacity = 100;
inline constexpr size_t kBlackCapacity = 100;
inline constexpr size_t kResultCapacity = 10;
inline constexpr size_t kGameTypeCapacity = 40;
inline constexpr size_t kRoundCapacity = 100;
inline constexpr size_t kSetupCapacity = 10;
inline constexpr size_t kFenCapacity = 205;

// One game found by the scan; texts in UTF-8.
struct PdnGameEntry {
  std::string event, date, white, black, result, game_type, round, setup, fen;
  int32_t file_order = 0;          // index of the game in the file, from 0
  int64_t move_text_position = 0;  // byte position of the first line after the header
};

// Bits of the tags seen in a header.
enum : unsigned {
  kTagEvent = 1,
  kTagDate = 2,
  kTagWhite = 4,
  kTagBlack = 8,
  kTagResult = 16,
  kTagGameType = 32,
  kTagRound = 64,
  kTagSetup = 128,
  kTagFen = 256,
};

// What a scan found.
struct PdnScan {
  std::vector<PdnGameEntry> games;
  bool utf8 = true;        // the bytes were valid UTF-8; else read as Windows-1252
  bool truncated = false;  // the scan stopped at the table's capacity
};

// The scan over lines (the state machine of Lire_fichier). At most
// capacity - 1 games are kept; the scan stops there.
PdnScan ScanPdnLines(LineReader& lines, int capacity = MAX_PARTIES_PDN);

// How a move text ended.
enum class PdnMoveTextEnd { Result, Limit, EndOfInput };

struct PdnMoveText {
  std::vector<std::string> moves;  // tokens IsPdnMove accepted, at most 300
  PdnMoveTextEnd end = PdnMoveTextEnd::EndOfInput;
  // The move text ran on past 300 moves: a further move token came before
  // the Result.
  bool too_long = false;
  // Moves read before the first line outside a comment that starts with
  // "[" (the next game's header: the move text ran on), -1 when none came.
  int moves_before_header = -1;
};

// Reads a move text from its first line on: move numbers dropped, comments
// in braces passed over, "32- 28" joined, up to the token equal to result
// (ignoring case), 300 moves or the end of the input. The lines are read
// as Windows-1252 when utf8 is false (the scan found the file not UTF-8).
PdnMoveText ReadPdnMoveText(LineReader& lines, std::string_view result, bool utf8);

// Origin and destination square indices of a move text: the first two
// numbers of up to two digits, separated by any one character; -1 where a
// number is missing. "27x18x09" gives 26 and 17.
void ParsePdnSquares(std::string_view text, int& origin, int& destination);
// At least 3 characters, one of "-", "x", "*", and both squares 0 or more.
bool IsPdnMove(std::string_view token);
// A FEN tag's value into a position text and the side to move. False when
// ":W" or ":B" or the ":" (or final full stop) after a list is missing;
// what was read before stays.
bool ParseFen(std::string_view value, std::string& position_text, int& side);

// Plays the legal move of side from origin to destination and records it:
// the first in generation order, or the choice-th of those with these ends
// (the first when there are fewer). None: the message box, the line
// "coup : <from>-<to>" appended to log_name, and false.
bool PlayPdnMove(ALTAI& game, int origin, int destination, int side,
                 const std::string& log_name = "PDN.log", int choice = 0);

// For each move of moves (from the position start, side to move first),
// which of the legal moves with its origin and destination to play, as
// PlayPdnMove's choice: the first generated, unless several captures share
// the ends and only a later one lets the rest of the moves be played. When
// no choice plays them all, the choices reaching furthest. Uses the game
// object's board and move list 0 as scratch.
std::vector<int> ChoosePdnMoves(ALTAI& game, const std::string& start, int side,
                                const std::vector<std::string>& moves);

// Sort orders of the picker, as the items of its list.
enum class PdnSort { FileOrder, Event, Date, White, Black, Result };

// The text a game sorts by: the parts of order joined, then the round
// suffix " - R%03d" of a leading number above 0, else " - R" and the Round.
std::string PdnSortKey(const PdnGameEntry& entry, PdnSort order);

// Why the last charger_partie did not load a game.
enum class PdnLoadFailure { None, NoSuchGame, OpenFailed, IllegalMove, TooLong };

struct PdnLoadReport {
  PdnLoadFailure failure = PdnLoadFailure::None;
  int moves_read = 0;    // moves in the move text (at most 300)
  int moves_played = 0;  // moves in the record afterwards
  std::string failed_move;  // the token that had no legal match
  PdnMoveTextEnd end = PdnMoveTextEnd::EndOfInput;
  int moves_before_header = -1;  // as in PdnMoveText
};

class PdnPicker {
 public:
  explicit PdnPicker(ALTAI& game) : game_(game) {}

  // Scans the file into the table (in file order) and returns the number of
  // games; 0 with the message when it cannot be opened.
  int Lire_fichier(const std::string& file_name);
  // Loads the game at table position k into the game object: a new game in
  // mode 3 from its start position, its moves replayed. False after a
  // failure already shown; the moves played up to it stay on the board.
  bool charger_partie(int k);
  // Reorders the table in place, ascending by the key of order.
  void sort(PdnSort order);
  // The extraction tool: scans source, then appends every game whose first
  // two moves are one of the openings 33-29 19-23, 33-29 17-22, 32-28 18-23
  // and 32-28 17-22, replayed from the initial position (a FEN tag is
  // ignored), to "<folder>/<codes>.pdn" as "3329-1923.pdn"; a game is
  // skipped at its first move that fails. Returns the number of games written.
  int extract_openings(const std::string& source, const std::string& folder);

  int nb_PDN() const { return static_cast<int>(games_.size()); }
  const std::vector<PdnGameEntry>& games() const { return games_; }
  const std::string& file_name() const { return file_name_; }
  bool truncated() const { return truncated_; }
  const PdnLoadReport& last_load() const { return last_load_; }

  // Row i + 1 of the grid: Event (with " - R" and the Round when there is
  // one), Date, White, Black, Result.
  std::vector<std::string> grid_row(int i) const;
  // Lbl_nb_PDN: the count and the translated " partie(s) trouvée(s)".
  std::string count_text() const;
  // The column titles and the sort texts, translated.
  static std::vector<std::string> column_titles();
  static std::vector<std::string> sort_texts();
  // The file "PDN.log" in the current folder, unless told otherwise.
  std::string log_name = "PDN.log";

 private:
  void message(const std::string& text);
  // Steps 1-3 of loading: the move text of game k read again from the file.
  bool read_move_text(int k, PdnMoveText& text);

  ALTAI& game_;
  std::string file_name_;
  std::vector<PdnGameEntry> games_;
  bool utf8_ = true;
  bool truncated_ = false;
  PdnLoadReport last_load_;
};

}  // namespace altai
