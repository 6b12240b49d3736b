// The draw rules over recorded games: repetition, the 25 king moves, and the
// 16- and 5-move counts against a lone king.
#include "rules/draw_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/fen.h"

namespace altai {
namespace {

Move quiet(int from, int to) {
  Move m{};
  m.from = static_cast<uint8_t>(square_index(from));
  m.to = static_cast<uint8_t>(square_index(to));
  return m;
}

Move capture(int from, int to, int taken) {
  Move m = quiet(from, to);
  m.captured[0] = static_cast<uint8_t>(square_index(taken));
  m.captured_value = 1;
  return m;
}

// n plies of two kings shuttling: White a-b, Black c-d, and back.
std::vector<Move> shuttle(int n, int a, int b, int c, int d, int white_first = 1) {
  std::vector<Move> v;
  int w = 0, k = 0;
  for (int i = 0; i < n; ++i) {
    const bool white = (i % 2 == 0) == (white_first == 1);
    if (white) {
      v.push_back(w % 2 == 0 ? quiet(a, b) : quiet(b, a));
      ++w;
    } else {
      v.push_back(k % 2 == 0 ? quiet(c, d) : quiet(d, c));
      ++k;
    }
  }
  return v;
}

struct Case {
  const char* name;
  const char* fen;
  std::vector<Move> moves;
  DrawRule rule;
  int at;  // moves played when the rule ends the game (count when kNone)
};

TEST(DrawRules, Repetition) {
  // Kings shuttling among men: the start position comes back after 4 plies
  // (second time) and after 8 (third time, same side to move).
  const char* fen = "W:WK46,K47,31,32,33:BK5,K4,16,17,18";
  std::vector<Move> man_between = shuttle(6, 46, 41, 5, 10);
  man_between.push_back(quiet(33, 29));  // earlier positions cannot come back
  for (const Move& m : shuttle(7, 47, 42, 4, 9, 0)) man_between.push_back(m);

  const std::vector<Case> cases = {
      {"third time", fen, shuttle(12, 46, 41, 5, 10), DrawRule::kRepetition, 8},
      {"second time goes on", fen, shuttle(7, 46, 41, 5, 10), DrawRule::kNone, 7},
      {"a man move in between", fen, man_between, DrawRule::kNone,
       static_cast<int>(man_between.size())},
  };
  for (const Case& c : cases) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, p, error)) << c.name << ": " << error;
    int at = -1;
    EXPECT_EQ(draw_by_rule(p.board, p.side, c.moves.data(), static_cast<int>(c.moves.size()), &at),
              c.rule)
        << c.name;
    EXPECT_EQ(at, c.at) << c.name;
  }
}

// Kings touring distinct squares so that no position repeats: the counts
// alone decide.
std::vector<Move> tour(int plies, const std::vector<int>& white_path,
                       const std::vector<int>& black_path) {
  std::vector<Move> v;
  size_t w = 0, b = 0;
  for (int i = 0; i < plies; ++i) {
    if (i % 2 == 0) {
      v.push_back(quiet(white_path[w % white_path.size()],
                        white_path[(w + 1) % white_path.size()]));
      ++w;
    } else {
      v.push_back(quiet(black_path[b % black_path.size()],
                        black_path[(b + 1) % black_path.size()]));
      ++b;
    }
  }
  return v;
}

TEST(DrawRules, MoveCountsWithoutRepetition) {
  // White's king goes up the long diagonal and back (18 moves), Black's
  // round seven squares: no position comes back three times within the
  // counts. (The counter does not check legality; the moves are king steps.)
  const std::vector<int> there_back = {46, 41, 37, 32, 28, 23, 19, 14, 10, 5,
                                       10, 14, 19, 23, 28, 32, 37, 41};
  const std::vector<int> black = {1, 7, 12, 8, 3, 9, 13};  // off White's diagonal

  struct Count {
    const char* name;
    const char* fen;
    int plies;
    DrawRule rule;
    int at;
  };
  const std::vector<Count> counts = {
      // Two kings each side, men elsewhere: 25 king moves each.
      {"25 king moves", "W:WK46,35,45:BK1,16,6", 60, DrawRule::kKingMoves, 50},
      {"24 king moves each is not yet", "W:WK46,35,45:BK1,16,6", 49, DrawRule::kNone, 49},
      // Three pieces with a king against a lone king: 16 moves each.
      {"16 moves against a lone king", "W:WK46,K35,K45:BK1", 40, DrawRule::kThreeAgainstKing, 32},
      // Two kings against a lone king: 5 moves each.
      {"5 moves against a lone king", "W:WK46,K35:BK1", 20, DrawRule::kFewAgainstKing, 10},
      {"king against king", "W:WK46:BK1", 20, DrawRule::kFewAgainstKing, 10},
      // Four pieces against a king: only the 25-move count.
      {"four pieces against a king", "W:WK46,K35,K45,K50:BK1", 49, DrawRule::kNone, 49},
  };
  for (const Count& c : counts) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, p, error)) << c.name << ": " << error;
    const std::vector<Move> moves = tour(c.plies, there_back, black);
    int at = -1;
    EXPECT_EQ(draw_by_rule(p.board, p.side, moves.data(), static_cast<int>(moves.size()), &at),
              c.rule)
        << c.name;
    EXPECT_EQ(at, c.at) << c.name;
  }
}

TEST(DrawRules, CaptureStartsTheCountsAgain) {
  // Three kings against king and man: the man is taken after 4 plies, then
  // the 16-move count starts from there (32 more plies).
  Position p;
  std::string error;
  ASSERT_TRUE(read_fen("W:WK46,K35,K45:BK1,28", p, error)) << error;
  std::vector<Move> moves = {quiet(46, 41), quiet(1, 7), quiet(41, 46), quiet(7, 1),
                             capture(46, 19, 28), quiet(1, 7)};
  const std::vector<Move> rest =
      tour(40, {19, 24, 30, 24}, {7, 12, 8, 3, 9, 13, 18});  // White's tour has 4 squares
  // Black moved last: continue with White.
  moves.insert(moves.end(), rest.begin(), rest.end());
  int at = -1;
  const DrawRule r = draw_by_rule(p.board, p.side, moves.data(), static_cast<int>(moves.size()), &at);
  EXPECT_EQ(r, DrawRule::kThreeAgainstKing);
  EXPECT_EQ(at, 5 + 32);
}

}  // namespace
}  // namespace altai
