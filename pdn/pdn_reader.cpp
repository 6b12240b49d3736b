/*
 * Turns PDN text into a list of games that can be sorted, shown and played on a board. A lexer
 * feeds two listeners: GameSplitter cuts the text into entries with tag values and byte positions,
 * and MoveCollector later reads one entry's slice into moves. ParseFen gives the start position,
 * MatchPdnMove ties a written move to generated legal moves, and MoveChooser looks ahead where
 * several captures fit. PdnPicker keeps the scanned list and runs these steps for a chosen game;
 * its positions and encoding flag refer to the scanned bytes, so the source must stay unchanged
 * between scan and load.
 */
#include "pdn/pdn_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "game/altai.h"
#include "pdn/pdn_lexer.h"
#include "pdn/pdn_texts.h"
#include "support/language.h"
#include "support/text_decoding.h"

namespace altai {

namespace {

// Folds ASCII letters only, whatever the locale. Bytes from 0x80 up pass unchanged, so the pieces
// of a UTF-8 character are never altered.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size test comes first because the loop indexes b with a's length.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of text as the C library's atoi reads it
// (blanks, a sign, digits); digits past the ninth are not counted.
int leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // The increment steps over the sign, while the comparison looks at the character before the
  // step.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int n = 0;
  // Once n has nine digits it is at least 100000000 and further digits are skipped, so n stays
  // within 999999999 and fits an int. Leading zeros leave n small and use up none of the nine.
  // Text without a number gives 0.
  for (; i < text.size() && is_digit(text[i]); ++i)
    if (n < 100000000) n = n * 10 + (text[i] - '0');
  return negative ? -n : n;
}

// Ties a tag name to the entry member that stores it, so that tag() and finish_entry can treat the
// fields in one loop. The capacity counts one byte more than the text may hold: finish_entry cuts
// to capacity - 1.
struct TagField {
  std::string_view name;
  unsigned bit;
  std::string PdnGameEntry::*field;
  size_t capacity;
};

// A tag that is not in this table has its value dropped, yet it still opens an entry and moves the
// start of the move text.
constexpr TagField kTagFields[] = {
    {"Event", kTagEvent, &PdnGameEntry::event, kEventCapacity},
    {"Date", kTagDate, &PdnGameEntry::date, kDateCapacity},
    {"White", kTagWhite, &PdnGameEntry::white, kWhiteCapacity},
    {"Black", kTagBlack, &PdnGameEntry::black, kBlackCapacity},
    {"Result", kTagResult, &PdnGameEntry::result, kResultCapacity},
    {"GameType", kTagGameType, &PdnGameEntry::game_type, kGameTypeCapacity},
    {"Round", kTagRound, &PdnGameEntry::round, kRoundCapacity},
    {"SetUp", kTagSetup, &PdnGameEntry::setup, kSetupCapacity},
    {"FEN", kTagFen, &PdnGameEntry::fen, kFenCapacity},
};

// Cuts text to at most max bytes, never inside a UTF-8 character.
void cut_utf8(std::string& text, size_t max) {
  if (text.size() <= max) return;
  // text[n] is the first byte to be dropped. While it is a continuation byte the cut would split a
  // character, so n steps back to the lead byte. With "aé" (3 bytes) and max 2, text[2] is a
  // continuation byte, n becomes 1 and "a" remains.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

// The fields of a scanned entry as UTF-8 within their capacities.
void finish_entry(PdnGameEntry& entry, bool utf8) {
  // Must run once per entry, after the whole text is scanned: only then is the encoding settled,
  // and a second pass would convert converted text again.
  for (const TagField& tag : kTagFields) {
    std::string& value = entry.*tag.field;
    // Conversion goes before the cut because it lengthens the text: a Windows-1252 "é" is one byte
    // and becomes two in UTF-8.
    if (!utf8) value = text::from_windows_1252(value);
    cut_utf8(value, tag.capacity - 1);
  }
}

// Plain ASCII reads the same in both encodings, so only a value with such a byte can tell them
// apart.
bool has_high_bytes(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The other games of the GameType tag, by the standard's numbers.
struct VariantName {
  // Number 20 is not in the table: classify takes it as the international game.
  int type;
  const char* english;
  const char* french;
};
constexpr VariantName kVariantNames[] = {
    {21, "English draughts", "dames anglaises"},
    {22, "Italian draughts", "dames italiennes"},
    {23, "American pool checkers", "pool checkers américain"},
    {24, "Spanish draughts", "dames espagnoles"},
    {25, "Russian draughts", "dames russes"},
    {26, "Brazilian draughts", "dames brésiliennes"},
    {27, "Canadian draughts", "dames canadiennes"},
    {28, "Portuguese draughts", "dames portugaises"},
    {29, "Czech draughts", "dames tchèques"},
    {30, "Turkish draughts", "dames turques"},
    {31, "Thai draughts", "dames thaïlandaises"},
    {40, "Frisian draughts", "dames frisonnes"},
    {41, "Spantsiretti", "spantsiretti"},
};

// The result points into the constant table and stays valid. A null result means a number the
// table does not list, which classify does not by itself treat as another game.
const VariantName* variant_name(int type) {
  for (const VariantName& v : kVariantNames)
    if (v.type == type) return &v;
  return nullptr;
}

// The fields of a GameType value, "20" or "20,W,10,10,N2,0".
std::vector<std::string> game_type_fields(std::string_view value) {
  // Starts with one empty field, so fields[0] exists even for an empty value. Blanks and control
  // characters are dropped, and two commas in a row give an empty field.
  std::vector<std::string> fields(1);
  for (const char c : value) {
    if (c == ',') {
      fields.emplace_back();
    } else if (static_cast<unsigned char>(c) > ' ') {
      fields.back() += c;
    }
  }
  return fields;
}

// The first moves of an international game from the initial position.
bool is_first_move(int from, int to) {
  // Square numbers as written, 1-50, for White's nine possible first moves. classify uses them to
  // keep a short international game from being taken for one on 32 squares.
  static constexpr int kFirst[][2] = {{31, 26}, {31, 27}, {32, 27}, {32, 28}, {33, 28},
                                      {33, 29}, {34, 29}, {34, 30}, {35, 30}};
  for (const auto& m : kFirst)
    if (m[0] == from && m[1] == to) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Scan: the games of a text, each from its first tag (or its first move when
// it has none) to its result, the next tag section or the end.

class GameSplitter final : public PdnListener {
 public:
  // Holds a reference to scan and adds entries to it as games close, so scan must outlive the
  // splitter.
  GameSplitter(PdnScan& scan, int capacity) : scan_(scan), capacity_(capacity) {}

  // Tags in a row gather in one entry. A tag that comes after move text starts another game, so
  // the open one, having no result, is closed at the tag's first byte.
  void tag(std::string_view name, std::string_view value, bool quoted, int64_t start,
           int64_t end) override {
    if (open_ && in_moves_) close(start);
    if (!open_) begin(start);
    // An unquoted value is not stored, but the tag still counts as part of the tag section.
    if (quoted) {
      for (const TagField& field : kTagFields) {
        // Equal sizes are tested first, so name is not empty when name[0] is read. The first
        // letter then rules out most fields before the full comparison.
        if (name.size() != field.name.size() || fold(name[0]) != fold(field.name[0]) ||
            !equal_ignoring_case(name, field.name))
          continue;
        // Kept a little past the capacity, so that the cut made once the
        // encoding is known falls on a character's boundary.
        (entry_.*field.field).assign(value.substr(0, field.capacity + 3));
        // Records that the tag was present, which an empty value could not show. A repeated tag
        // overwrites the earlier value.
        seen_ |= field.bit;
        // Measured on the whole value, since the stored one is cut. PdnStartPosition refuses such
        // a FEN instead of reading a shortened position.
        if (field.bit == kTagFen) entry_.fen_too_long = value.size() >= field.capacity;
        // One value that is not valid UTF-8 switches the whole scan to Windows-1252, and nothing
        // switches it back. The uncut value is tested, because a cut one could end inside a
        // character and look invalid.
        if (scan_.utf8 && has_high_bytes(value) && !text::is_valid_utf8(value)) scan_.utf8 = false;
      }
    }
    // Each tag moves this forward, so the move text begins just after the last tag of the section.
    entry_.move_text_position = end;
  }

  void item(const PdnItem& it, std::string_view word, int64_t start, int64_t end) override {
    // An unknown word that equals the game's own Result tag also ends the game, so unusual result
    // spellings work when the tag announces them.
    const bool result = it.kind == PdnItemKind::Result ||
                        (it.kind == PdnItemKind::Unknown && open_ && !entry_.result.empty() &&
                         equal_ignoring_case(word, entry_.result));
    if (result) {
      // Closing at the word's end keeps the result inside the slice, where MoveCollector meets it
      // again. A result with no game open is dropped.
      if (open_) close(end);
      return;
    }
    if (!open_) {
      // Words before any game (a "#!" line, stray text) open none.
      if (it.kind != PdnItemKind::Number && it.kind != PdnItemKind::Move &&
          it.kind != PdnItemKind::Board)
        return;
      begin(start);
      // A game without tags has its move text start at its first item, so that this item is read
      // again on loading.
      entry_.move_text_position = start;
    }
    // From here on a tag belongs to the next game. Ignored and unknown items set this too, once a
    // game is open.
    in_moves_ = true;
    if (it.kind == PdnItemKind::Move) {
      if (moves_ == 0) {
        first_from_ = it.squares[0];
        // The last square is the destination even when the move lists intermediate landings, as in
        // 32x23x14.
        first_to_ = it.squares[it.count - 1];
        first_word_.assign(word);
      }
      ++moves_;
      for (int i = 0; i < it.count; ++i) highest_ = std::max(highest_, it.squares[i]);
      // The first offending word is kept, since it becomes the token shown to explain the refusal.
      if (it.outside != 0 && outside_word_.empty()) outside_word_.assign(word);
    } else if (it.kind == PdnItemKind::Board && board_word_.empty()) {
      board_word_.assign(word);
    }
  }

  // A position set up inside the move text can open a game of its own. Its value is not kept here:
  // MoveCollector reads it when the game is loaded.
  void setup(std::string_view, int64_t start, int64_t) override {
    if (!open_) {
      begin(start);
      entry_.move_text_position = start;
    }
    in_moves_ = true;
  }

  // The scan needs nothing from variations; MoveCollector turns this call into a refusal when the
  // game is read.
  void open_variation(int64_t) override {}

  // To be called after the lexer has finished. It closes a last game that has no result; when that
  // game is already closed it does nothing.
  void finish(int64_t size) {
    if (open_) close(size);
  }

 private:
  void begin(int64_t) {
    // A fresh entry also replaces the one that close() moved out. first_from_ and first_to_ keep
    // old values, which classify does not read while moves_ is 0.
    entry_ = PdnGameEntry{};
    open_ = true;
    in_moves_ = false;
    seen_ = 0;
    moves_ = 0;
    highest_ = 0;
    first_word_.clear();
    outside_word_.clear();
    board_word_.clear();
  }

  // The tests run from the strongest sign to the weakest: the GameType tag, squares in letters, a
  // square outside the board, then the guess from low square numbers. The first that applies sets
  // both the variant and the token shown for it.
  void classify() {
    if (seen_ & kTagGameType) {
      const std::vector<std::string> fields = game_type_fields(entry_.game_type);
      // A tag without a number counts as 20. For "25,W,8,8" the type is 25, the token "25", and
      // the game is marked as another variant.
      const int type = fields[0].empty() ? 20 : leading_number(fields[0]);
      if (type != 20 && variant_name(type) != nullptr) {
        entry_.variant = PdnVariant::GameType;
        entry_.variant_token = fields[0];
        return;
      }
      // Type 20 on another board size is refused as well: "20,W,12,12" gives the token "12x12",
      // while "20,W,10,10,N2,0" passes. With fewer than four fields the size is not judged.
      if (type == 20 && fields.size() >= 4 && (fields[2] != "10" || fields[3] != "10")) {
        entry_.variant = PdnVariant::Board;
        entry_.variant_token = fields[2] + "x" + fields[3];
        return;
      }
    }
    if (!board_word_.empty()) {
      entry_.variant = PdnVariant::Letters;
      entry_.variant_token = board_word_;
    } else if (!outside_word_.empty()) {
      entry_.variant = PdnVariant::Square;
      entry_.variant_token = outside_word_;
    } else if (!(seen_ & (kTagGameType | kTagFen)) && moves_ > 0 && highest_ <= 32 &&
               !is_first_move(first_from_, first_to_)) {
      // Reached only with neither GameType nor FEN, at least one move and no square above 32. A
      // game beginning 11-15 that stays within 32 squares is marked; one beginning 32-28 is not.
      entry_.variant = PdnVariant::Squares32;
      entry_.variant_token = first_word_;
    }
  }

  void close(int64_t end) {
    open_ = false;
    in_moves_ = false;
    // The list holds at most capacity - 1 games. With capacity 3, two games are stored; closing
    // the third sets truncated and halts the scan without storing it.
    if (static_cast<int>(scan_.games.size()) + 1 >= capacity_) {
      scan_.truncated = true;
      halted = true;
      return;
    }
    // Keeps the end from lying before the start, as the length of the slice is taken from their
    // difference.
    entry_.end_position = std::max(end, entry_.move_text_position);
    entry_.no_moves = moves_ == 0 && board_word_.empty();
    classify();
    // The index at which the entry is stored. It survives sorting, restores file order and gives
    // the game number in reports.
    entry_.file_order = static_cast<int32_t>(scan_.games.size());
    scan_.games.push_back(std::move(entry_));
  }

  PdnScan& scan_;
  int capacity_;
  PdnGameEntry entry_;
  // A game has begun and is not yet stored.
  bool open_ = false;
  // The open game has left its tag section, so the next tag closes it.
  bool in_moves_ = false;
  // One kTag bit for each listed tag seen in the open game.
  unsigned seen_ = 0;
  int moves_ = 0;
  // Highest square number in the moves so far, counted from 1.
  int highest_ = 0;
  int first_from_ = 0, first_to_ = 0;
  // Tokens that classify may show as the reason a game is of another variant; the first of each
  // kind is kept.
  std::string first_word_, outside_word_, board_word_;
};

// ---------------------------------------------------------------------------
// Move text of one game

class MoveCollector final : public PdnListener {
 public:
  // Both out and the text behind result are only referred to and must outlive the collector.
  MoveCollector(PdnMoveText& out, std::string_view result) : out_(out), result_(result) {}

  // A tag inside the slice stops the reading with what has been collected; out_.end and the
  // refusal are left as they were.
  void tag(std::string_view, std::string_view, bool, int64_t, int64_t) override { halted = true; }

  void item(const PdnItem& it, std::string_view word, int64_t, int64_t) override {
    switch (it.kind) {
      case PdnItemKind::Number:
        numbered_ = true;
        number_ = it.number;
        dots_ = it.dots;
        // The count restarts at every number, so the text's own numbering wins over a count
        // carried on from earlier moves.
        since_ = 0;
        return;
      case PdnItemKind::Ignored: return;
      case PdnItemKind::Result: end(PdnMoveTextEnd::Result); return;
      case PdnItemKind::Board:
        refuse(PdnLoadFailure::OtherVariant, word, "squares in letters and digits");
        return;
      case PdnItemKind::Unknown:
        // The same rule as in GameSplitter::item, so a word that closed the game in the scan ends
        // it here too and is not refused as a move.
        if (!result_.empty() && equal_ignoring_case(word, result_)) {
          end(PdnMoveTextEnd::Result);
        } else {
          refuse(PdnLoadFailure::NotAMove, word, "is not a move");
        }
        return;
      case PdnItemKind::Move: break;
    }
    if (it.outside != 0) {
      refuse(PdnLoadFailure::OtherVariant, word, "square outside 1-50");
      return;
    }
    // Tested before a move is added, so a game of exactly kMaxPdnMoves moves is not too long. The
    // next move sets too_long, and charger_partie still plays those collected.
    if (static_cast<int>(out_.moves.size()) >= kMaxPdnMoves) {
      out_.too_long = true;
      end(PdnMoveTextEnd::Limit);
      return;
    }
    PdnMove m;
    m.count = it.count;
    // Written squares count from 1 and board indexes from 0: 32x23x14 is stored as 31, 22, 13.
    for (int i = 0; i < it.count; ++i) m.squares[i] = static_cast<uint8_t>(it.squares[i] - 1);
    m.king = it.king;
    m.token.assign(word.substr(0, kPdnMoveTextSize));
    // Must come before push_back, since number_text counts the moves already in the list when the
    // text has no numbers.
    m.number = number_text();
    out_.moves.push_back(std::move(m));
    ++since_;
  }

  // A position set up in the move text discards the moves before it, so the last one set up is
  // where play starts. Numbering begins again at 1 unless a number follows.
  void setup(std::string_view value, int64_t, int64_t) override {
    out_.setup.assign(value);
    out_.moves.clear();
    numbered_ = false;
    since_ = 0;
  }

  void open_variation(int64_t) override {
    refuse(PdnLoadFailure::NotAMove, "(", "opens a variation that is not closed");
  }

 private:
  // The move number of the next move: the text's own numbering, counted on
  // after it, or the moves' own count when the text has none.
  std::string number_text() const {
    int ply;
    int first;
    // Half-moves are counted from first, and an odd ply is Black's. Without numbers and with three
    // moves read, ply is 3 and the result "2...". After "12..." ply is 1 and gives "12..."; one
    // move later it is 2 and gives "13.".
    if (!numbered_) {
      first = 1;
      ply = static_cast<int>(out_.moves.size());
    } else {
      first = number_;
      // Three dots or more after a number mean that Black moves next, hence a start one half-move
      // on.
      ply = (dots_ >= 3 ? 1 : 0) + since_;
    }
    return std::to_string(first + ply / 2) + (ply % 2 ? "..." : ".");
  }

  // Setting halted asks the lexer to stop; what was collected stays in out_.
  void end(PdnMoveTextEnd how) {
    out_.end = how;
    halted = true;
  }

  // number_text gives the number the refused word would have had as the next move, which lets the
  // report say where reading stopped.
  void refuse(PdnLoadFailure failure, std::string_view word, const char* detail) {
    out_.refusal = {failure, number_text(), std::string(word.substr(0, kPdnMoveTextSize)), detail};
    halted = true;
  }

  PdnMoveText& out_;
  std::string_view result_;
  bool numbered_ = false;
  int number_ = 0;
  int dots_ = 0;
  // Moves collected since the last number.
  int since_ = 0;
};

// Column and row of a square index, the board seen from White.
int square_x(int s) { return 2 * (s % 5) + ((s / 5) % 2 == 0 ? 1 : 0); }
// Rows hold five squares each, index 0 being in the top row. Even rows have theirs on columns 1,
// 3, 5, 7, 9 and odd rows on 0, 2, 4, 6, 8, which is what square_x works out.
int square_y(int s) { return s / 5; }

// c lies on the diagonal strictly between a and b.
bool between(int a, int c, int b) {
  // Example with indexes 31, 27, 22 (squares 32, 28, 23): the columns and rows are (3,6), (4,5),
  // (5,4). So dx is 2, dy is -2, cx is 1, cy is -1 and t is 1; t lies between 0 and 2 and both
  // products are -2, so the answer is true.
  const int dx = square_x(b) - square_x(a), dy = square_y(b) - square_y(a);
  // Rejects equal columns, which covers a == b, and anything that is not a diagonal.
  if (dx == 0 || (dx != dy && dx != -dy)) return false;
  const int cx = square_x(c) - square_x(a), cy = square_y(c) - square_y(a);
  const int t = dx > 0 ? cx : -cx;
  // The bounds on t keep c off both ends, and the equal products keep it on the line from a to b.
  return t > 0 && t < (dx > 0 ? dx : -dx) && cx * dy == cy * dx;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scan

namespace {

// Starting size of the read buffer, 1 MiB; a longer line makes the buffer grow.
constexpr size_t kScanChunk = size_t{1} << 20;

template <class Lexer>
void feed_bom_free(Lexer& lexer, std::string_view text, int64_t offset) {
  // The mark counts only at the start of the text. The offset moves with it, so positions still
  // count from the first byte of the file and can be used for seeking.
  if (offset == 0 && text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
    offset = 3;
  }
  lexer.feed(text, offset);
}

// Runs once all games are known, because both the encoding and the kind of the neighbouring games
// may be settled only by the last one.
void finish_scan(PdnScan& scan) {
  // A game without moves in a file of 8x8 games is one of them too.
  const PdnGameEntry* other = nullptr;
  for (const PdnGameEntry& game : scan.games)
    if (game.variant == PdnVariant::Letters || game.variant == PdnVariant::Squares32) other = &game;
  for (PdnGameEntry& game : scan.games) {
    // Only a game that says nothing about itself, with no moves, GameType or FEN, takes over the
    // variant. Where several games qualify as model, the last one is used.
    if (other != nullptr && game.no_moves && game.variant == PdnVariant::None &&
        game.game_type.empty() && game.fen.empty()) {
      game.variant = other->variant;
      game.variant_token = other->variant_token;
    }
    finish_entry(game, scan.utf8);
  }
}

}  // namespace

PdnScan ScanPdnText(std::string_view bytes, int capacity) {
  PdnScan scan;
  GameSplitter splitter(scan, capacity);
  PdnLexer<GameSplitter> lexer(splitter);
  feed_bom_free(lexer, bytes, 0);
  // The lexer finishes first, so that anything it still delivers reaches the open game before the
  // splitter closes it.
  lexer.finish();
  splitter.finish(static_cast<int64_t>(bytes.size()));
  finish_scan(scan);
  return scan;
}

// Reads from the file's current position, which must be the start for the stored positions to
// hold, and leaves the file open. The size serves only the progress callback.
PdnScan ScanPdnFile(std::FILE* file, int64_t size, int capacity, const PdnProgress& progress) {
  PdnScan scan;
  GameSplitter splitter(scan, capacity);
  PdnLexer<GameSplitter> lexer(splitter);
  // Whole lines are fed; the rest of a chunk waits for the next one.
  std::vector<char> buffer(kScanChunk);
  // Bytes in the buffer not yet fed to the lexer; they always lie at its front.
  size_t held = 0;
  int64_t offset = 0;  // byte position of buffer[0]
  bool end = false;
  while (!end && !splitter.halted) {
    // Without this, a full buffer would make fread ask for 0 bytes, and its result of 0 would be
    // taken for the end of the file.
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);  // a line longer than the buffer
    const size_t n = std::fread(buffer.data() + held, 1, buffer.size() - held, file);
    // The end is noticed on the read that returns nothing. That pass feeds whatever is held, so a
    // last line without a line break is not lost.
    end = n == 0;
    held += n;
    size_t cut = held;
    if (!end) {
      while (cut > 0 && buffer[cut - 1] != '\n' && buffer[cut - 1] != '\r') --cut;
      // No line break yet: everything stays held and more is read behind it.
      if (cut == 0) continue;
    }
    feed_bom_free(lexer, std::string_view(buffer.data(), cut), offset);
    // Moves the unfinished line to the front. With 100 bytes held and the last line break at index
    // 89, cut is 90: ten bytes move, offset grows by 90 and held becomes 10.
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(cut),
              buffer.begin() + static_cast<std::ptrdiff_t>(held), buffer.begin());
    offset += static_cast<int64_t>(cut);
    held -= cut;
    if (progress && cut > 0) progress(offset, size);
  }
  lexer.finish();
  // After a full read offset equals the number of bytes read, the end of the last game. After a
  // halt the game is already closed and this does nothing.
  splitter.finish(offset);
  finish_scan(scan);
  return scan;
}

// ---------------------------------------------------------------------------
// Move text

PdnMoveText ReadPdnMoveText(std::string_view bytes, std::string_view result, bool utf8) {
  PdnMoveText out;
  // Declared outside the block because bytes refers to it until the lexer has finished.
  std::string converted;
  if (!utf8) {
    // The Result value was converted by finish_entry, so the move text must be in UTF-8 too for
    // the two to compare equal.
    converted = text::from_windows_1252(bytes);
    bytes = converted;
  }
  MoveCollector collector(out, result);
  PdnLexer<MoveCollector> lexer(collector);
  lexer.feed(bytes, 0);
  lexer.finish();
  return out;
}

// Gives board indexes from 0, or -1 where no number stands: "32-28" gives 31 and 27. At most two
// digits are read for each, and a written 0 gives -1 as well.
void ParsePdnSquares(std::string_view text, int& origin, int& destination) {
  size_t i = 0;
  auto number = [&]() {
    int n = -1;
    for (int k = 0; k < 2 && i < text.size() && is_digit(text[i]); ++k, ++i)
      n = (n < 0 ? 0 : n * 10) + (text[i] - '0');
    return n < 0 ? -1 : n - 1;
  };
  origin = number();
  if (i < text.size()) ++i;  // the separator, whatever it is
  destination = number();
}

bool IsPdnMove(std::string_view token) {
  // Three characters are the shortest form, as in "1-6". This tests the shape of the word, not
  // whether the move is legal or its squares are on the board.
  if (token.size() < 3 || token.find_first_of("-x*") == std::string_view::npos) return false;
  int origin, destination;
  ParsePdnSquares(token, origin, destination);
  return origin >= 0 && destination >= 0;
}

// ---------------------------------------------------------------------------
// FEN

bool ParseFen(std::string_view value, std::string& position_text, int& side, std::string& error) {
  // The text has one character per square, square 1 first: 'e' empty, 'w' and 'W' a white man and
  // king, 'z' and 'Z' a black man and king. "W:W31,K32:B1-3" puts 'w' at index 30, 'W' at 31 and
  // 'z' at 0 to 2.
  position_text.assign(kSquares, 'e');
  side = kBlack;
  std::string v;
  for (const char c : value)
    if (static_cast<unsigned char>(c) > ' ') v += c;
  // Blanks are already gone, so a closing full stop is found even with spaces after it. One is
  // removed.
  if (!v.empty() && v.back() == '.') v.pop_back();
  // Clears a half-filled board, so a failed call leaves no pieces behind. The side keeps whatever
  // was read by then.
  auto fail = [&](const std::string& why) {
    position_text.assign(kSquares, 'e');
    error = why;
    return false;
  };
  if (v.empty()) return fail("empty");
  const char s = v[0];
  if (s == 'W' || s == 'w') {
    side = kWhite;
  } else if (s != 'B' && s != 'b' && s != '?') {
    return fail("the side to move is not W or B");
  }
  // Indexed by colour. The colours may come in either order, but each must be listed once.
  bool listed[2] = {false, false};
  size_t i = 1;
  while (i < v.size()) {
    if (v[i] != ':') return fail("':' expected at " + v.substr(i));
    if (++i >= v.size()) return fail("a colour expected after ':'");
    const char colour = v[i];
    int c;
    if (colour == 'W' || colour == 'w') {
      c = kWhite;
    } else if (colour == 'B' || colour == 'b') {
      c = kBlack;
    } else {
      return fail("W or B expected at " + v.substr(i));
    }
    if (listed[c]) return fail(c == kWhite ? "the white pieces are listed twice" : "the black pieces are listed twice");
    listed[c] = true;
    ++i;
    // Items: K? n (- n)?, separated by commas; the list may be empty.
    while (i < v.size() && v[i] != ':') {
      // Start of the item, kept for the error messages.
      const size_t item = i;
      bool king = false;
      if (v[i] == 'K' || v[i] == 'k') {
        king = true;
        ++i;
      }
      int range[2] = {0, 0};
      // The first pass reads a number and, unless "-" follows, makes it both ends of the range.
      // For "31-35" range[1] is set back to 0 so that the second pass can build 35 in it digit by
      // digit.
      for (int r = 0; r < 2; ++r) {
        const size_t digits = i;
        while (i < v.size() && is_digit(v[i]) && i - digits < 3) range[r] = range[r] * 10 + (v[i++] - '0');
        if (i == digits) return fail("a square expected at " + v.substr(item));
        // Up to three digits are taken above, so 150 is reported as a square outside the board and
        // not as a stray character.
        if (range[r] < 1 || range[r] > kSquares)
          return fail("square " + std::to_string(range[r]) + " is outside 1-50");
        if (r == 0) {
          range[1] = range[0];
          if (i >= v.size() || v[i] != '-') break;
          range[1] = 0;
          ++i;
        }
      }
      if (range[1] < range[0]) return fail("the range " + v.substr(item, i - item) + " runs backwards");
      // A K before a range makes every piece in it a king: K31-33 gives three.
      for (int n = range[0]; n <= range[1]; ++n) {
        char& square = position_text[static_cast<size_t>(n - 1)];
        // Catches a square repeated within a list as well as one claimed by both colours.
        if (square != 'e') return fail("square " + std::to_string(n) + " is given twice");
        square = c == kWhite ? (king ? 'W' : 'w') : (king ? 'Z' : 'z');
      }
      if (i < v.size() && v[i] == ',') {
        ++i;
        // A comma promises another item, so "W31,:" is refused although an empty list is accepted.
        if (i >= v.size() || v[i] == ':') return fail("a square expected after ','");
      } else if (i < v.size() && v[i] != ':') {
        return fail("',' or ':' expected at " + v.substr(i));
      }
    }
  }
  // A side without pieces must still be named: "W:W:B1-5" is read, "W:B1-5" is refused.
  if (!listed[kWhite]) return fail("the white pieces are missing");
  if (!listed[kBlack]) return fail("the black pieces are missing");
  error.clear();
  return true;
}

// For callers that do not need the reason of a failure.
bool ParseFen(std::string_view value, std::string& position_text, int& side) {
  std::string error;
  return ParseFen(value, position_text, side, error);
}

// ---------------------------------------------------------------------------
// Moves

int MatchPdnMove(BoardState& game, int side, const PdnMove& m, int* matches, int capacity) {
  // The results are indexes into the move list of ply 0, so they hold only until moves are
  // generated there again.
  game.ply = 0;
  const int n = game.generate_moves(side);
  const Move* list = game.move_list(0);
  int ends = 0, paths = 0;
  // Those with the move's ends first; those whose pieces lie along its
  // landing squares are moved to the front.
  for (int i = 0; i < n && ends < capacity; ++i) {
    const Move& legal = list[i];
    // Comparing the two ends is enough for a plain move; a written path can only narrow the choice
    // further.
    if (m.count < 2 || legal.from != m.origin() || legal.to != m.destination()) continue;
    matches[ends++] = i;
    // A path of n squares has n - 1 jumps, so 32x23x14 needs a capture of exactly two pieces;
    // otherwise the squares cannot be landings of this move.
    if (m.count <= 2 || captured_count(legal) != m.count - 1) continue;
    bool along = true;
    for (int k = 0; k + 1 < m.count && along; ++k)
      along = between(m.squares[k], legal.captured[k], m.squares[k + 1]);
    // Path matches are gathered at the front. If 4, 7 and 9 share the ends and only 9 lies along
    // the path, the swap gives 9, 7, 4 and the function returns 1.
    if (along) std::swap(matches[paths++], matches[ends - 1]);
  }
  // If no capture follows the written path, all moves with the right ends are offered.
  return paths > 0 ? paths : ends;
}

namespace {

// Legal moves that one move of a move text may denote: a handful at most.
constexpr int kMaxMatches = 64;

// The ply 0 list must have been generated for the current board and side. The move is copied out
// of it before the board changes.
bool play_entry(ALTAI& game, int entry, int side) {
  const Move move = game.move_list(0)[entry];
  game.make_move(move, side, 0);
  game.record_move(move, side);
  game.show_side_to_move(1 - side);
  return true;
}

// Appends the move to the log in written square numbers; a log that does not open is passed over
// and the message still appears. Returns false so that PlayPdnMove can pass it on.
bool refuse_move(ALTAI& game, int origin, int destination, const std::string& log_name) {
  if (std::FILE* log = std::fopen(log_name.c_str(), "ab")) {
    std::fprintf(log, "coup : %d-%d\r\n", origin + 1, destination + 1);
    std::fclose(log);
  }
  game.ui().message_box(pdn_text::kCaption, pdn_text::kMoveNotInList, MessageIcon::Error);
  return false;
}

}  // namespace

bool PlayPdnMove(ALTAI& game, int origin, int destination, int side, const std::string& log_name,
                 int choice) {
  side = side != 0 ? kWhite : kBlack;
  int entry = game.find_move(side, origin, destination);
  if (entry >= 0 && choice > 0) {
    const Move* list = game.move_list(0);
    // Walks on to the choice-th further move with the same ends. With such moves at 3, 5 and 8,
    // choice 0 plays 3 and choice 2 plays 8; a larger choice stays at the last one.
    for (int i = entry + 1, seen = 0; i < game.move_count(0) && seen < choice; ++i)
      if (list[i].from == origin && list[i].to == destination) {
        entry = i;
        ++seen;
      }
  }
  if (entry >= 0) return play_entry(game, entry, side);
  return refuse_move(game, origin, destination, log_name);
}

bool PlayPdnMove(ALTAI& game, const PdnMove& m, int side, const std::string& log_name, int choice) {
  side = side != 0 ? kWhite : kBlack;
  int matches[kMaxMatches];
  const int n = MatchPdnMove(game, side, m, matches, kMaxMatches);
  // choice indexes the order MatchPdnMove gives, the same that ChoosePdnMoves counted in. A value
  // outside the matches is moved to the nearest valid one.
  if (n > 0) return play_entry(game, matches[std::clamp(choice, 0, n - 1)], side);
  return refuse_move(game, m.origin(), m.destination(), log_name);
}

namespace {

// Depth-first search over the captures that fit a move alike.
struct MoveChooser {
  BoardState& game;
  const std::vector<PdnMove>& moves;
  // path[i] is the match tried for move i on the current branch; best is a copy of the path that
  // got furthest.
  std::vector<int> path, best;
  int reached = -1;    // moves played along best
  int budget = 20000;  // positions looked at before settling for best

  bool search(size_t i, const Board& board, int side) {
    if (i == moves.size()) {
      best = path;
      return true;
    }
    // The shared board may hold any position of the search, so it is set before moves are
    // generated.
    game.set_board(board);
    int entries[kMaxMatches];
    const int count = MatchPdnMove(game, side, moves[i], entries, kMaxMatches);
    // Copied out: the deeper levels fill the same list.
    std::vector<Move> matches;
    for (int k = 0; k < count; ++k) matches.push_back(game.move_list(0)[entries[k]]);
    // Records the first arrival at a new depth. If the search fails, reached is the index of the
    // furthest move it came to but could not get past.
    if (static_cast<int>(i) > reached) {
      reached = static_cast<int>(i);
      best = path;
    }
    // The budget is shared by all levels; once it is spent every level stops trying and the search
    // ends with best as it stands.
    for (int c = 0; c < count && --budget > 0; ++c) {
      // Each candidate starts from this level's own position, since the previous one and its
      // replies have changed the board.
      game.set_board(board);
      game.make_move(matches[static_cast<size_t>(c)], side, 0);
      const Board next = game.terrain;
      path[i] = c;
      if (search(i + 1, next, 1 - side)) return true;
    }
    // Clears the choice on the way back, so that a later copy of path holds no leftovers from an
    // abandoned branch.
    path[i] = 0;
    return false;
  }
};

}  // namespace

// Returns one choice per move, for PlayPdnMove. The game's board is left on some position of the
// search, so a caller that goes on with it must set the position up again.
std::vector<int> ChoosePdnMoves(BoardState& game, const std::string& start, int side,
                                const std::vector<PdnMove>& moves, int* played) {
  MoveChooser chooser{game, moves, std::vector<int>(moves.size(), 0), {}};
  Board board;
  read_position_text(start, board);
  const bool all = chooser.search(0, board, side != 0 ? kWhite : kBlack);
  // Either all the moves, or the index of the move where the search got stuck, which
  // charger_partie reports as the illegal one.
  if (played != nullptr) *played = all ? static_cast<int>(moves.size()) : std::max(chooser.reached, 0);
  chooser.best.resize(moves.size(), 0);
  return chooser.best;
}

// ---------------------------------------------------------------------------
// Texts

std::string PdnVariantText(const PdnGameEntry& e, bool french) {
  // French texts pass through TranslateString; English ones are returned as they are.
  auto tr = [&](const char* english, const char* fr) {
    return french ? TranslateString(fr) : std::string(english);
  };
  const std::string& t = e.variant_token;
  switch (e.variant) {
    case PdnVariant::None: return {};
    case PdnVariant::GameType: {
      const VariantName* v = variant_name(leading_number(t));
      // For the token "25" the English text is "GameType 25 (Russian draughts)". A number without
      // a name is repeated in the brackets.
      return "GameType " + t + " (" + (v == nullptr ? t : french ? TranslateString(v->french) : v->english) + ")";
    }
    case PdnVariant::Board: return tr("board ", "damier ") + t;
    case PdnVariant::Square: return tr("square outside 1-50 in ", "case hors de 1-50 dans ") + t;
    case PdnVariant::Letters:
      return tr("squares in letters and digits (", "cases en lettres et chiffres (") + t +
             tr("): an 8x8 game", ") : jeu sur 8x8");
    case PdnVariant::Squares32:
      return tr("squares 1 to 32 only, first move ", "cases 1 à 32 seules, premier coup ") + t +
             tr(": an 8x8 game", " : jeu sur 8x8");
  }
  return {};
}

std::string PdnRefusalText(const PdnLoadReport& r, bool french) {
  // Builds the common beginning, as in "game 3, move 12.: 32-28 is not legal". The move part is
  // left out when the report has no number, as for a refused tag.
  std::string where = (french ? TranslateString("Partie ") : std::string("game ")) + std::to_string(r.game);
  if (!r.number.empty()) where += (french ? TranslateString(", coup ") : std::string(", move ")) + r.number;
  where += french ? " : " : ": ";
  switch (r.failure) {
    case PdnLoadFailure::IllegalMove:
      return where + r.failed_move + (french ? TranslateString(" n'est pas légal") : " is not legal");
    case PdnLoadFailure::NotAMove:
      return where + r.failed_move + " " +
             (french ? TranslateString(r.failed_move == "(" ? "ouvre une variante qui n'est pas fermée"
                                                            : "n'est pas un coup")
                     : r.detail);
    case PdnLoadFailure::OtherVariant: {
      PdnGameEntry e;
      e.variant = r.variant;
      e.variant_token = r.failed_move;
      std::string what = PdnVariantText(e, french);
      // A variant found only while reading the moves leaves the report's variant at None, which
      // gives an empty text; the word and its detail are shown then.
      if (what.empty()) what = r.failed_move + " (" + r.detail + ")";
      return where + (french ? TranslateString("autre jeu que les dames internationales : ")
                             : std::string("another game than international draughts: ")) +
             what;
    }
    case PdnLoadFailure::BadFen:
      return where + r.failed_move + (french ? TranslateString(" refusé") : " refused: " + r.detail);
    case PdnLoadFailure::TooLong:
      return where + (french ? TranslateString("plus de 300 coups") : std::string("more than 300 moves"));
    case PdnLoadFailure::OpenFailed:
      return where + (french ? TranslateString("le fichier ne s'ouvre plus")
                             : std::string("the file cannot be opened again"));
    case PdnLoadFailure::NoSuchGame:
      return where + (french ? TranslateString("pas de telle partie") : std::string("no such game"));
    case PdnLoadFailure::None: break;
  }
  return where;
}

// ---------------------------------------------------------------------------
// Sorting

std::string PdnSortKey(const PdnGameEntry& entry, PdnSort order) {
  if (order == PdnSort::FileOrder) {
    char digits[16];
    // Padded with zeros so that comparing text agrees with comparing numbers: 9 becomes
    // "0000000009" and sorts before "0000000010".
    std::snprintf(digits, sizeof digits, "%010d", static_cast<int>(entry.file_order));
    return digits;
  }
  std::string key;
  switch (order) {
    case PdnSort::Date: key = entry.date; break;
    case PdnSort::White: key = entry.white; break;
    case PdnSort::Black: key = entry.black; break;
    case PdnSort::Result: key = entry.result; break;
    // Any other order sorts by the event and round alone, which also break ties within the orders
    // above.
    default: break;
  }
  key += entry.event;
  const int round = leading_number(entry.round);
  // Numbered rounds are padded to three digits, so round 2 (R002) comes before round 10 (R010). A
  // round without a positive number keeps its own text.
  if (round > 0) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, " - R%03d", round);
    key += suffix;
  } else {
    key += " - R" + entry.round;
  }
  return key;
}

// ---------------------------------------------------------------------------
// Picker

void PdnPicker::message(const std::string& text) {
  game_.ui().message_box(pdn_text::kCaption, text, MessageIcon::Error);
}

// Replaces the list and returns its length. The old games are cleared first, so a file that does
// not open leaves an empty list and returns 0.
int PdnPicker::Lire_fichier(const std::string& file_name, const PdnProgress& progress) {
  file_name_ = file_name;
  games_.clear();
  text_.clear();
  from_text_ = false;
  truncated_ = false;
  utf8_ = true;
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) {
    message(TranslateString(pdn_text::kOpenFailed) + file_name);
    return 0;
  }
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file_name, ignored);
  // An unknown size is passed as 0; it affects the progress callback, not the reading.
  PdnScan scan = ScanPdnFile(file, ignored ? 0 : static_cast<int64_t>(size), MAX_PARTIES_PDN, progress);
  std::fclose(file);
  games_ = std::move(scan.games);
  // Kept with the list because each game's move text is later read again as raw bytes and needs
  // the same decoding.
  utf8_ = scan.utf8;
  truncated_ = scan.truncated;
  return nb_PDN();
}

bool ReadPdnGameMoveText(std::FILE* file, const PdnGameEntry& entry, bool utf8, PdnMoveText& text) {
  text = PdnMoveText{};
  // The slice runs from just after the last tag up to the end of the game, in bytes of the file.
  const int64_t length = entry.end_position - entry.move_text_position;
  if (length < 0 || fseeko(file, static_cast<off_t>(entry.move_text_position), SEEK_SET) != 0)
    return false;
  std::string bytes(static_cast<size_t>(length), '\0');
  // Shrinks to what was read, so that a file which has become shorter does not add zero bytes to
  // the text.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  text = ReadPdnMoveText(bytes, entry.result, utf8);
  return true;
}

bool PdnStartPosition(const PdnGameEntry& entry, const PdnMoveText& text, std::string& position,
                      int& side, PdnRefusal& refusal) {
  // A position set up in the move text goes before the FEN tag, and without either the game starts
  // from the initial position with White to move.
  position = kInitialPositionText;
  side = kWhite;
  std::string error;
  if (!text.setup.empty()) {
    if (ParseFen(text.setup, position, side, error)) return true;
    refusal = {PdnLoadFailure::BadFen, {}, "/FEN \"" + text.setup + "\"/", error};
    return false;
  }
  if (entry.fen.empty()) return true;
  // The stored FEN is cut, so the error set here keeps the next line from parsing it and goes into
  // the refusal.
  if (entry.fen_too_long) error = "longer than " + std::to_string(kFenCapacity - 1) + " characters";
  if (error.empty() && ParseFen(entry.fen, position, side, error)) return true;
  refusal = {PdnLoadFailure::BadFen, {}, "[FEN \"" + entry.fen + "\"]", error};
  return false;
}

int PdnPicker::Lire_texte(std::string text, const std::string& name) {
  file_name_ = name;
  // Stored before the scan, so that the entries' positions refer to the same bytes read_move_text
  // slices later.
  text_ = std::move(text);
  from_text_ = true;
  PdnScan scan = ScanPdnText(text_);
  games_ = std::move(scan.games);
  utf8_ = scan.utf8;
  truncated_ = scan.truncated;
  return nb_PDN();
}

// k must be a valid index into the list as it is now sorted; both callers see to that.
bool PdnPicker::read_move_text(int k, PdnMoveText& text) {
  const PdnGameEntry& entry = games_[static_cast<size_t>(k)];
  if (from_text_) {
    // Both ends are clamped to the text, and an end not after the beginning gives an empty slice.
    const auto begin = static_cast<size_t>(std::clamp<int64_t>(entry.move_text_position, 0,
                                                               static_cast<int64_t>(text_.size())));
    const auto end = static_cast<size_t>(std::clamp<int64_t>(entry.end_position, 0,
                                                             static_cast<int64_t>(text_.size())));
    text = ReadPdnMoveText(std::string_view(text_).substr(begin, end > begin ? end - begin : 0),
                           entry.result, utf8_);
    return true;
  }
  std::FILE* file = std::fopen(file_name_.c_str(), "rb");
  if (file == nullptr) {
    message(pdn_text::kOpenFailed + file_name_);
    return false;
  }
  ReadPdnGameMoveText(file, entry, utf8_, text);
  std::fclose(file);
  return true;
}

bool PdnPicker::refuse(PdnLoadFailure failure, const std::string& number, const std::string& token,
                       const std::string& detail) {
  // The game number and the variant must already be in last_load_, because the message is built
  // from them.
  last_load_.failure = failure;
  last_load_.number = number;
  last_load_.failed_move = token;
  last_load_.detail = detail;
  message(PdnRefusalText(last_load_, true));
  return false;
}

bool PdnPicker::charger_partie(int k) {
  last_load_ = PdnLoadReport{};
  // A wrong index is noted in the report without a message box.
  if (k < 0 || k >= nb_PDN()) {
    last_load_.failure = PdnLoadFailure::NoSuchGame;
    return false;
  }
  const PdnGameEntry& entry = games_[static_cast<size_t>(k)];
  // Counts from 1 in file order, so the number does not change when the list is sorted.
  last_load_.game = entry.file_order + 1;
  // A game of another variant, a FEN or a word not read change nothing.
  if (entry.variant != PdnVariant::None) {
    last_load_.variant = entry.variant;
    return refuse(PdnLoadFailure::OtherVariant, {}, entry.variant_token, PdnVariantText(entry, false));
  }

  // 1-3. The move text, read again from its position.
  PdnMoveText text;
  if (!read_move_text(k, text)) {
    last_load_.failure = PdnLoadFailure::OpenFailed;
    return false;
  }
  // Filled in before the refusal check, so the report also tells how many moves were read from a
  // game that is refused.
  last_load_.moves_read = static_cast<int>(text.moves.size());
  last_load_.end = text.end;
  const PdnRefusal& r = text.refusal;
  if (r.failure != PdnLoadFailure::None) return refuse(r.failure, r.number, r.token, r.detail);

  // 4-5. The start position: the FEN tag's (or the last one set up in the
  // move text), or the initial one.
  std::string position;
  int side = kWhite;
  PdnRefusal bad_fen;
  if (!PdnStartPosition(entry, text, position, side, bad_fen))
    return refuse(bad_fen.failure, bad_fen.number, bad_fen.token, bad_fen.detail);
  // Which capture to play where several fit a move.
  std::vector<int> choices;
  if (whole_games_only) {
    // Tried on a board of its own: the game object is left as it is.
    const auto scratch = std::make_unique<BoardState>();
    int played = 0;
    choices = ChoosePdnMoves(*scratch, position, side, text.moves, &played);
    // Refused before game_ is touched. played is then the index of the first move the search could
    // not get past.
    if (played < static_cast<int>(text.moves.size())) {
      const PdnMove& move = text.moves[static_cast<size_t>(played)];
      return refuse(PdnLoadFailure::IllegalMove, move.number, move.token, "is not legal");
    }
  } else {
    // The search may move game_'s own pieces about, as setup_position below puts the start
    // position back.
    choices = ChoosePdnMoves(game_, position, side, text.moves);
  }
  loaded_ = entry;
  has_loaded_ = true;
  game_.setup_position(3, side, position);
  game_.pump_messages();

  // 6. The moves, each matched among the legal ones.
  bool ok = true;
  for (size_t i = 0; i < text.moves.size(); ++i) {
    const PdnMove& move = text.moves[i];
    // A failure leaves the earlier moves on the board. side is not switched then, so next_turn
    // below receives the player whose move failed.
    if (!PlayPdnMove(game_, move, side, log_name, choices[i])) {
      last_load_.failure = PdnLoadFailure::IllegalMove;
      last_load_.failed_move = move.token;
      last_load_.number = move.number;
      last_load_.detail = "is not legal";
      // The log names the game, the move number and the word too.
      if (std::FILE* log = std::fopen(log_name.c_str(), "ab")) {
        std::fprintf(log, "%s\r\n", PdnRefusalText(last_load_, true).c_str());
        std::fclose(log);
      }
      ok = false;
      break;
    }
    side = 1 - side;
  }
  last_load_.moves_played = game_.record.block.move_count;
  // The moves up to the limit have been played and stay on the board, yet the result is false.
  if (ok && text.too_long) {
    message(pdn_text::kTooLong);
    last_load_.failure = PdnLoadFailure::TooLong;
    ok = false;
  }

  // 7. The board as loaded, after a failure too, so that both boards agree
  // and the game can go on from the last move played.
  game_.ui().prepare_redraw(true);
  game_.sav_terrain = game_.terrain;
  game_.refresh_board();
  game_.pump_messages();
  game_.next_turn(side);
  return ok;
}

// Writes the games that open with one of four pairs of moves to files in folder and returns how
// many were written. It uses game_ for the replay, so the position there is replaced.
int PdnPicker::extract_openings(const std::string& source, const std::string& folder) {
  static constexpr std::pair<const char*, const char*> kKept[] = {
      {"3329", "1923"}, {"3329", "1722"}, {"3228", "1823"}, {"3228", "1722"}};
  Lire_fichier(source);
  int written = 0;
  for (int k = 0; k < nb_PDN(); ++k) {
    PdnMoveText text;
    const PdnGameEntry& e = games_[static_cast<size_t>(k)];
    if (e.variant != PdnVariant::None || !read_move_text(k, text) ||
        text.refusal.failure != PdnLoadFailure::None || text.moves.size() < 2)
      continue;
    std::string codes[2];
    for (int i = 0; i < 2; ++i) {
      const PdnMove& m = text.moves[static_cast<size_t>(i)];
      char code[32];
      // Written square numbers with two digits each: indexes 32 and 28 give "3329", and a move
      // from 1 to 6 would be "0106".
      std::snprintf(code, sizeof code, "%02d%02d", m.origin() + 1, m.destination() + 1);
      codes[i] = code;
    }
    if (std::none_of(std::begin(kKept), std::end(kKept),
                     [&](const auto& kept) { return codes[0] == kept.first && codes[1] == kept.second; }))
      continue;
    const std::string start(kInitialPositionText);
    const std::vector<int> choices = ChoosePdnMoves(game_, start, kWhite, text.moves);
    game_.setup_position(3, kWhite, start);
    int side = kWhite;
    bool ok = true;
    for (size_t i = 0; i < text.moves.size() && ok; ++i) {
      ok = PlayPdnMove(game_, text.moves[i], side, log_name, choices[i]);
      side = 1 - side;
    }
    // A game with a move that cannot be played is not written, even in part.
    if (!ok) continue;
    // The name comes from the two moves only, for example "3329-1923.pdn", so games that open
    // alike share it.
    const std::string name = (std::filesystem::path(folder) / (codes[0] + "-" + codes[1] + ".pdn")).string();
    if (WritePdnGame(game_, name, {e.event, e.date, "", e.white, e.black, e.result, e.round})) ++written;
  }
  return written;
}

// Reorders games_ itself, so an index obtained earlier may mean another game afterwards. The sorts
// are stable: entries with equal keys keep their current order.
void PdnPicker::sort(PdnSort order) {
  if (order == PdnSort::FileOrder) {
    std::stable_sort(games_.begin(), games_.end(), [](const PdnGameEntry& a, const PdnGameEntry& b) {
      return a.file_order < b.file_order;
    });
    return;
  }
  // Keys are built once per game and sorted with their indexes, instead of being built in every
  // comparison.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(games_.size());
  for (size_t i = 0; i < games_.size(); ++i) {
    std::string key = PdnSortKey(games_[i], order);
    for (char& c : key) c = fold(c);
    keys.emplace_back(std::move(key), i);
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PdnGameEntry> sorted;
  sorted.reserve(games_.size());
  // Each index occurs once in keys, so no entry is moved from twice.
  for (const auto& k : keys) sorted.push_back(std::move(games_[k.second]));
  games_ = std::move(sorted);
}

// One row of the list: event with round, date, White, Black, result. An index outside the list
// gives an empty row.
std::vector<std::string> PdnPicker::grid_row(int i) const {
  if (i < 0 || i >= nb_PDN()) return {};
  const PdnGameEntry& e = games_[static_cast<size_t>(i)];
  std::string event = e.event;
  // The round is shown as written; the padding to three digits is used in sort keys only.
  if (!e.round.empty()) event += " - R" + e.round;
  // A game of another variant shows why it cannot be loaded.
  if (e.variant != PdnVariant::None) event += " [" + PdnVariantText(e, true) + "]";
  return {event, e.date, e.white, e.black, e.result};
}

std::string PdnPicker::count_text() const {
  return std::to_string(nb_PDN()) + TranslateString(pdn_text::kGamesFound);
}

std::vector<std::string> PdnPicker::column_titles() {
  std::vector<std::string> titles;
  for (const char* t : pdn_text::kColumnTitles) titles.push_back(TranslateString(t));
  return titles;
}

std::vector<std::string> PdnPicker::sort_texts() {
  std::vector<std::string> texts;
  for (const char* t : pdn_text::kSortTexts) texts.push_back(TranslateString(t));
  return texts;
}

}  // namespace altai
