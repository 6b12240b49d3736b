// Perft against the reference table: distinct-move counts of every position
// up to the depth where a row stays cheap, and raw list lengths on positions
// where the generator's own duplicate rule shows.
#include <map>

#include "rules/perft.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::game_at;

// Rows above this many nodes are left to the benchmark.
constexpr uint64_t kMaxRowNodes = 5'000'000;

struct PerftRow {
  int depth;
  uint64_t nodes;
};

struct PerftPosition {
  int index = 0;  // order of first appearance in the table; 0 when the table is missing
  std::string fen;
  std::vector<PerftRow> rows;
};

std::vector<PerftPosition> load_table() {
  const std::string dir = test::reference_dir();
  if (dir.empty()) return {PerftPosition{}};
  std::vector<PerftPosition> out;
  std::map<std::string, size_t> seen;
  const auto lines = test::read_lines(dir + "/perft.tsv");
  for (size_t i = 1; i < lines.size(); ++i) {  // line 0 is the header
    std::istringstream in(lines[i]);
    std::string fen;
    PerftRow row{};
    if (!std::getline(in, fen, '\t') || !(in >> row.depth >> row.nodes)) continue;
    if (row.nodes > kMaxRowNodes) continue;
    auto [it, fresh] = seen.emplace(fen, out.size());
    if (fresh) out.push_back({static_cast<int>(out.size()) + 1, fen, {}});
    out[it->second].rows.push_back(row);
  }
  if (out.empty()) out.push_back(PerftPosition{});
  return out;
}

void PrintTo(const PerftPosition& p, std::ostream* os) { *os << p.fen; }

class ReferencePerft : public testing::TestWithParam<PerftPosition> {};

TEST_P(ReferencePerft, MatchesDistinctCounts) {
  const PerftPosition& p = GetParam();
  if (p.index == 0) GTEST_SKIP() << "reference perft.tsv not found under " ALTAI_SHARED_DIR;
  ASSERT_FALSE(p.rows.empty());
  Position pos;
  auto game = game_at(p.fen, &pos);
  const Board before = game->terrain;
  for (const PerftRow& row : p.rows)
    EXPECT_EQ(perft(*game, row.depth, pos.side, false), row.nodes)
        << p.fen << " depth " << row.depth;
  EXPECT_EQ(game->terrain, before);
}

INSTANTIATE_TEST_SUITE_P(Table, ReferencePerft, testing::ValuesIn(load_table()),
                         [](const testing::TestParamInfo<PerftPosition>& info) {
                           return info.param.index == 0 ? std::string("missing")
                                                        : test::cat("position_", info.param.index);
                         });

// The initial position at depth 9 is the deepest count kept in the tests; it
// is the first depth where captures that repeat through another order matter.
TEST(Perft, InitialPositionDepthNine) {
  auto game = game_at("W:W31-50:B1-20");
  EXPECT_EQ(perft(*game, 8, kWhite, false), 6483961u);
  EXPECT_EQ(perft(*game, 9, kWhite, false), 41022423u);
}

TEST(Perft, RawCountsKeepTheGeneratorsDuplicates) {
  struct Case {
    const char* fen;
    int depth;
    uint64_t raw;
    uint64_t distinct;
  };
  const Case cases[] = {
      // The king stops on 32 or 28 before 23: every final square twice.
      {"W:WK46:B23,37", 1, 8, 4},
      // A single final square: the second, immediately repeated move is dropped.
      {"W:WK46,14:B23,37", 1, 1, 1},
      // Two final squares: the repeats are not adjacent and stay.
      {"W:WK46,10:B23,37", 1, 4, 2},
      // Forced stop on 28: no repeats at all.
      {"W:WK46:B22,37", 1, 3, 3},
      // Black's man goes round four men back to its square in two orders
      // ten times at depth 8; man captures are never compared.
      {"W:W31-50:B1-20", 8, 6483971, 6483961},
  };
  for (const Case& c : cases) {
    Position pos;
    auto game = game_at(c.fen, &pos);
    EXPECT_EQ(perft(*game, c.depth, pos.side, true), c.raw) << c.fen;
    EXPECT_EQ(perft(*game, c.depth, pos.side, false), c.distinct) << c.fen;
  }
}

}  // namespace
}  // namespace altai
