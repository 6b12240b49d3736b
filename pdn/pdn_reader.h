// PDN reader. A file is read in two passes: the scan (Lire_fichier) lists
// every game with its header tags and the byte position of its move text;
// loading one game (charger_partie) reads its move text again from there and
// replays the moves through the legal-move generator into the game record.
// PdnPicker is the model of the game picker: the window shows its table,
// grid rows and texts, and calls sort and charger_partie.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdn/pdn_grammar.h"
#include "pdn/pdn_writer.h"

namespace altai {

class ALTAI;
class BoardState;

inline constexpr int MAX_PARTIES_PDN = 400000;
inline constexpr int kMaxPdnMoves = 300;    // the game record's capacity
inline constexpr int kPdnMoveTextSize = 64;  // characters kept of a move word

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

// Why a game is of another game than international draughts.
enum class PdnVariant : uint8_t {
  None,
  GameType,  // a GameType tag of another game (21 English draughts, ...)
  Board,     // a GameType giving a board other than 10 x 10
  Square,    // a square outside 1-50
  Letters,   // squares in letters and digits (c3-d4)
  Squares32  // squares 1 to 32 only and a first move no international game has
};

// One game found by the scan; texts in UTF-8.
struct PdnGameEntry {
  std::string event, date, white, black, result, game_type, round, setup, fen;
  int32_t file_order = 0;          // index of the game in the file, from 0
  int64_t move_text_position = 0;  // byte position where its move text begins
  int64_t end_position = 0;        // byte position just past the game
  PdnVariant variant = PdnVariant::None;
  std::string variant_token;  // the GameType value or the move that shows the variant
  bool fen_too_long = false;  // the FEN value did not fit its field
  bool no_moves = false;      // its move text holds no move
};

// The variant of a game as a text: English for the command line, French
// (translated) for the window; empty for international draughts.
std::string PdnVariantText(const PdnGameEntry& entry, bool french);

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
  bool utf8 = true;        // the tags were valid UTF-8; else read as Windows-1252
  bool truncated = false;  // the scan stopped at the table's capacity
};

// Told now and then how far a scan is: bytes read of the total.
using PdnProgress = std::function<void(int64_t done, int64_t total)>;

// The scan: every game of the text with its tags and where its move text
// lies. A game is a tag section and its move text (either may be missing);
// it ends at its result, at the next tag section or at the end of the
// input. At most capacity - 1 games are kept; the scan stops there.
PdnScan ScanPdnText(std::string_view bytes, int capacity = MAX_PARTIES_PDN);
// The same over a file read from its start, size bytes long.
PdnScan ScanPdnFile(std::FILE* file, int64_t size, int capacity = MAX_PARTIES_PDN,
                    const PdnProgress& progress = {});

// How a move text ended.
enum class PdnMoveTextEnd { Result, Limit, EndOfInput };

// Why a game is not loaded.
enum class PdnLoadFailure {
  None,
  NoSuchGame,
  OpenFailed,
  IllegalMove,
  TooLong,
  NotAMove,      // a word of the move text that is no move, or a variation left open
  OtherVariant,  // a game of another variant
  BadFen,        // a FEN tag, or a position set up in the move text, that is not a position
};

struct PdnRefusal {
  PdnLoadFailure failure = PdnLoadFailure::None;
  std::string number;  // the move number where it happened, "12." or "12..."
  std::string token;   // the word as written
  std::string detail;  // what is wrong, in English
};

// One move of the move text: its squares as indices 0-49, in order.
struct PdnMove {
  int count = 0;
  uint8_t squares[kMaxPdnSquares] = {};
  bool king = false;
  std::string token;   // as written
  std::string number;  // "12." or "12..."
  int origin() const { return squares[0]; }
  int destination() const { return squares[count - 1]; }
};

struct PdnMoveText {
  std::vector<PdnMove> moves;  // at most 300
  PdnMoveTextEnd end = PdnMoveTextEnd::EndOfInput;
  // The move text ran on past 300 moves.
  bool too_long = false;
  // A position set up inside the move text (/FEN "..."/): the moves follow
  // the last one.
  std::string setup;
  PdnRefusal refusal;  // failure None when the move text reads
};

// Reads a game's move text from its first byte: up to its result (a Result
// word, or a word equal to result ignoring case), a tag, 300 moves or the
// end of bytes. The bytes are read as Windows-1252 when utf8 is false.
PdnMoveText ReadPdnMoveText(std::string_view bytes, std::string_view result, bool utf8);

// The move text of a scanned game, read again from file (open for
// reading); false when the file cannot be read there.
bool ReadPdnGameMoveText(std::FILE* file, const PdnGameEntry& entry, bool utf8, PdnMoveText& text);

// The position a game starts from: the last one set up in its move text,
// else its FEN tag's, else the initial one. False with the refusal naming
// the tag (or the set-up) when it is not a position.
bool PdnStartPosition(const PdnGameEntry& entry, const PdnMoveText& text, std::string& position,
                      int& side, PdnRefusal& refusal);

// Origin and destination square indices of a move text: the first two
// numbers of up to two digits, separated by any one character; -1 where a
// number is missing. "27x18x09" gives 26 and 17.
void ParsePdnSquares(std::string_view text, int& origin, int& destination);
// At least 3 characters, one of "-", "x", "*", and both squares 0 or more.
bool IsPdnMove(std::string_view token);
// A FEN tag's value into a position text and the side to move: the side
// (W, B, or ? read as Black), then the white and black piece lists in
// either order, K before a king, ranges a-b (also after K), blanks
// anywhere, a final full stop or none. False, with the reason in error and
// an empty board, for anything else.
bool ParseFen(std::string_view value, std::string& position_text, int& side, std::string& error);
bool ParseFen(std::string_view value, std::string& position_text, int& side);

// The legal moves of side that move m denotes, as indices into move list 0
// (filled here): those with its origin and destination and, when m gives
// its landing squares, those that take their pieces between them; all with
// its ends when none does. At most capacity; returns how many.
int MatchPdnMove(BoardState& game, int side, const PdnMove& m, int* matches, int capacity);

// Plays the legal move of side from origin to destination and records it:
// the first in generation order, or the choice-th of those with these ends
// (the first when there are fewer). None: the message box, the line
// "coup : <from>-<to>" appended to log_name, and false.
bool PlayPdnMove(ALTAI& game, int origin, int destination, int side,
                 const std::string& log_name = "PDN.log", int choice = 0);
// The same for a move of the move text, matched by MatchPdnMove.
bool PlayPdnMove(ALTAI& game, const PdnMove& m, int side, const std::string& log_name,
                 int choice = 0);

// For each move of moves (from the position start, side to move first),
// which of its matches to play, as PlayPdnMove's choice: the first, unless
// several captures fit and only a later one lets the rest of the moves be
// played. When no choice plays them all, the choices reaching furthest;
// played, when given, is told how many moves these choices play.
// Uses the board and move list 0 of game as scratch.
std::vector<int> ChoosePdnMoves(BoardState& game, const std::string& start, int side,
                                const std::vector<PdnMove>& moves, int* played = nullptr);

// Sort orders of the picker, as the items of its list.
enum class PdnSort { FileOrder, Event, Date, White, Black, Result };

// The text a game sorts by: the parts of order joined, then the round
// suffix " - R%03d" of a leading number above 0, else " - R" and the Round.
std::string PdnSortKey(const PdnGameEntry& entry, PdnSort order);

struct PdnLoadReport {
  PdnLoadFailure failure = PdnLoadFailure::None;
  int game = 0;          // the game's number in the file, from 1
  int moves_read = 0;    // moves in the move text (at most 300)
  int moves_played = 0;  // moves in the record afterwards
  std::string failed_move;  // the word refused
  std::string number;       // its move number
  std::string detail;       // what is wrong, in English
  PdnVariant variant = PdnVariant::None;  // OtherVariant: which, failed_move its token
  PdnMoveTextEnd end = PdnMoveTextEnd::EndOfInput;
};

// A refusal as one line naming the game, the move number and the word:
// English for the command line, French (translated) for the window.
std::string PdnRefusalText(const PdnLoadReport& report, bool french);

class PdnPicker {
 public:
  explicit PdnPicker(ALTAI& game) : game_(game) {}

  // Scans the file into the table (in file order) and returns the number of
  // games; 0 with the message when it cannot be opened. progress is told
  // how far the scan is.
  int Lire_fichier(const std::string& file_name, const PdnProgress& progress = {});
  // The same over a text held in memory (a pasted one), known as name.
  int Lire_texte(std::string text, const std::string& name);
  // Loads the game at table position k into the game object: a new game in
  // mode 3 from its start position, its moves replayed. False after a
  // failure already shown: at an illegal move the moves played up to it
  // stay on the board; a game of another variant, a FEN or a word that is
  // not read, change nothing.
  bool charger_partie(int k);
  // When set, a game whose moves do not all play is refused before the game
  // object changes, as the other failures are.
  bool whole_games_only = false;
  // The entry of the game charger_partie last set up on the board, null
  // before any.
  const PdnGameEntry* loaded() const { return has_loaded_ ? &loaded_ : nullptr; }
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
  // A refusal: the report filled, the message shown, false.
  bool refuse(PdnLoadFailure failure, const std::string& number, const std::string& token,
              const std::string& detail);

  ALTAI& game_;
  std::string file_name_;
  std::vector<PdnGameEntry> games_;
  std::string text_;         // the text scanned by Lire_texte
  bool from_text_ = false;   // the table comes from text_, not a file
  PdnGameEntry loaded_;
  bool has_loaded_ = false;
  bool utf8_ = true;
  bool truncated_ = false;
  PdnLoadReport last_load_;
};

}  // namespace altai
