// The generator against the reference move lists: as a set of distinct
// (origin, destination, captured set), with the promotions and the number of
// pieces every move takes.
#include <algorithm>
#include <regex>
#include <set>
#include <tuple>

#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::describe;

// Ordering uses only from, to and the captured set. Moves built from the generator's list carry
// promotes as false, so including it would make each promotion look like a mismatch. The set also
// drops the order of capture.
struct ExpectedMove {
  int from, to;  // square numbers
  std::set<int> captured;
  bool promotes;
  auto key() const { return std::tie(from, to, captured); }
  bool operator<(const ExpectedMove& o) const { return key() < o.key(); }
};

struct Case {
  std::string name;  // "case_01"; "missing" without the reference file
  std::string fen;
  int moves = -1;
  int max_capture = -1;
  std::vector<ExpectedMove> list;
};

// Runs while the tests are being registered, where GTEST_SKIP has no test to act on. So a
// placeholder case named missing is returned, and the test body skips it.
std::vector<Case> load_cases() {
  const std::string dir = test::reference_dir();
  if (dir.empty()) return {Case{"missing", "", -1, -1, {}}};
  const std::regex header(R"(^\[case (\d+)\]$)");
  const std::regex counts(R"(^moves: (\d+)\s+max-capture: (\d+))");
  // An indented line "28x39 {33}" gives 28, x, 39 and 33. Empty braces match as well and leave the
  // captured set empty, as for a quiet move.
  const std::regex move(R"(^\s+(\d+)([-x])(\d+) \{([\d,]*)\}( promote)?)");
  std::vector<Case> out;
  std::smatch m;
  for (const std::string& line : test::read_lines(dir + "/movegen-cases.txt")) {
    if (std::regex_search(line, m, header)) {
      out.push_back(Case{test::cat("case_", m[1].str()), "", -1, -1, {}});
    } else if (out.empty() || line.empty() || line[0] == '#') {
      // Anything before the first case header is dropped, so the branches below can rely on
      // out.back().
      continue;
    } else if (line.rfind("fen: ", 0) == 0) {
      out.back().fen = line.substr(5);
    } else if (std::regex_search(line, m, counts)) {
      out.back().moves = std::stoi(m[1]);
      out.back().max_capture = std::stoi(m[2]);
    } else if (std::regex_search(line, m, move)) {
      ExpectedMove e{std::stoi(m[1]), std::stoi(m[3]), {}, m[5].matched};
      std::istringstream in(m[4].str());
      for (std::string n; std::getline(in, n, ',');) e.captured.insert(std::stoi(n));
      out.back().list.push_back(e);
    }
  }
  if (out.empty()) out.push_back(Case{"missing", "", -1, -1, {}});
  return out;
}

ExpectedMove as_expected(const Move& m) {
  ExpectedMove e{m.from + 1, m.to + 1, {}, false};
  for (int n : test::captured_numbers(m)) e.captured.insert(n);
  return e;
}

// Captured squares print in ascending order here, since the set has lost the order in which they
// were taken.
std::string describe(const std::vector<ExpectedMove>& list) {
  std::string s;
  for (const auto& e : list) {
    s += test::cat(e.from, e.captured.empty() ? "-" : "x", e.to, " {");
    bool first = true;
    for (int c : e.captured) s += test::cat(first ? "" : ",", c), first = false;
    s += "}\n";
  }
  return s;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.fen; }

class ReferenceMoves : public testing::TestWithParam<Case> {};

TEST_P(ReferenceMoves, DistinctMovesEqualTheReference) {
  const Case& c = GetParam();
  if (c.name == "missing")
    GTEST_SKIP() << "reference movegen-cases.txt not found under " ALTAI_SHARED_DIR;
  ASSERT_FALSE(c.fen.empty()) << c.name;
  ASSERT_EQ(static_cast<int>(c.list.size()), c.moves) << c.name << ": reference file misread";
  Position pos;
  auto game = test::game_at(c.fen, &pos);
  const Board before = game->terrain;
  const std::vector<Move> list = test::generate(*game, pos.side);
  EXPECT_EQ(game->terrain, before) << "generation changed the board";

  std::set<ExpectedMove> got;
  // Repeated entries, such as a king making one capture by way of two different stops, fold into
  // one here.
  for (const Move& m : list) got.insert(as_expected(m));
  const std::set<ExpectedMove> want(c.list.begin(), c.list.end());
  std::vector<ExpectedMove> missing, extra;
  // set_difference needs both ranges sorted by the same ordering, which the two sets provide.
  std::set_difference(want.begin(), want.end(), got.begin(), got.end(),
                      std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty()) << c.fen << "\nmissing:\n"
                                                << describe(missing) << "extra:\n"
                                                << describe(extra) << "generated:\n"
                                                << describe(list);

  EXPECT_EQ(game->longest_capture, c.max_capture) << c.fen;
  EXPECT_EQ(game->captures_flag, c.max_capture > 0 ? 1 : 0) << c.fen;
  // The longest capture is compulsory, so each entry must take exactly max_capture pieces, which
  // is 0 when the position has only quiet moves.
  for (const Move& m : list) {
    EXPECT_EQ(static_cast<int>(test::captured_numbers(m).size()), c.max_capture) << describe(m);
    int value = 0;
    for (int n : test::captured_numbers(m)) value += kPieceValue[before[test::sq(n)]];
    EXPECT_EQ(m.captured_value, value) << describe(m);
    EXPECT_EQ(m.extend, 0) << describe(m);
    uint8_t path[kPathSize];
    game->capture_path(m, path);
    EXPECT_EQ(test::check_capture_path(before, pos.side, m, path), "")
        << c.fen << " " << describe(m);
  }

  // Promotion is decided by make_move.
  for (const ExpectedMove& e : c.list) {
    // Two moves are equal when neither sorts before the other, the same test the sets use. The
    // first match is enough, as repeats have the same origin, destination and captured set.
    const auto it = std::find_if(list.begin(), list.end(), [&](const Move& m) {
      return !(as_expected(m) < e || e < as_expected(m));
    });
    if (it == list.end()) continue;  // reported above
    // make_move takes side then ply, unmake_move ply then side. Each move is undone before the
    // next, because the list belongs to the starting position.
    const int kind = game->make_move(*it, pos.side, 1);
    EXPECT_EQ((kind & kKindPromotion) != 0, e.promotes) << c.fen << " " << describe(*it);
    game->unmake_move(*it, 1, pos.side);
    EXPECT_EQ(game->terrain, before);
  }
}

// The returned text becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores, as case_01 does.
INSTANTIATE_TEST_SUITE_P(File, ReferenceMoves, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace altai
