#include "pdn/pdn_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "pdn/pdn_texts.h"
#include "pdn/text_lines.h"
#include "rules/altai.h"
#include "support/language.h"
#include "support/text_decoding.h"

namespace altai {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The line after its leading characters of code 32 or less.
std::string_view skip_blanks(std::string_view line) {
  size_t b = 0;
  while (b < line.size() && static_cast<unsigned char>(line[b]) <= 32) ++b;
  return line.substr(b);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal number of text as the C library's atoi reads it
// (blanks, a sign, digits); digits past the ninth are not counted.
int leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int n = 0;
  for (; i < text.size() && is_digit(text[i]); ++i)
    if (n < 100000000) n = n * 10 + (text[i] - '0');
  return negative ? -n : n;
}

struct TagField {
  std::string_view prefix;
  unsigned bit;
  std::string PdnGameEntry::*field;
  size_t capacity;
};

constexpr TagField kTagFields[] = {
    {"[Event", kTagEvent, &PdnGameEntry::event, kEventCapacity},
    {"[Date", kTagDate, &PdnGameEntry::date, kDateCapacity},
    {"[White ", kTagWhite, &PdnGameEntry::white, kWhiteCapacity},
    {"[Black ", kTagBlack, &PdnGameEntry::black, kBlackCapacity},
    {"[Result", kTagResult, &PdnGameEntry::result, kResultCapacity},
    {"[GameType", kTagGameType, &PdnGameEntry::game_type, kGameTypeCapacity},
    {"[Round", kTagRound, &PdnGameEntry::round, kRoundCapacity},
    {"[Setup", kTagSetup, &PdnGameEntry::setup, kSetupCapacity},
    {"[FEN", kTagFen, &PdnGameEntry::fen, kFenCapacity},
};

// The text from the line's first double quote to the next one (or the end
// of the line), with \" and \\ read as the characters they escape. At most
// keep bytes are kept.
bool tag_value(std::string_view line, std::string& value, size_t keep) {
  const size_t quote = line.find('"');
  if (quote == std::string_view::npos) return false;
  value.clear();
  for (size_t i = quote + 1; i < line.size() && value.size() < keep; ++i) {
    char c = line[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) c = line[++i];
    value += c;
  }
  return true;
}

// Cuts text to at most max bytes, never inside a UTF-8 character.
void cut_utf8(std::string& text, size_t max) {
  if (text.size() <= max) return;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

// The fields of a scanned entry as UTF-8 within their capacities.
void finish_entry(PdnGameEntry& entry, bool utf8) {
  for (const TagField& tag : kTagFields) {
    std::string& value = entry.*tag.field;
    if (!utf8) value = text::from_windows_1252(value);
    cut_utf8(value, tag.capacity - 1);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Scan

PdnScan ScanPdnLines(LineReader& lines, int capacity) {
  PdnScan scan;
  PdnGameEntry entry;
  unsigned seen = 0;
  bool in_moves = false;
  constexpr unsigned kOpening = kTagWhite | kTagBlack | kTagResult;
  std::string line;
  std::string value;
  while (lines.next(line)) {
    const std::string_view text = skip_blanks(line);
    if (in_moves) {
      if (!text.empty()) continue;
      // The empty line after the move text closes the game.
      if (static_cast<int>(scan.games.size()) + 1 >= capacity) {
        scan.truncated = true;
        break;
      }
      entry.file_order = static_cast<int32_t>(scan.games.size());
      scan.games.push_back(std::move(entry));
      entry = PdnGameEntry{};
      seen = 0;
      in_moves = false;
    } else if (text.find('[') != std::string_view::npos &&
               text.find(']') != std::string_view::npos) {
      for (const TagField& tag : kTagFields) {
        // Kept a little past the capacity, so that the cut made once the
        // encoding is known falls on a character's boundary.
        if (starts_ignoring_case(text, tag.prefix) && tag_value(text, value, tag.capacity + 3)) {
          entry.*tag.field = value;
          seen |= tag.bit;
        }
      }
    } else if ((seen & kOpening) == kOpening) {
      entry.move_text_position = lines.line_start();
      in_moves = true;
    }
  }
  scan.utf8 = lines.valid_utf8();
  for (PdnGameEntry& game : scan.games) finish_entry(game, scan.utf8);
  return scan;
}

// ---------------------------------------------------------------------------
// Move text

PdnMoveText ReadPdnMoveText(LineReader& lines, std::string_view result, bool utf8) {
  PdnMoveText out;
  bool in_comment = false;
  std::string token;
  std::string raw;
  bool done = false;
  // Adds a move token; past 300 moves the move text is too long instead.
  auto add = [&](const std::string& move) {
    if (!IsPdnMove(move)) return;
    if (static_cast<int>(out.moves.size()) >= kMaxPdnMoves) {
      out.too_long = true;
      out.end = PdnMoveTextEnd::Limit;
      done = true;
      return;
    }
    out.moves.push_back(move.substr(0, kPdnMoveTextSize));
  };
  while (!done && lines.next(raw)) {
    if (!utf8) raw = text::from_windows_1252(raw);
    const std::string_view line = skip_blanks(raw);
    token.clear();  // a line end has ended the token before
    if (!in_comment && out.moves_before_header < 0 && !line.empty() && line[0] == '[')
      out.moves_before_header = static_cast<int>(out.moves.size());
    for (size_t i = 0; i <= line.size() && !done; ++i) {
      const bool at_end = i == line.size();
      const char c = at_end ? '\0' : line[i];
      if (in_comment) {
        if (c == '}') {
          in_comment = false;
          token.clear();
        }
        continue;
      }
      if (!at_end && c != ' ' && c != '{') {
        token += c;
        continue;
      }
      // A space, the line's end or a brace ends the token.
      if (token.find('.') != std::string::npos) {
        // A move number, with anything glued to it.
      } else if (!token.empty()) {
        if (equal_ignoring_case(token, result)) {
          out.end = PdnMoveTextEnd::Result;
          done = true;
          break;
        }
        add(token);
        const char last = token.back();
        if (!done && c == ' ' && (last == '-' || last == 'x' || last == '*') &&
            i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '9') {
          // Split after its separator, as in "32- 28": join the number.
          size_t j = i + 1;
          while (j < line.size() && j < i + 3 && is_digit(line[j])) ++j;
          add(token + std::string(line.substr(i + 1, j - i - 1)));
          i = j - 1;  // go on after the number
        }
      }
      token.clear();
      if (c == '{') in_comment = true;
    }
  }
  return out;
}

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
  if (token.size() < 3 || token.find_first_of("-x*") == std::string_view::npos) return false;
  int origin, destination;
  ParsePdnSquares(token, origin, destination);
  return origin >= 0 && destination >= 0;
}

bool ParseFen(std::string_view value, std::string& position_text, int& side) {
  position_text.assign(kSquares, 'e');
  std::string v(value);
  side = !v.empty() && v[0] == 'W' ? kWhite : kBlack;
  const size_t dot = v.rfind('.');
  if (dot != std::string::npos) v[dot] = ':';
  const size_t white = v.find(":W");
  const size_t black = v.find(":B");
  if (white == std::string::npos || black == std::string::npos) return false;
  // The list after a marker, up to the next ':', item by item.
  auto place = [&](size_t from, char man, char king) {
    const size_t end = v.find(':', from);
    if (end == std::string::npos) return false;
    while (from <= end) {
      size_t comma = v.find(',', from);
      if (comma == std::string::npos || comma > end) comma = end;
      std::string_view item(v.data() + from, comma - from);
      const bool is_king = !item.empty() && item[0] == 'K';
      if (is_king) item.remove_prefix(1);
      const int n = leading_number(item);
      if (n >= 1 && n <= kSquares) position_text[static_cast<size_t>(n - 1)] = is_king ? king : man;
      from = comma + 1;
    }
    return true;
  };
  if (!place(white + 2, 'w', 'W')) return false;
  return place(black + 2, 'z', 'Z');
}

bool PlayPdnMove(ALTAI& game, int origin, int destination, int side, const std::string& log_name,
                 int choice) {
  side = side != 0 ? kWhite : kBlack;
  int entry = game.find_move(side, origin, destination);
  if (entry >= 0 && choice > 0) {
    const Move* list = game.move_list(0);
    for (int i = entry + 1, seen = 0; i < game.move_count(0) && seen < choice; ++i)
      if (list[i].from == origin && list[i].to == destination) {
        entry = i;
        ++seen;
      }
  }
  if (entry >= 0) {
    const Move move = game.move_list(0)[entry];
    game.make_move(move, side, 0);
    game.record_move(move, side);
    game.show_side_to_move(1 - side);
    return true;
  }
  if (std::FILE* log = std::fopen(log_name.c_str(), "ab")) {
    std::fprintf(log, "coup : %d-%d\r\n", origin + 1, destination + 1);
    std::fclose(log);
  }
  game.ui().message_box(pdn_text::kCaption, pdn_text::kMoveNotInList, MessageIcon::Error);
  return false;
}

namespace {

// Depth-first search over the captures that share their ends.
struct MoveChooser {
  ALTAI& game;
  std::vector<std::pair<int, int>> squares;  // origin, destination of each move
  std::vector<int> path, best;
  int reached = -1;    // moves played along best
  int budget = 20000;  // positions looked at before settling for best

  bool search(size_t i, const Board& board, int side) {
    if (i == squares.size()) {
      best = path;
      return true;
    }
    game.set_board(board);
    game.ply = 0;
    const int n = game.generate_moves(side);
    // Copied out: the deeper levels fill the same list.
    std::vector<Move> matches;
    for (int k = 0; k < n; ++k) {
      const Move& m = game.move_list(0)[k];
      if (m.from == squares[i].first && m.to == squares[i].second) matches.push_back(m);
    }
    const int count = static_cast<int>(matches.size());
    if (static_cast<int>(i) > reached) {
      reached = static_cast<int>(i);
      best = path;
    }
    for (int c = 0; c < count && --budget > 0; ++c) {
      game.set_board(board);
      game.make_move(matches[static_cast<size_t>(c)], side, 0);
      const Board next = game.terrain;
      path[i] = c;
      if (search(i + 1, next, 1 - side)) return true;
    }
    path[i] = 0;
    return false;
  }
};

}  // namespace

std::vector<int> ChoosePdnMoves(ALTAI& game, const std::string& start, int side,
                                const std::vector<std::string>& moves) {
  MoveChooser chooser{game, {}, std::vector<int>(moves.size(), 0), {}};
  for (const std::string& m : moves) {
    int origin, destination;
    ParsePdnSquares(m, origin, destination);
    chooser.squares.emplace_back(origin, destination);
  }
  Board board;
  read_position_text(start, board);
  chooser.search(0, board, side != 0 ? kWhite : kBlack);
  chooser.best.resize(moves.size(), 0);
  return chooser.best;
}

// ---------------------------------------------------------------------------
// Sorting

std::string PdnSortKey(const PdnGameEntry& entry, PdnSort order) {
  if (order == PdnSort::FileOrder) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010d", static_cast<int>(entry.file_order));
    return digits;
  }
  std::string key;
  switch (order) {
    case PdnSort::Date: key = entry.date; break;
    case PdnSort::White: key = entry.white; break;
    case PdnSort::Black: key = entry.black; break;
    case PdnSort::Result: key = entry.result; break;
    default: break;
  }
  key += entry.event;
  const int round = leading_number(entry.round);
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

int PdnPicker::Lire_fichier(const std::string& file_name) {
  file_name_ = file_name;
  games_.clear();
  truncated_ = false;
  utf8_ = true;
  std::FILE* file = std::fopen(file_name.c_str(), "rb");
  if (file == nullptr) {
    message(TranslateString(pdn_text::kOpenFailed) + file_name);
    return 0;
  }
  LineReader lines(file, 0);
  PdnScan scan = ScanPdnLines(lines);
  std::fclose(file);
  games_ = std::move(scan.games);
  utf8_ = scan.utf8;
  truncated_ = scan.truncated;
  return nb_PDN();
}

bool PdnPicker::read_move_text(int k, PdnMoveText& text) {
  const PdnGameEntry& entry = games_[static_cast<size_t>(k)];
  std::FILE* file = std::fopen(file_name_.c_str(), "rb");
  if (file == nullptr) {
    message(pdn_text::kOpenFailed + file_name_);
    return false;
  }
  text = PdnMoveText{};
  if (fseeko(file, static_cast<off_t>(entry.move_text_position), SEEK_SET) == 0) {
    LineReader lines(file, entry.move_text_position);
    text = ReadPdnMoveText(lines, entry.result, utf8_);
  }
  std::fclose(file);
  return true;
}

bool PdnPicker::charger_partie(int k) {
  last_load_ = PdnLoadReport{};
  if (k < 0 || k >= nb_PDN()) {
    last_load_.failure = PdnLoadFailure::NoSuchGame;
    return false;
  }
  const PdnGameEntry& entry = games_[static_cast<size_t>(k)];

  // 1-3. The move text, read again from its position.
  PdnMoveText text;
  if (!read_move_text(k, text)) {
    last_load_.failure = PdnLoadFailure::OpenFailed;
    return false;
  }
  last_load_.moves_read = static_cast<int>(text.moves.size());
  last_load_.end = text.end;
  last_load_.moves_before_header = text.moves_before_header;

  // 4-5. The start position: the FEN tag's, or the initial one.
  std::string position(kInitialPositionText);
  int side = kWhite;
  if (!entry.fen.empty()) ParseFen(entry.fen, position, side);
  // Which capture to play where several share their ends.
  const std::vector<int> choices = ChoosePdnMoves(game_, position, side, text.moves);
  game_.setup_position(3, side, position);
  game_.pump_messages();

  // 6. The moves, each matched among the legal ones.
  bool ok = true;
  for (size_t i = 0; i < text.moves.size(); ++i) {
    const std::string& move = text.moves[i];
    int origin, destination;
    ParsePdnSquares(move, origin, destination);
    if (!PlayPdnMove(game_, origin, destination, side, log_name, choices[i])) {
      last_load_.failure = PdnLoadFailure::IllegalMove;
      last_load_.failed_move = move;
      ok = false;
      break;
    }
    side = 1 - side;
  }
  last_load_.moves_played = game_.record.block.move_count;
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

int PdnPicker::extract_openings(const std::string& source, const std::string& folder) {
  static constexpr std::pair<const char*, const char*> kKept[] = {
      {"3329", "1923"}, {"3329", "1722"}, {"3228", "1823"}, {"3228", "1722"}};
  Lire_fichier(source);
  int written = 0;
  for (int k = 0; k < nb_PDN(); ++k) {
    PdnMoveText text;
    if (!read_move_text(k, text) || text.moves.size() < 2) continue;
    std::string codes[2];
    for (int i = 0; i < 2; ++i) {
      int origin, destination;
      ParsePdnSquares(text.moves[static_cast<size_t>(i)], origin, destination);
      char code[32];
      std::snprintf(code, sizeof code, "%02d%02d", origin + 1, destination + 1);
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
      int origin, destination;
      ParsePdnSquares(text.moves[i], origin, destination);
      ok = PlayPdnMove(game_, origin, destination, side, log_name, choices[i]);
      side = 1 - side;
    }
    if (!ok) continue;
    const PdnGameEntry& e = games_[static_cast<size_t>(k)];
    const std::string name = (std::filesystem::path(folder) / (codes[0] + "-" + codes[1] + ".pdn")).string();
    if (WritePdnGame(game_, name, {e.event, e.date, "", e.white, e.black, e.result, e.round})) ++written;
  }
  return written;
}

void PdnPicker::sort(PdnSort order) {
  if (order == PdnSort::FileOrder) {
    std::stable_sort(games_.begin(), games_.end(), [](const PdnGameEntry& a, const PdnGameEntry& b) {
      return a.file_order < b.file_order;
    });
    return;
  }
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
  for (const auto& k : keys) sorted.push_back(std::move(games_[k.second]));
  games_ = std::move(sorted);
}

std::vector<std::string> PdnPicker::grid_row(int i) const {
  if (i < 0 || i >= nb_PDN()) return {};
  const PdnGameEntry& e = games_[static_cast<size_t>(i)];
  std::string event = e.event;
  if (!e.round.empty()) event += " - R" + e.round;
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
