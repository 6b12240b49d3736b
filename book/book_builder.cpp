// Opening book builder: the move tree of a game collection, and walking a
// book file along a line.
#include "book/book_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "game/altai.h"
#include "pdn/pdn_reader.h"
#include "rules/fen.h"

namespace altai {

// Merges games into a tree of moves, writes that tree as a flat book and reads replies back from
// one. add_pdn_file filters and replays the games of a PDN file and hands their move codes to
// add_game, which counts games and wins at each node. Only when the book is written does
// kept_replies apply the options, so one tree can give several books. book_result yields 2 for a
// White win, 1 for a draw, 0 for a Black win and -1 for other text, which keeps a game out of the
// book.
int book_result(const std::string& text) {
  std::string_view t(text);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t == "2-0" || t == "1-0") return 2;
  if (t == "1-1" || t == "1/2-1/2") return 1;
  if (t == "0-2" || t == "0-1") return 0;
  return -1;
}

// Finds the reply with this code, or appends a node for it. Nodes are named by index because
// push_back may move the vector; a reference taken before this call can dangle.
uint32_t BookBuilder::child(uint32_t parent, uint16_t code) {
  for (uint32_t c : nodes_[parent].replies)
    if (nodes_[c].code == code) return c;
  const uint32_t c = static_cast<uint32_t>(nodes_.size());
  nodes_.push_back(Node{code, 0, 0, 0, {}});
  nodes_[parent].replies.push_back(c);
  return c;
}

// Walks down from node 0 and counts the game once at each move. A draw raises only games.
void BookBuilder::add_game(const std::vector<uint16_t>& codes, int result) {
  uint32_t at = 0;
  for (uint16_t code : codes) {
    at = child(at, code);
    Node& n = nodes_[at];
    ++n.games;
    if (result == 2) ++n.white_wins;
    if (result == 0) ++n.black_wins;
  }
}

// Returns false only when the file cannot be opened or scanned, before any game is added. Counts
// are added to the report, so it can span several files. Each scanned game ends up in exactly one
// of no_result, refused, set_up, empty and used; cut is counted besides.
bool BookBuilder::add_pdn_file(ALTAI& game, const std::string& path, int plies,
                               BookGamesReport& report, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  const PdnScan scan = ScanPdnFile(file, ignored ? 0 : static_cast<int64_t>(size));
  if (std::ferror(file)) {
    std::fclose(file);
    error = "cannot read " + path;
    return false;
  }
  const std::string initial(kInitialPositionText);
  Board start;
  read_position_text(initial, start);
  report.games += static_cast<int>(scan.games.size());
  for (const PdnGameEntry& entry : scan.games) {
    const int result = book_result(entry.result);
    if (result < 0) {
      ++report.no_result;
      continue;
    }
    PdnMoveText text;
    ReadPdnGameMoveText(file, entry, scan.utf8, text);
    if (entry.variant != PdnVariant::None || text.refusal.failure != PdnLoadFailure::None) {
      ++report.refused;
      continue;
    }
    std::string position;
    int side = kWhite;
    PdnRefusal bad_fen;
    if (!PdnStartPosition(entry, text, position, side, bad_fen)) {
      ++report.refused;
      continue;
    }
    // The tree has a single root, the initial position with White to move, so other starts cannot
    // join it.
    if (position != initial || side != kWhite) {
      ++report.set_up;
      continue;
    }
    // Shortened before matching, so a bad move beyond the limit does not count as a cut.
    if (static_cast<int>(text.moves.size()) > plies) text.moves.resize(static_cast<size_t>(plies));
    // Which of the captures that fit a move to play, as the game loader
    // chooses them.
    const std::vector<int> choices = ChoosePdnMoves(game, initial, kWhite, text.moves);
    // The game object was lent to ChoosePdnMoves, so the replay sets its own start.
    game.set_board(start);
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.moves.size(); ++i) {
      int matches[64];
      const int n = MatchPdnMove(game, side, text.moves[i], matches, 64);
      // The moves before the unmatched one are kept: if the seventh fails, six go into the tree
      // and the game counts as both cut and used.
      if (n == 0) {
        ++report.cut;
        break;
      }
      const Move move = game.move_list(0)[matches[std::min(choices[i], n - 1)]];
      codes.push_back(static_cast<uint16_t>(book_code(move.from, move.to)));
      game.make_move(move, side, 0);
      side = 1 - side;
    }
    if (codes.empty()) {
      ++report.empty;
      continue;
    }
    add_game(codes, result);
    ++report.used;
  }
  std::fclose(file);
  return true;
}

// Depth is the number of moves already played, so with plies = 2 only depths 0 and 1 have replies.
// Most played come first; the stable sort leaves ties in the order they were first seen.
std::vector<uint32_t> BookBuilder::kept_replies(uint32_t parent, int depth,
                                                const BookBuildOptions& options) const {
  std::vector<uint32_t> kept;
  if (depth >= options.plies) return kept;
  for (uint32_t c : nodes_[parent].replies)
    if (nodes_[c].games >= options.min_games) kept.push_back(c);
  std::stable_sort(kept.begin(), kept.end(),
                   [this](uint32_t a, uint32_t b) { return nodes_[a].games > nodes_[b].games; });
  return kept;
}

namespace {

// Appends the code low byte first, the mark, a zero byte and the link low byte first, which puts
// the link at byte 4 of the record.
void put_record(std::vector<uint8_t>& out, uint16_t code, char mark, uint32_t next) {
  const uint8_t r[kBookRecordSize] = {
      static_cast<uint8_t>(code),       static_cast<uint8_t>(code >> 8),
      static_cast<uint8_t>(mark),       0,
      static_cast<uint8_t>(next),       static_cast<uint8_t>(next >> 8),
      static_cast<uint8_t>(next >> 16), static_cast<uint8_t>(next >> 24)};
  out.insert(out.end(), r, r + kBookRecordSize);
}

}  // namespace

// Writes each reply followed directly by the list of its own replies, and an empty list as one
// record with code 0. Two replies without continuations give, with 8-byte records, reply A at 0,
// its end record at 8, B at 16 and its end record at 24; A links to 16 and B's link stays 0.
void BookBuilder::put_list(std::vector<uint8_t>& out, uint32_t parent, int depth,
                           const BookBuildOptions& options) const {
  const std::vector<uint32_t> kept = kept_replies(parent, depth, options);
  if (kept.empty()) {
    put_record(out, 0, ' ', 0);
    return;
  }
  for (size_t i = 0; i < kept.size(); ++i) {
    const Node& n = nodes_[kept[i]];
    // Seen from White whoever moves: 3 White wins against 5 Black ones give '-'.
    const char mark = n.white_wins > n.black_wins ? '+' : n.white_wins < n.black_wins ? '-' : '=';
    const size_t at = out.size();
    put_record(out, n.code, mark, 0);
    put_list(out, kept[i], depth + 1, options);
    if (i + 1 < kept.size()) {
      // The sibling's offset is known only once the whole subtree is written, so the link is
      // filled in afterwards.
      const uint32_t next = static_cast<uint32_t>(out.size());
      for (int b = 0; b < 4; ++b)
        out[at + 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(next >> (8 * b));
    }
  }
}

std::vector<uint8_t> BookBuilder::book_bytes(const BookBuildOptions& options) const {
  std::vector<uint8_t> out;
  put_list(out, 0, 0, options);
  return out;
}

// Counts through kept_replies, as put_list does, so the total equals the move records written, end
// records left out.
size_t BookBuilder::book_moves(const BookBuildOptions& options) const {
  size_t count = 0;
  std::vector<std::pair<uint32_t, int>> stack{{0, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    for (uint32_t c : kept_replies(node, depth, options)) {
      ++count;
      stack.emplace_back(c, depth + 1);
    }
  }
  return count;
}

// Follows codes from the start of the book and returns the replies listed there; the result is
// empty if the book is closed or the line leaves it.
std::vector<BookRecord> book_replies(const OpeningBook& book, const std::vector<uint16_t>& codes) {
  std::vector<BookRecord> out;
  if (!book.is_open()) return out;
  // As the engine walks it: a sibling link that does not lead forward ends
  // its list.
  uint32_t offset = 0;
  for (uint16_t code : codes) {
    for (;;) {
      const BookRecord r = book.read(offset);
      if (r.code == 0) return out;
      if (r.code == code) {
        // The list of answers begins right after the matched record.
        offset += kBookRecordSize;
        break;
      }
      if (r.next <= offset) return out;
      offset = r.next;
    }
  }
  for (;;) {
    const BookRecord r = book.read(offset);
    if (r.code == 0) break;
    out.push_back(r);
    // Catches the last sibling's link of 0 too, and since offsets only grow the loop cannot go
    // round in circles.
    if (r.next <= offset) break;
    offset = r.next;
  }
  return out;
}

}  // namespace altai
