// The opening book the build makes from data/openings.pdn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "book/book_builder.h"
#include "game/altai.h"
#include "tests/engine/data_folder.h"
#include "tests/engine/run_cli.h"

namespace altai {
namespace {

using testing_support::run_cli_in;
using testing_support::TempFolder;

// The usual first moves, each in the repertoire.
const std::set<int> kFirstMoves = {3228, 3328, 3127, 3429, 3329, 3227, 3530, 3126, 3430};

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string move_text(int code) {
  return std::to_string(code / 100) + "-" + std::to_string(code % 100);
}

class ShippedBookTest : public testing::Test {
 protected:
  void SetUp() override { g->book.open(ALTAI_BOOK_FILE); }

  // A new game from the initial position with the moves (book codes) played
  // and recorded; false at the first move that is not legal.
  bool play(const std::vector<uint16_t>& codes, int& side) {
    Board b;
    read_position_text(kInitialPositionText, b);
    g->set_board(b);
    g->record = GameRecord{};
    g->game_plies = 0;
    side = kWhite;
    for (uint16_t code : codes) {
      const int entry = g->find_move(side, code / 100 - 1, code % 100 - 1);
      if (entry < 0) return false;
      const Move m = g->move_list(0)[entry];
      g->make_move(m, side, 0);
      g->record_move(m, side);
      side = 1 - side;
    }
    return true;
  }

  // Walks the list at offset after the moves of line: every record is a
  // legal move with a selectable mark. Counts the records and the deepest line.
  void walk(uint32_t offset, std::vector<uint16_t>& line, size_t& records, size_t& deepest) {
    deepest = std::max(deepest, line.size());
    for (;;) {
      const BookRecord r = g->book.read(offset);
      if (r.code == 0) return;
      ++records;
      line.push_back(r.code);
      int side;
      EXPECT_TRUE(play(line, side)) << testing::PrintToString(line);
      EXPECT_NE(std::string("+-=").find(r.mark), std::string::npos) << r.mark;
      walk(offset + kBookRecordSize, line, records, deepest);
      line.pop_back();
      if (r.next <= offset) return;
      offset = r.next;
    }
  }

  std::unique_ptr<HeadlessAltai> g = std::make_unique<HeadlessAltai>();
};

// Every game of the repertoire loads whole, and the built file is the tree
// of all of them.
TEST_F(ShippedBookTest, BuiltFromEveryLineOfTheRepertoire) {
  BookBuilder builder;
  BookGamesReport report;
  std::string error;
  ASSERT_TRUE(builder.add_pdn_file(*g, ALTAI_BOOK_SOURCE, ALTAI_BOOK_PLIES, report, error))
      << error;
  EXPECT_GE(report.games, 40);
  EXPECT_EQ(report.used, report.games);
  EXPECT_EQ(report.cut, 0);
  const BookBuildOptions options{ALTAI_BOOK_PLIES, 1};
  EXPECT_TRUE(file_bytes(ALTAI_BOOK_FILE) == builder.book_bytes(options))
      << ALTAI_BOOK_FILE << " is not the book of " << ALTAI_BOOK_SOURCE;

  ASSERT_TRUE(g->book.is_open());
  std::vector<uint16_t> line;
  size_t records = 0, deepest = 0;
  walk(0, line, records, deepest);
  EXPECT_EQ(records, builder.book_moves(options));
  EXPECT_GE(deepest, 8u);
  EXPECT_LE(deepest, static_cast<size_t>(ALTAI_BOOK_PLIES));

  std::set<int> first;
  for (const BookRecord& r : book_replies(g->book, {})) first.insert(r.code);
  EXPECT_EQ(first, kFirstMoves);
}

// The engine follows the book from the initial position, each choice legal
// and in the book, until the line runs out.
TEST_F(ShippedBookTest, EngineFollowsTheBookAlongItsLines) {
  ASSERT_TRUE(g->book.is_open());
  for (unsigned seed = 0; seed < 8; ++seed) {
    SCOPED_TRACE(seed);
    g->book.random.seed(seed);
    std::vector<uint16_t> line;
    int side = kWhite;
    ASSERT_TRUE(play(line, side));
    for (;;) {
      g->engine_side = side;
      g->ply = 1;
      g->generate_moves(side);
      int index = -1, value = -1;
      if (!g->book_move(1, index, value)) break;
      ASSERT_GE(index, 0);
      ASSERT_LT(index, g->move_count(1));
      const Move& m = g->move_list(1)[index];
      const uint16_t code = static_cast<uint16_t>(book_code(m.from, m.to));
      bool listed = false;
      for (const BookRecord& r : book_replies(g->book, line)) listed |= r.code == code;
      EXPECT_TRUE(listed) << code;
      line.push_back(code);
      ASSERT_TRUE(play(line, side));
    }
    if (line.empty()) ADD_FAILURE() << "no book move from the initial position";
    EXPECT_TRUE(kFirstMoves.count(line.empty() ? 0 : line[0]));
    // Every line of the repertoire is at least six plies long.
    EXPECT_GE(line.size(), 6u) << testing::PrintToString(line);
    EXPECT_TRUE(book_replies(g->book, line).empty());
  }
}

// With the book in the working folder, the command line lists it by default
// and the search plays one of its first moves.
TEST_F(ShippedBookTest, CommandLinePlaysFromTheBook) {
  TempFolder folder;
  folder.write(kBookFileName, file_bytes(ALTAI_BOOK_FILE));
  int status = -1;
  std::string out = run_cli_in(folder.path(), "book probe", status);
  ASSERT_EQ(status, 0) << out;
  for (int code : kFirstMoves)
    EXPECT_NE(out.find(move_text(code) + " ="), std::string::npos) << code << "\n" << out;

  for (int run = 0; run < 3; ++run) {
    out = run_cli_in(folder.path(), "search --depth 6 --book ALTAI.BIB", status);
    ASSERT_EQ(status, 0) << out;
    const size_t at = out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string played = out.substr(at + 9, out.find(' ', at + 9) - at - 9);
    bool in_book = false;
    for (int code : kFirstMoves) in_book |= played == move_text(code);
    EXPECT_TRUE(in_book) << out;
    // A book move is played at once: nothing was searched.
    EXPECT_EQ(out.find("depth "), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace altai
