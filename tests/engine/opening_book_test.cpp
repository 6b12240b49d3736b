#include "engine/opening_book.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "game/altai.h"
#include "tests/engine/data_folder.h"

namespace altai {
namespace {

using testing_support::TempFolder;
using testing_support::WorkingFolder;

struct Node {
  int code;
  char mark;
  std::vector<Node> replies;
};

void put_record(std::vector<uint8_t>& out, int code, char mark, uint32_t next) {
  const uint8_t r[8] = {uint8_t(code), uint8_t(code >> 8), uint8_t(mark), 0,
                        uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16), uint8_t(next >> 24)};
  out.insert(out.end(), r, r + 8);
}

// Writes a list in preorder: each record, then its replies (or a 0 record
// when it has none); siblings are chained by their offsets.
void put_list(std::vector<uint8_t>& out, const std::vector<Node>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t at = out.size();
    put_record(out, list[i].code, list[i].mark, 0);
    if (list[i].replies.empty())
      put_record(out, 0, ' ', 0);
    else
      put_list(out, list[i].replies);
    if (i + 1 < list.size()) {
      const uint32_t next = static_cast<uint32_t>(out.size());
      for (int b = 0; b < 4; ++b) out[at + 4 + b] = uint8_t(next >> (8 * b));
    }
  }
}

std::vector<uint8_t> book_bytes(const std::vector<Node>& roots) {
  std::vector<uint8_t> out;
  put_list(out, roots);
  return out;
}

class OpeningBookTest : public testing::Test {
 protected:
  std::unique_ptr<HeadlessAltai> g = std::make_unique<HeadlessAltai>();
  TempFolder folder;

  void SetUp() override { new_game(kInitialPositionText); }

  void new_game(std::string_view position) {
    Board b;
    read_position_text(position, b);
    g->set_board(b);
    g->record = GameRecord{};
    g->game_plies = 0;
  }
  void use_book(const std::vector<uint8_t>& bytes) {
    folder.write(kBookFileName, bytes);
    WorkingFolder here(folder.path());
    g->book_open();
    ASSERT_TRUE(g->book.is_open());
  }
  // Plays moves given by their ends on the board and in the record, White
  // first in a new game.
  void play(const std::vector<std::pair<int, int>>& moves) {
    int side = g->record.block.cursor % 2 == 0 ? kWhite : kBlack;
    for (auto [from, to] : moves) {
      g->ply = 0;
      g->generate_moves(side);
      const int i = g->find_move(side, square_index(from), square_index(to));
      ASSERT_GE(i, 0) << from << "-" << to;
      const Move m = g->move_list(0)[i];
      g->record_move(m, side);
      g->make_move(m, side, 0);
      side = 1 - side;
    }
  }
  // The moves the book picks for the engine playing side over many seeds,
  // by text, with the value each came with.
  std::map<std::string, int> choices(int side) {
    std::map<std::string, int> seen;
    g->engine_side = side;
    for (unsigned seed = 1; seed <= 200; ++seed) {
      g->book.random.seed(seed);
      g->ply = 1;
      g->generate_moves(side);
      int index = -1, value = -1;
      if (!g->book_move(1, index, value)) continue;
      EXPECT_GE(index, 0);
      EXPECT_LT(index, g->move_count(1));
      seen[move_text(g->move_list(1)[index])] = value;
    }
    return seen;
  }
  std::vector<int> candidate_codes(int side) {
    g->engine_side = side;
    BookCandidate c[kMaxBookCandidates];
    const int n = g->book_candidates(c);
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) codes.push_back(c[i].code);
    return codes;
  }
};

using Choices = std::map<std::string, int>;

const std::vector<Node> kBook = {
    {3228, '=', {{1621, '-', {{3732, '+', {}}, {3126, '-', {}}}}, {1722, '=', {}}, {1923, '+', {}}}},
    {3328, '+', {{1822, '+', {}}, {1923, '+', {}}}},
    {3429, '-', {}},
    {3126, '+', {}},
    {3530, '?', {}},  // unselectable mark
    {3227, '+', {{1822, '-', {{2718, '+', {}}}}}},
};

TEST_F(OpeningBookTest, FirstMovePrefersRecordsMarkedForTheEngine) {
  use_book(book_bytes(kBook));
  EXPECT_EQ(candidate_codes(kWhite), (std::vector<int>{3228, 3328, 3126, 3227}));
  // Only '+' records are chosen, each of them sometimes, with value 1.
  EXPECT_EQ(choices(kWhite), (Choices{{"33-28", 1}, {"31-26", 1}, {"32-27", 1}}));
}

TEST_F(OpeningBookTest, EqualRecordsServeWhenNoneIsMarkedForTheEngine) {
  use_book(book_bytes({{3228, '=', {}}, {3429, '-', {}}, {3530, '=', {}}}));
  EXPECT_EQ(choices(kWhite), (Choices{{"32-28", 0}, {"35-30", 0}}));
  use_book(book_bytes({{3429, '-', {}}, {3228, '=', {}}}));
  EXPECT_EQ(choices(kWhite), (Choices{{"32-28", 0}}));
}

TEST_F(OpeningBookTest, RepliesFollowThePlayedMoves) {
  use_book(book_bytes(kBook));
  play({{32, 28}});
  EXPECT_EQ(candidate_codes(kBlack), (std::vector<int>{1621, 1722}));
  EXPECT_EQ(choices(kBlack), (Choices{{"16-21", 1}}));
  play({{16, 21}});  // Black's reply, on the board after 32-28
  EXPECT_EQ(choices(kWhite), (Choices{{"37-32", 1}}));
}

// 2718 stands for 27x18 whatever it takes: the first legal move from 27 to 18.
TEST_F(OpeningBookTest, CaptureCodeMatchesByItsEnds) {
  use_book(book_bytes(kBook));
  play({{32, 27}, {18, 22}});
  g->engine_side = kWhite;
  g->ply = 1;
  g->generate_moves(kWhite);
  int index = -1, value = -1;
  ASSERT_TRUE(g->book_move(1, index, value));
  const Move& m = g->move_list(1)[index];
  EXPECT_EQ(move_text(m), "27x18");
  EXPECT_TRUE(is_capture(m));
  EXPECT_EQ(value, 1);
}

TEST_F(OpeningBookTest, NoBookMove) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> played;
    int engine;
  } const cases[] = {
      {"a first move outside the book", {{35, 30}}, kBlack},
      {"a reply outside the book", {{33, 28}, {17, 22}}, kWhite},
      {"a leaf: the list after it is empty", {{34, 29}}, kBlack},
      {"replies all marked against the engine", {{33, 28}}, kBlack},
      {"moves beyond the tree", {{32, 28}, {16, 21}, {37, 32}, {11, 16}}, kWhite},
  };
  use_book(book_bytes(kBook));
  for (const Case& c : cases) {
    new_game(kInitialPositionText);
    play(c.played);
    EXPECT_TRUE(choices(c.engine).empty()) << c.what;
  }
}

// A set-up position is still looked up from the initial list; the chosen
// reply must be legal in the position.
TEST_F(OpeningBookTest, SetUpPositionUsesTheInitialList) {
  use_book(book_bytes(kBook));
  // White men on 31 and 33, a black man on 1.
  new_game("zeeeeeeeeeeeeeeeeeeeeeeeeeeeeeweweeeeeeeeeeeeeeeee");
  EXPECT_EQ(choices(kWhite), (Choices{{"33-28", 1}, {"31-26", 1}}));
  new_game("zeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeew");  // a man on 50
  EXPECT_TRUE(choices(kWhite).empty());
}

TEST_F(OpeningBookTest, OnlyTheFirstThirtyCandidatesCount) {
  std::vector<Node> many;
  for (int i = 1; i <= 29; ++i) many.push_back({5000 + i, '+', {}});  // never legal
  many.push_back({3328, '+', {}});
  use_book(book_bytes(many));
  EXPECT_EQ(choices(kWhite), (Choices{{"33-28", 1}}));
  many.insert(many.begin(), {5030, '+', {}});  // 33-28 is now the 31st
  use_book(book_bytes(many));
  EXPECT_EQ(candidate_codes(kWhite).size(), 30u);
  EXPECT_TRUE(choices(kWhite).empty());
}

TEST_F(OpeningBookTest, MissingOrDamagedFiles) {
  {
    WorkingFolder here(folder.path());  // no book there
    g->book_open();
  }
  EXPECT_FALSE(g->book.is_open());
  EXPECT_TRUE(choices(kWhite).empty());

  // Too short for one record.
  use_book({0xdc, 0x0c, '+'});
  EXPECT_TRUE(choices(kWhite).empty());

  // A last link past the end of the file reads as the end of the list.
  std::vector<uint8_t> bytes;
  put_record(bytes, 3328, '+', 16);
  put_record(bytes, 0, ' ', 0);
  put_record(bytes, 3126, '+', 4000);
  put_record(bytes, 0, ' ', 0);
  use_book(bytes);
  EXPECT_EQ(choices(kWhite), (Choices{{"33-28", 1}, {"31-26", 1}}));

  // Links that lead back or to themselves end the walk instead of looping.
  bytes.clear();
  put_record(bytes, 4540, '-', 8);
  put_record(bytes, 4641, '-', 8);
  use_book(bytes);
  EXPECT_TRUE(choices(kWhite).empty());
  play({{32, 28}});
  EXPECT_TRUE(choices(kBlack).empty());
  bytes.clear();
  put_record(bytes, 4540, '-', 8);
  put_record(bytes, 4641, '-', 0 + 4);  // backwards into the middle of a record
  use_book(bytes);
  EXPECT_TRUE(choices(kBlack).empty());
}

}  // namespace
}  // namespace altai
