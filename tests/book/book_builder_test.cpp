#include "book/book_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/altai.h"
#include "tests/engine/data_folder.h"
#include "tests/engine/run_cli.h"

namespace altai {
namespace {

using testing_support::run_cli_in;
using testing_support::TempFolder;

std::string pdn_game(const char* result, const char* moves, const char* fen = nullptr) {
  std::string g = "[Event \"fixture\"]\r\n[White \"A\"]\r\n[Black \"B\"]\r\n[Result \"";
  g += result;
  g += "\"]\r\n";
  if (fen != nullptr) g += std::string("[SetUp \"1\"]\r\n[FEN \"") + fen + "\"]\r\n";
  g += "\r\n";
  g += moves;
  g += " ";
  g += result;
  g += "\r\n\r\n";
  return g;
}

// Nine games: seven from the initial position with a result, one of them
// running into a move that is not legal; one without a result; one from a
// set-up position.
std::string fixture() {
  return pdn_game("2-0", "1. 32-28 18-23 2. 33-29") +           // A
         pdn_game("1-0", "1. 32-28 18-23 2. 33-29 19-24") +     // B
         pdn_game("0-2", "1. 32-28 19-23") +                    // C
         pdn_game("1-1", "1. 32-28 18-23 2. 37-32") +           // D
         pdn_game("0-1", "1. 33-29 17-21") +                    // E
         pdn_game("*", "1. 31-27") +                            // F
         pdn_game("2-0", "1. 19-23", "W:W32:B19") +             // G
         pdn_game("2-0", "1. 34-30 20-25 2. 35-40") +           // H: 35-40 is not legal
         pdn_game("1/2-1/2", "1. 32-28 19-23 2. 28x19 14x23");  // I
}

class BookBuilderTest : public testing::Test {
 protected:
  std::unique_ptr<HeadlessAltai> g = std::make_unique<HeadlessAltai>();
  TempFolder folder;

  std::string write_fixture() {
    const std::string text = fixture();
    folder.write("games.pdn", std::vector<uint8_t>(text.begin(), text.end()));
    return (folder.path() / "games.pdn").string();
  }
  // A book from the fixture, opened by the game object.
  void use_book(const BookBuildOptions& options) {
    BookBuilder builder;
    BookGamesReport report;
    std::string error;
    ASSERT_TRUE(builder.add_pdn_file(*g, write_fixture(), options.plies, report, error)) << error;
    folder.write("ALTAI.BIB", builder.book_bytes(options));
    g->book.open((folder.path() / "ALTAI.BIB").string());
    ASSERT_TRUE(g->book.is_open());
  }
  // A new game from the initial position with moves (square numbers) played
  // and recorded.
  void play(const std::vector<std::pair<int, int>>& moves) {
    Board b;
    read_position_text(kInitialPositionText, b);
    g->set_board(b);
    g->record = GameRecord{};
    g->game_plies = 0;
    int side = kWhite;
    for (auto [from, to] : moves) {
      const int entry = g->find_move(side, from - 1, to - 1);
      ASSERT_GE(entry, 0) << from << "-" << to;
      const Move m = g->move_list(0)[entry];
      g->make_move(m, side, 0);
      g->record_move(m, side);
      side = 1 - side;
    }
    g->engine_side = side;
    g->ply = 1;
    g->generate_moves(side);
  }
  // book_move's choices over many draws: the codes picked, each with the
  // value it came with.
  std::set<std::pair<int, int>> choices() {
    std::set<std::pair<int, int>> seen;
    for (unsigned seed = 0; seed < 40; ++seed) {
      g->book.random.seed(seed);
      int index = -1, value = -1;
      if (!g->book_move(1, index, value)) continue;
      const Move& m = g->move_list(1)[index];
      seen.emplace(book_code(m.from, m.to), value);
    }
    return seen;
  }
};

TEST_F(BookBuilderTest, ReadsTheGamesThatCount) {
  BookBuilder builder;
  BookGamesReport report;
  std::string error;
  ASSERT_TRUE(builder.add_pdn_file(*g, write_fixture(), 3, report, error)) << error;
  EXPECT_EQ(report.games, 9);
  EXPECT_EQ(report.used, 7);
  EXPECT_EQ(report.no_result, 1);
  EXPECT_EQ(report.set_up, 1);
  EXPECT_EQ(report.cut, 1);
  EXPECT_EQ(report.empty, 0);

  BookGamesReport untouched;
  EXPECT_FALSE(
      builder.add_pdn_file(*g, (folder.path() / "none.pdn").string(), 3, untouched, error));
  EXPECT_NE(error.find("none.pdn"), std::string::npos);
  EXPECT_EQ(untouched.games, 0);
}

// With two games needed per move and three plies, the tree is 32-28 (+),
// then 18-23 (+) with 33-29 (+) and 19-23 (-) with nothing kept after it.
TEST_F(BookBuilderTest, WritesThePreorderTree) {
  BookBuilder builder;
  BookGamesReport report;
  std::string error;
  ASSERT_TRUE(builder.add_pdn_file(*g, write_fixture(), 3, report, error)) << error;
  const BookBuildOptions options{3, 2};
  EXPECT_EQ(builder.book_moves(options), 4u);
  const std::vector<uint8_t> expected = {
      0x9C, 0x0C, '+', 0, 0,  0, 0, 0,  // 0: 3228, last of the first list
      0x1F, 0x07, '+', 0, 32, 0, 0, 0,  // 8: 1823, next sibling at 32
      0x01, 0x0D, '+', 0, 0,  0, 0, 0,  // 16: 3329
      0,    0,    ' ', 0, 0,  0, 0, 0,  // 24: no reply kept after 33-29
      0x83, 0x07, '-', 0, 0,  0, 0, 0,  // 32: 1923
      0,    0,    ' ', 0, 0,  0, 0, 0,  // 40: no reply kept after 19-23
  };
  EXPECT_EQ(builder.book_bytes(options), expected);
  // A move no game reached twice makes an empty book.
  EXPECT_EQ(builder.book_moves(BookBuildOptions{3, 6}), 0u);
}

// The engine's walk of the book made from one game a move: replies marked
// for its side first, '=' when there is none, nothing past the last ply.
TEST_F(BookBuilderTest, BookMoveFollowsTheMarks) {
  use_book(BookBuildOptions{3, 1});
  struct Case {
    std::vector<std::pair<int, int>> line;
    std::set<std::pair<int, int>> picked;  // code, value
  } const cases[] = {
      {{}, {{3228, 1}, {3430, 1}}},         // 33-29 is marked for Black
      {{{32, 28}}, {{1923, 1}}},            // 18-23 is marked for White
      {{{32, 28}, {18, 23}}, {{3329, 1}}},  // before 37-32 (=)
      {{{32, 28}, {19, 23}}, {{2819, 0}}},  // the capture, marked =
      {{{33, 29}}, {{1721, 1}}},
      {{{34, 30}}, {}},                      // 20-25 is marked for White
      {{{32, 28}, {18, 23}, {33, 29}}, {}},  // past the third ply
      {{{31, 27}}, {}},                      // a game without a result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    play(c.line);
    EXPECT_EQ(choices(), c.picked);
  }
  // Every reply, whatever its mark, as the command line lists them.
  std::vector<BookRecord> replies = book_replies(g->book, {3228});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].code, 1823);
  EXPECT_EQ(replies[0].mark, '+');
  EXPECT_EQ(replies[1].code, 1923);
  EXPECT_EQ(replies[1].mark, '-');
  EXPECT_TRUE(book_replies(g->book, {3228, 1823, 3329}).empty());
  EXPECT_TRUE(book_replies(g->book, {3127}).empty());
}

TEST_F(BookBuilderTest, EnginePlaysFromTheBook) {
  use_book(BookBuildOptions{3, 1});
  play({});
  g->bib_ouvertures = 1;
  g->fixed_allocation = 1;
  g->machine_move(kWhite);
  ASSERT_EQ(g->record.block.cursor, 1);
  const Move& m = g->record.moves[0];
  const int code = book_code(m.from, m.to);
  EXPECT_TRUE(code == 3228 || code == 3430) << code;
  EXPECT_EQ(g->report.score, 1);
}

TEST_F(BookBuilderTest, CommandLineBuildsAndProbes) {
  write_fixture();
  int status = -1;
  std::string out =
      run_cli_in(folder.path(), "book build my.bib games.pdn --plies 3 --min-games 1", status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("games 9 used 7 skipped 2"), std::string::npos) << out;
  EXPECT_NE(out.find("book moves 10 plies 3 min-games 1"), std::string::npos) << out;

  out = run_cli_in(folder.path(), "book probe --book my.bib", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "32-28 +\n33-29 -\n34-30 +\n");
  out = run_cli_in(folder.path(), "book probe --book my.bib 32-28 19-23", status);
  EXPECT_EQ(out, "28x19 =\n");
  out = run_cli_in(folder.path(), "book probe --book my.bib 32-28 18-23 33-29", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "no book reply\n");

  struct Bad {
    const char* args;
    int status;
    const char* message;
  } const bad[] = {
      {"book", 2, "usage: altai-cli book"},
      {"book build out.bib", 2, "usage: altai-cli book"},
      {"book build out.bib games.pdn --plies 0", 2, "--plies needs"},
      {"book build out.bib games.pdn --min-games x", 2, "--min-games needs"},
      {"book build out.bib missing.pdn", 2, "no file missing.pdn"},
      {"book build out.bib games.pdn --min-games 6", 1, "out.bib not written"},
      {"book probe --book missing.bib", 2, "no file missing.bib"},
      {"book probe --book my.bib 32-29", 2, "move 1 (32-29) is not legal here"},
  };
  for (const Bad& b : bad) {
    out = run_cli_in(folder.path(), b.args, status);
    EXPECT_EQ(status, b.status) << b.args;
    EXPECT_NE(out.find(b.message), std::string::npos) << b.args << ": " << out;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bib"));
}

}  // namespace
}  // namespace altai
