// Order and contents of the generated lists: hand-checked positions for the
// rules that decide the order, and a plain transcription of the generation
// rules compared entry by entry over many positions.
#include "rules/perft.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::describe;

struct ListCase {
  const char* what;
  const char* fen;
  std::vector<const char*> moves;  // in generation order, as test::describe writes them
  int captured_value = -1;         // of every move, when given
};

TEST(Generation, ListsInGenerationOrder) {
  const ListCase cases[] = {
      {"initial position",
       "W:W31-50:B1-20",
       {"35-30 {}", "34-30 {}", "34-29 {}", "33-29 {}", "33-28 {}", "32-28 {}", "32-27 {}",
        "31-27 {}", "31-26 {}"}},
      {"black scans from square 1 up, directions 2 then 3",
       "B:W31-50:B1-20",
       {"16-21 {}", "17-22 {}", "17-21 {}", "18-23 {}", "18-22 {}", "19-24 {}", "19-23 {}",
        "20-25 {}", "20-24 {}"}},
      {"man before king in scan order; king directions 0-3, nearest first",
       "W:WK28,33:B1",
       {"33-29 {}", "28-23 {}", "28-19 {}", "28-14 {}", "28-10 {}", "28-05 {}", "28-22 {}",
        "28-17 {}", "28-11 {}", "28-06 {}", "28-32 {}", "28-37 {}", "28-41 {}", "28-46 {}"}},
      {"a single backward capture is compulsory", "W:W28,45:B33", {"28x39 {33}"}},
      {"two pieces beat one found earlier", "W:W28:B22,33,44", {"28x50 {33,44}"}},
      {"one piece found after two is not kept", "W:W28:B14,23,33", {"28x10 {23,14}"}},
      {"two men beat one king", "W:W32,38:BK27,24,33", {"38x20 {33,24}"}, 2},
      {"two men beat one king found earlier", "W:W43,32:BK39,27,17", {"32x12 {27,17}"}, 2},
      {"white man passes square 2 and goes on as a man", "W:W13:B7,8", {"13x11 {8,7}"}},
      {"black man passes square 48 and goes on as a man", "B:W42,43:B37", {"37x39 {42,43}"}},
      {"king: landing squares nearest first",
       "W:WK46,19:B37",
       {"46x32 {37}", "46x28 {37}", "46x23 {37}"}},
      {"king reaches one capture from 32 and from 28, four final squares",
       "W:WK46:B23,37",
       {"46x19 {37,23}", "46x14 {37,23}", "46x10 {37,23}", "46x05 {37,23}", "46x19 {37,23}",
        "46x14 {37,23}", "46x10 {37,23}", "46x05 {37,23}"}},
      {"immediately repeated king capture dropped", "W:WK46,14:B23,37", {"46x19 {37,23}"}},
      {"repeats that are not adjacent stay",
       "W:WK46,10:B23,37",
       {"46x19 {37,23}", "46x14 {37,23}", "46x19 {37,23}", "46x14 {37,23}"}},
      {"a taken piece blocks the king",
       "W:WK46:B11,20,28,34",
       {"46x39 {28,20,34}", "46x43 {28,20,34}", "46x48 {28,20,34}"}},
      {"a man cannot jump a taken piece again; man captures are never compared",
       "W:W28:B12,13,22,23",
       {"28x28 {23,13,12,22}", "28x28 {22,12,13,23}"}},
      {"blocked white man", "W:W46:B37,41", {}},
      {"blocked black man", "B:W10,14:B5", {}},
      {"no piece at all", "W:W:B1", {}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
    Position pos;
    auto game = test::game_at(c.fen, &pos);
    const Board before = game->terrain;
    // Generation writes to the list of the current ply, so a ply other than 0 also checks that the
    // list and its count are found under the same index.
    game->ply = 3;
    const int n = game->generate_moves(pos.side);
    EXPECT_EQ(n, game->move_count(3));
    const std::vector<Move> list(game->move_list(3), game->move_list(3) + n);
    std::string want;
    for (const char* m : c.moves) want += std::string(m) + "\n";
    EXPECT_EQ(describe(list), want);
    EXPECT_EQ(game->terrain, before);
    // Entries shorter than the longest capture are dropped, so the first entry stands for the
    // whole list; a quiet first move gives 0.
    const int longest = list.empty() ? 0 : static_cast<int>(test::captured_numbers(list[0]).size());
    EXPECT_EQ(game->longest_capture, longest);
    EXPECT_EQ(game->captures_flag, longest > 0 ? 1 : 0);
    if (c.captured_value >= 0) {
      for (const Move& m : list) EXPECT_EQ(m.captured_value, c.captured_value) << describe(m);
    }
  }
}

std::vector<int> piece_list(const ALTAI& game) {
  uint8_t pieces[kSquares];
  const int n = game.piece_list(pieces);
  return std::vector<int>(pieces, pieces + n);
}

// White is scanned from square 50 down and black from 1 up, men and kings mixed: 50, 33, 28 become
// indices 49, 32, 27. The second generate_moves replaces the list left by the first.
TEST(Generation, PieceListInScanOrder) {
  auto game = test::game_at("W:WK28,33,K50:B1,K7,12");
  game->ply = 0;
  game->generate_moves(kWhite);
  EXPECT_EQ(piece_list(*game), (std::vector<int>{49, 32, 27}));
  game->generate_moves(kBlack);
  EXPECT_EQ(piece_list(*game), (std::vector<int>{0, 6, 11}));
}

// The generation rules written out plainly on a copy of the board.
class PlainGenerator {
 public:
  PlainGenerator(const Board& board, int side)
      : b_(board),
        man_(side == kWhite ? kWhiteMan : kBlackMan),
        king_(side == kWhite ? kWhiteKing : kBlackKing),
        side_(side) {}

  // Captures are searched first for every piece, with longest and list_ shared between them, so a
  // longer capture by a late piece throws out what earlier pieces recorded. Quiet moves are listed
  // only when longest is still 0. Nothing is reset at the start, so an object serves for one call.
  std::vector<Move> run() {
    for (int k = 0; k < kSquares; ++k) {
      const int s = side_ == kWhite ? kSquares - 1 - k : k;
      if (b_[s] != man_ && b_[s] != king_) continue;
      pieces.push_back(s);
      origin_ = s;
      value_ = 0;
      if (b_[s] == man_)
        man_captures(s, kNoDirection, 0);
      else
        king_captures(0, s, kNoDirection);
    }
    if (longest > 0) return list_;
    list_.clear();
    for (int s : pieces) {
      origin_ = s;
      if (b_[s] == man_) {
        for (int d : side_ == kWhite ? std::array{0, 1} : std::array{2, 3}) {
          const int t = neighbour[d][s];
          // A neighbour equal to the square itself marks the board edge.
          if (t != s && b_[t] == kEmpty) record(t, 0);
        }
      } else {
        for (int d = 0; d < 4; ++d)
          for (int t = s; neighbour[d][t] != t && b_[neighbour[d][t]] == kEmpty;) {
            t = neighbour[d][t];
            record(t, 0);
          }
      }
    }
    return list_;
  }

  std::vector<int> pieces;
  int longest = 0;

 private:
  bool enemy(uint8_t c) const { return side_ == kWhite ? is_black(c) : is_white(c); }

  // Only the first depth entries of taken_ belong to the current path; later ones may be left from
  // a deeper branch already undone. Depth 0 means a quiet move.
  void record(int to, int depth) {
    Move m{};
    m.from = static_cast<uint8_t>(origin_);
    m.to = static_cast<uint8_t>(to);
    for (int i = 0; i < depth; ++i) m.captured[i] = taken_[i];
    m.captured_value = depth > 0 ? value_ : 0;
    list_.push_back(m);
  }

  // Depth-first search: make one jump on b_, recurse from the landing square, then undo it, so the
  // next direction starts from the same board. With enemy men on 22, 33 and 44, the man on 28
  // first records 22 at depth 1, then 33 and 44 at depth 2, which clears the shorter entry and
  // leaves 28x50 {33,44}.
  void man_captures(int pos, int excluded, int depth) {
    bool further = false;
    for (int i = 0; i < 4; ++i) {
      const int victim = neighbour[i][pos];
      if (i == excluded || victim == pos || !enemy(b_[victim])) continue;
      const int landing = neighbour[i][victim];
      // This test covers the edge too: when nothing lies beyond the victim, landing is the
      // victim's own square, which is occupied.
      if (b_[landing] != kEmpty) continue;
      const uint8_t code = b_[victim];
      // The start square is emptied so that a round trip can end on it, as in 28x28 {23,13,12,22}.
      b_[pos] = kEmpty;
      // The victim stays on the board under another code: it cannot be jumped twice and still
      // blocks its square until the path is undone.
      b_[victim] = kTaken;
      b_[landing] = man_;
      value_ += kPieceValue[code];
      taken_[depth] = static_cast<uint8_t>(victim);
      // Directions i and 3 - i are opposite, so the reverse one is left out: it leads straight
      // back to the piece just taken.
      man_captures(landing, 3 - i, depth + 1);
      value_ -= kPieceValue[code];
      b_[landing] = kEmpty;
      b_[victim] = code;
      b_[pos] = man_;
      further = true;
    }
    // Only the end of a path counts, so a square with another jump available records nothing. The
    // comparison is by number of pieces, not by value: two men beat one king.
    if (further || depth == 0 || depth < longest) return;
    if (depth > longest) {
      longest = depth;
      list_.clear();
    }
    record(pos, depth);
  }

  // Works like man_captures, except that the king slides to its victim and may stop on any free
  // square in line behind it. It is lifted from pos for the whole search, so its own square does
  // not block later slides, and put back before the function returns.
  void king_captures(int depth, int pos, int excluded) {
    b_[pos] = kEmpty;
    bool possible = false;
    for (int i = 0; i < 4; ++i) {
      if (i == excluded) continue;
      int s = pos;
      while (neighbour[i][s] != s && b_[neighbour[i][s]] == kEmpty) s = neighbour[i][s];
      const int victim = neighbour[i][s];
      if (victim == s || !enemy(b_[victim])) continue;
      int landing = neighbour[i][victim];
      if (landing == victim || b_[landing] != kEmpty) continue;
      const uint8_t code = b_[victim];
      b_[victim] = kTaken;
      value_ += kPieceValue[code];
      taken_[depth] = static_cast<uint8_t>(victim);
      // Each landing square gets its own search, because further captures can differ by where the
      // king stops. From 46 over 37 with an enemy on 23 it tries 32, then 28, and both reach 23,
      // so 19, 14, 10 and 05 are listed twice.
      for (;;) {
        b_[landing] = king_;
        king_captures(depth + 1, landing, 3 - i);
        b_[landing] = kEmpty;
        const int next = neighbour[i][landing];
        if (next == landing || b_[next] != kEmpty) break;
        landing = next;
      }
      value_ -= kPieceValue[code];
      b_[victim] = code;
      possible = true;
    }
    b_[pos] = king_;
    if (possible || depth == 0 || depth < longest) return;
    if (depth > longest) {
      longest = depth;
      list_.clear();
    }
    record(pos, depth);
    const size_t n = list_.size();
    // Only the last two entries are compared. With an own man on 14, both stops lead to 19 alone
    // and the second copy goes; with it on 10 the order is 19, 14, 19, 14 and all four stay.
    if (depth >= 2 && n >= 2 && same_move(list_[n - 1], list_[n - 2])) list_.pop_back();
  }

  Board b_;
  uint8_t man_, king_;
  int side_;
  int origin_ = 0;
  uint8_t value_ = 0;
  uint8_t taken_[kMaxCaptured + 1]{};
  std::vector<Move> list_;
};

// Adds captured_value and extend to same_move. The plain entries keep extend at its default, so
// this pins that field as well.
bool same_entry(const Move& a, const Move& b) {
  return same_move(a, b) && a.captured_value == b.captured_value && a.extend == b.extend;
}

// Boards with a few men and kings of both colours scattered at random.
Board random_board(std::mt19937& rng) {
  Board b{};
  const int pieces = std::uniform_int_distribution<int>(2, 22)(rng);
  std::uniform_int_distribution<int> square(0, kSquares - 1), code(kWhiteMan, kBlackKing);
  for (int i = 0; i < pieces; ++i) b[square(rng)] = static_cast<uint8_t>(code(rng));
  return b;
}

// Starting points of the random games: the initial position, king-rich
// positions, and every position of the reference files when they are there.
std::vector<std::string> start_positions() {
  std::vector<std::string> fens = {
      "W:W31-50:B1-20",
      "W:WK28:B12,13,22,23",
      "B:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46:BK17,K24",
      "W:WK26:B11,12,13,14,21,22,23,24,31,32,33,34,41,42,43,44",
      "W:W46:B11,12,13,14,21,22,23,24,31,32,33,34,41,42,43,44",
      "W:WK2,K6,K21,K23,K25,K39:BK5,K10,K16,K35,K47,K48",
  };
  const std::string dir = test::reference_dir();
  if (!dir.empty()) {
    for (const std::string& line : test::read_lines(dir + "/perft.tsv")) {
      const std::string fen = line.substr(0, line.find('\t'));
      // A position on several consecutive rows is taken once; the same position further apart
      // would be added again, which only costs time. The header line is skipped by its first word.
      if (fen != "fen" && fen != fens.back()) fens.push_back(fen);
    }
    for (const std::string& line : test::read_lines(dir + "/movegen-cases.txt"))
      if (line.rfind("fen: ", 0) == 0) fens.push_back(line.substr(5));
  }
  return fens;
}

int too_long = 0;  // positions whose list exceeds the capacity

// The ASSERT macros leave only this function, so callers must test HasFatalFailure to stop. The
// board must come back unchanged, which lets the caller use it for the other side or play on.
void expect_plain_list(ALTAI& game, int side, int p, const std::string& where) {
  const Board before = game.terrain;
  PlainGenerator plain(before, side);
  const std::vector<Move> want = plain.run();
  game.ply = p;
  // Cleared here so that a true value afterwards comes from this call.
  game.list_overflow = false;
  const int n = game.generate_moves(side);
  const std::vector<Move> got(game.move_list(p), game.move_list(p) + n);
  const size_t fits = std::min<size_t>(want.size(), kMoveListCapacity);
  const bool same =
      got.size() == fits && std::equal(got.begin(), got.end(), want.begin(), same_entry);
  ASSERT_TRUE(same) << where << " " << write_fen({before, side}) << "\ngenerated:\n"
                    << describe(got) << "expected:\n"
                    << describe(want);
  if (want.size() > fits) {
    // A list longer than the capacity keeps its first entries and says so;
    // the moves cut off must all repeat kept ones.
    ++too_long;
    ASSERT_TRUE(game.list_overflow) << where;
    for (size_t i = fits; i < want.size(); ++i)
      ASSERT_TRUE(std::any_of(got.begin(), got.end(),
                              [&](const Move& m) { return same_result(m, want[i]); }))
          << where << " " << write_fen({before, side}) << ": " << describe(want[i])
          << " is lost with the entries past the capacity";
  }
  for (const Move& m : got) {
    uint8_t path[kPathSize];
    game.capture_path(m, path);
    ASSERT_EQ(test::check_capture_path(before, side, m, path), "")
        << where << " " << write_fen({before, side}) << " " << describe(m);
  }
  ASSERT_EQ(game.terrain, before) << where;
  ASSERT_EQ(game.longest_capture, plain.longest) << where;
  ASSERT_EQ(game.captures_flag, plain.longest > 0 ? 1 : 0) << where;
  ASSERT_EQ(piece_list(game), plain.pieces) << where;
}

TEST(Generation, EqualsThePlainRulesEntryByEntry) {
  std::mt19937 rng(20261218);
  HeadlessAltai game;
  int positions = 0;
  for (const std::string& fen : start_positions()) {
    const Position start = test::parse_fen(fen);
    for (int g = 0; g < 10; ++g) {
      game.set_board(start.board);
      test::random_game(game, start.side, rng, 200, [&](ALTAI& at, int side, int p) {
        ++positions;
        expect_plain_list(at, side, p, test::cat(fen, " ply ", p));
      });
      if (HasFatalFailure()) return;
    }
  }
  for (int i = 0; i < 50000; ++i) {
    game.set_board(random_board(rng));
    for (int side : {kWhite, kBlack}) {
      ++positions;
      // The remainder spreads the random boards over plies 1 to 100, so that many different lists
      // are filled.
      expect_plain_list(game, side, 1 + i % 100, "random board");
      if (HasFatalFailure()) return;
    }
  }
  RecordProperty("positions", positions);
  RecordProperty("lists_beyond_capacity", too_long);
}

TEST(Generation, HasCaptureAgreesWithTheList) {
  std::mt19937 rng(7);
  HeadlessAltai game;
  for (int i = 0; i < 20000; ++i) {
    game.set_board(random_board(rng));
    for (int side : {kWhite, kBlack}) {
      // has_capture is compared with the flag set by the generation just before it, so
      // generate_moves must run for the same side first.
      game.ply = 0;
      game.generate_moves(side);
      ASSERT_EQ(game.has_capture(side), game.captures_flag == 1) << write_fen({game.terrain, side});
    }
  }
}

}  // namespace
}  // namespace altai
