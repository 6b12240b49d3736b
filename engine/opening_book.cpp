// Opening book: walking the tree along the game and choosing a reply.
#include "engine/opening_book.h"

#include <algorithm>
#include <ctime>

#include "engine/engine.h"

namespace altai {

void OpeningBook::open(const std::string& name) {
  random.seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  file_ = open_data_file(name);
}

BookRecord OpeningBook::read(uint32_t offset) const {
  uint8_t b[kBookRecordSize];
  if (!file_ || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fread(b, 1, sizeof b, file_.get()) != sizeof b)
    return BookRecord{0, 0, 0};
  return BookRecord{static_cast<uint16_t>(b[0] | b[1] << 8), static_cast<char>(b[2]),
                    uint32_t{b[4]} | uint32_t{b[5]} << 8 | uint32_t{b[6]} << 16 |
                        uint32_t{b[7]} << 24};
}

void Engine::book_open() { book.open(); }

int Engine::book_candidates(BookCandidate out[kMaxBookCandidates]) const {
  if (!book.is_open()) return 0;
  // Siblings always follow the subtree of the record before them; a link
  // that does not lead forward is treated as the end of its list so that a
  // damaged file cannot make the walk loop.
  uint32_t offset = 0;
  const Move* moves = nullptr;
  const int played = played_moves(moves);
  for (int k = 0; k < played; ++k) {
    const int code = book_code(moves[k].from, moves[k].to);
    for (;;) {
      const BookRecord r = book.read(offset);
      if (r.code == 0) return 0;  // the position is not in the book
      if (r.code == code) {
        offset += kBookRecordSize;  // its replies follow it
        break;
      }
      if (r.next <= offset) return 0;  // last of the list: the move is not in the book
      offset = r.next;
    }
  }
  const char own = engine_side == kWhite ? '+' : '-';
  int n = 0;
  for (;;) {
    const BookRecord r = book.read(offset);
    if (r.code == 0) break;
    if (r.mark == own || r.mark == '=') {
      out[n++] = BookCandidate{r.code, r.mark};
      if (n == kMaxBookCandidates) break;
    }
    if (r.next <= offset) break;
    offset = r.next;
  }
  return n;
}

bool Engine::book_move(int at_ply, int& index, int& value) {
  BookCandidate c[kMaxBookCandidates];
  const int n = book_candidates(c);
  if (n == 0) return false;
  const char own = engine_side == kWhite ? '+' : '-';
  auto draw = [this](int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(book.random);
  };
  int pick = draw(n);
  if (n > 1) {
    // Replies good for the engine's side come first, in book order; when
    // there are any, the choice is among them only.
    std::stable_partition(c, c + n, [own](const BookCandidate& x) { return x.mark == own; });
    const int k = static_cast<int>(std::count_if(
        c, c + n, [own](const BookCandidate& x) { return x.mark == own; }));
    if (k >= 1) pick = k == 1 ? 0 : draw(k);
  }
  const BookCandidate chosen = c[pick];
  const Move* list = move_list(at_ply);
  for (int i = 0; i < move_count(at_ply); ++i)
    if (book_code(list[i].from, list[i].to) == chosen.code) {
      index = i;
      value = chosen.mark == own ? 1 : 0;
      return true;
    }
  return false;
}

}  // namespace altai
