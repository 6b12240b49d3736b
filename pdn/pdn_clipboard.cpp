/*
 * Writes a position as FEN text and sorts pasted text into a position, a game or nothing.
 * ReadPastedText trims blanks and tries the cheap FEN test first; failing that, it scans the text
 * as PDN and looks for a lone FEN tag, then for the first entry with a tag, a variant or a
 * readable move. For a game the result carries an index into the scan, not the game itself.
 */
#include "pdn/pdn_clipboard.h"

#include "pdn/pdn_reader.h"
#include "rules/fen.h"

namespace altai {

namespace {

bool is_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The side letter, then a colon: the start of a FEN value.
bool looks_like_fen(std::string_view t) {
  if (t.empty()) return false;
  const char s = t[0];
  if (s != 'W' && s != 'w' && s != 'B' && s != 'b' && s != '?') return false;
  size_t i = 1;
  while (i < t.size() && is_blank(t[i])) ++i;
  // The colon decides: "W : W31" passes, while "White wins" fails at the h.
  return i < t.size() && t[i] == ':';
}

PastedText position(std::string_view value) {
  PastedText p;
  p.fen = std::string(value);
  p.kind = ParseFen(value, p.position_text, p.side) ? PastedKind::Position : PastedKind::BadPosition;
  return p;
}

bool has_tags(const PdnGameEntry& e) {
  return !e.event.empty() || !e.date.empty() || !e.white.empty() || !e.black.empty() ||
         !e.result.empty() || !e.round.empty() || !e.game_type.empty() || !e.setup.empty() ||
         !e.fen.empty();
}

}  // namespace

std::string PositionFenText(const Board& board, int side) {
  Position p;
  p.board = board;
  p.side = side != 0 ? kWhite : kBlack;
  return write_fen(p) + ".";
}

PastedText ReadPastedText(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (looks_like_fen(text)) return position(text);

  const PdnScan scan = ScanPdnText(text);
  if (scan.games.size() == 1) {
    const PdnGameEntry& e = scan.games[0];
    // A FEN tag with nothing else but a SetUp tag.
    PdnGameEntry rest = e;
    // With these two blanked in the copy, has_tags answers whether some other tag is present; an
    // Event beside the FEN makes the text a game.
    rest.setup.clear();
    rest.fen.clear();
    if (!e.fen.empty() && e.no_moves && !has_tags(rest)) {
      if (e.fen_too_long) return PastedText{PastedKind::BadPosition, e.fen, {}, kWhite, -1};
      return position(e.fen);
    }
  }
  for (size_t i = 0; i < scan.games.size(); ++i) {
    const PdnGameEntry& e = scan.games[i];
    bool game = has_tags(e) || e.variant != PdnVariant::None;
    if (!game) {
      const int64_t size = static_cast<int64_t>(text.size());
      // Both ends are held inside the text, with end not before begin: substr throws for a start
      // past the end, and a negative length would become a huge size_t.
      const int64_t begin = std::min(std::max<int64_t>(e.move_text_position, 0), size);
      const int64_t end = std::min(std::max(e.end_position, begin), size);
      const PdnMoveText moves = ReadPdnMoveText(
          text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)), e.result,
          scan.utf8);
      game = !moves.moves.empty();
    }
    if (game) {
      PastedText p;
      p.kind = PastedKind::Game;
      p.game = static_cast<int>(i);
      return p;
    }
  }
  return {};
}

}  // namespace altai
