// The PDN writer: header lines, set-up tags, numbered move text, appending,
// escapes and failures.
#include <gtest/gtest.h>

#include <regex>

#include "pdn/pdn_texts.h"
#include "pdn/pdn_writer.h"
#include "tests/pdn/pdn_test_support.h"

namespace altai {
namespace {

using test::PdnGame;

// Fills only the date and the result; the other fields keep their defaults. The fixed default date
// keeps expected texts the same from day to day, and an empty date makes the writer put in
// today's.
PdnHeader header_with(std::string result, std::string date = "2023.05.17") {
  PdnHeader h;
  h.date = std::move(date);
  h.result = std::move(result);
  return h;
}

TEST(PdnWriter, GameAsTheDialogWritesIt) {
  PdnGame g;
  g.start();
  ASSERT_TRUE(g.play({"32-28", "19-23", "28x19", "14x23", "37-32", "10-14", "41-37", "05-10",
                      "46-41"}));
  // Each move is followed by one space, so a full line ends in "05-10 " before its line feed, and
  // the result follows the last move on the same line. The empty line before the tags and the one
  // after the result both belong to the game's text.
  const std::string expected =
      "\n"
      "[Event \"\"]\n"
      "[Date \"2023.05.17\"]\n"
      "[Site \"\"]\n"
      "[White \"\"]\n"
      "[Black \"\"]\n"
      "[Result \"1-0\"]\n"
      "[Round \"\"]\n"
      "[GameType \"20\"]\n"
      "\n"
      "1. 32-28 19-23 2. 28x19 14x23 3. 37-32 10-14 4. 41-37 05-10 \n"
      "5. 46-41 1-0\n"
      "\n";
  EXPECT_EQ(PdnGameText(g.game, header_with("1-0")), expected);

  // The file holds the same text with CR LF line ends.
  const std::string file = g.dir.file("game.pdn");
  // PdnGameText gives bare line feeds and the file writer turns them into CR LF. read_file opens
  // the file in binary, so the comparison sees every CR.
  ASSERT_TRUE(WritePdnGame(g.game, file, header_with("1-0")));
  EXPECT_EQ(test::read_file(file), test::crlf(expected));
}

TEST(PdnWriter, RecordWithoutMovesHasALineHoldingOnlyTheResult) {
  PdnGame g;
  g.start();
  // With no moves the move text adds nothing, not even a number, so the result stands directly
  // after the empty line that closes the tags.
  const std::string text = PdnGameText(g.game, header_with("*"));
  EXPECT_TRUE(text.ends_with("[GameType \"20\"]\n\n*\n\n")) << text;
}

TEST(PdnWriter, SetUpTagsOnlyForAStartOtherThanTheInitialPosition) {
  struct Case {
    const char* fen;  // the start position
    const char* tags;  // the lines between GameType and the empty line
  };
  // The FEN tag must give back the start text character for character, so each fen here is already
  // in the writer's own form: squares in ascending order, K before each king, a full stop at the
  // end.
  const Case cases[] = {
      {"", ""},
      {"W:W31,32,K45:B1,2.", "[SetUp \"1\"]\n[FEN \"W:W31,32,K45:B1,2.\"]\n"},
      {"B:W31,32:B12,13.", "[SetUp \"1\"]\n[FEN \"B:W31,32:B12,13.\"]\n"},
      // A side without pieces: its marker, then the next list's colon.
      {"W:WK46:B.", "[SetUp \"1\"]\n[FEN \"W:WK46:B.\"]\n"},
      {"B:W:BK5,7.", "[SetUp \"1\"]\n[FEN \"B:W:BK5,7.\"]\n"},
      // The initial men with Black to move: the side would be lost without the tags.
      {"B:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50:"
       "B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20.",
       "[SetUp \"1\"]\n[FEN \"B:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50:"
       "B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20.\"]\n"},
  };
  for (const Case& c : cases) {
    PdnGame g;
    g.start(c.fen);
    std::string tags;
    // The return value says whether there are tags at all: false with an empty text for the first
    // case, true for the others.
    EXPECT_EQ(BuildFenTags(g.game, tags), *c.tags != '\0') << c.fen;
    EXPECT_EQ(tags, c.tags) << c.fen;
    const std::string text = PdnGameText(g.game, header_with("*"));
    // Searching from the GameType line through to the result pins the place of the tags: right
    // after GameType, with nothing but the empty line before the moves. For the first case tags is
    // empty and the two neighbours must touch.
    EXPECT_NE(text.find("[GameType \"20\"]\n" + tags + "\n*\n\n"), std::string::npos) << text;
  }
}

TEST(PdnWriter, FourMoveNumbersALineWhateverSideStarts) {
  // White first: seven moves keep 1. to 4. on the first line.
  PdnGame g;
  g.start();
  // Seven plies leave number 4 with White's move alone. The line break comes only with number 5,
  // so the text ends in a space.
  ASSERT_TRUE(g.play({"32-28", "19-23", "28x19", "14x23", "37-32", "10-14", "41-37"}));
  std::string moves;
  BuildPdnMoveText(g.game, moves);
  EXPECT_EQ(moves, "1. 32-28 19-23 2. 28x19 14x23 3. 37-32 10-14 4. 41-37 ");

  // Black first: a number before the first, third, fifth... move; 5. and 9.
  // open new lines.
  PdnGame b;
  // Two lone kings step back and forth for 17 plies: eight full pairs and one move more, just
  // enough to open a third line with 9. Numbers count pairs from whoever starts, so Black's first
  // move is plainly "1." with no filler for White.
  b.start("B:WK50:BK1.");
  ASSERT_TRUE(b.play({"01-06", "50-45", "06-01", "45-50", "01-06", "50-45", "06-01", "45-50",
                      "01-06", "50-45", "06-01", "45-50", "01-06", "50-45", "06-01", "45-50",
                      "01-06"}));
  moves.clear();
  BuildPdnMoveText(b.game, moves);
  EXPECT_EQ(moves,
            "1. 01-06 50-45 2. 06-01 45-50 3. 01-06 50-45 4. 06-01 45-50 \n"
            "5. 01-06 50-45 6. 06-01 45-50 7. 01-06 50-45 8. 06-01 45-50 \n"
            "9. 01-06 ");
}

TEST(PdnWriter, CapturesShowOnlyTheirEnds) {
  // The white king takes three men in one move.
  PdnGame g;
  // The men stand on the long diagonal with gaps between them: the king lands on 32, then 23, then
  // beyond 19, where 14, 10 and 5 are all free. The text names 46 and 14 only, never the squares
  // between.
  g.start("W:WK46:B37,28,19.");
  ASSERT_TRUE(g.play({"46x14"}));
  ASSERT_EQ(g.game.record.block.move_count, 1);
  EXPECT_EQ(captured_count(g.game.record.moves[0]), 3);
  std::string moves;
  BuildPdnMoveText(g.game, moves);
  EXPECT_EQ(moves, "1. 46x14 ");
}

TEST(PdnWriter, EmptyDateIsTodayAndGamesAreAppended) {
  PdnGame g;
  g.start();
  ASSERT_TRUE(g.play({"32-28"}));
  const std::string file = g.dir.file("two.pdn");
  // Today is read before and after the writing, because midnight may pass in between; the first
  // game may then bear either date.
  const std::string before = PdnToday();
  ASSERT_TRUE(WritePdnGame(g.game, file, header_with("1-0", "")));
  ASSERT_TRUE(WritePdnGame(g.game, file, header_with("0-1", "1999.01.02")));
  const std::string after = PdnToday();
  EXPECT_TRUE(std::regex_match(before, std::regex(R"(\d{4}\.\d{2}\.\d{2})"))) << before;

  const std::string text = test::read_file(file);
  const std::string first = test::crlf(PdnGameText(g.game, header_with("1-0", before)));
  const std::string first_late = test::crlf(PdnGameText(g.game, header_with("1-0", after)));
  const std::string second = test::crlf(PdnGameText(g.game, header_with("0-1", "1999.01.02")));
  // Comparing the whole file shows that the second call kept the first game and added nothing else
  // between the two.
  EXPECT_TRUE(text == first + second || text == first_late + second) << text;
  EXPECT_TRUE(text.starts_with("\r\n[Event"));
  EXPECT_NE(text.find("\r\n\r\n\r\n[Event"), std::string::npos) << "each game after an empty line";
}

TEST(PdnWriter, QuotesAndBackslashesAreEscapedControlCharactersBlanked) {
  PdnGame g;
  g.start();
  PdnHeader h = header_with("1-0");
  // Each quote gets a backslash before it and each backslash is doubled, so the tag's closing
  // quote stays unambiguous.
  h.event = "Club \"De Dam\" C:\\dammen";
  // CR and LF each become one space, hence the two spaces in the result; a raw line break would
  // split the tag over two lines.
  h.white = "Jan\r\nBlack";
  const std::string text = PdnGameText(g.game, h);
  EXPECT_NE(text.find("[Event \"Club \\\"De Dam\\\" C:\\\\dammen\"]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[White \"Jan  Black\"]\n"), std::string::npos) << text;
}

TEST(PdnWriter, FailuresAreShownAndWriteNothing) {
  PdnGame g;
  g.start();
  ASSERT_TRUE(g.play({"32-28"}));

  // A folder cannot be opened for appending.
  const std::string folder = g.dir.file("folder");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(WritePdnGame(g.game, folder, header_with("1-0")));
  EXPECT_EQ(g.last_message(), pdn_text::kWriteOpenFailed + folder);

  // A device that refuses every byte.
  if (std::filesystem::exists("/dev/full")) {
    // This device opens normally and fails only when bytes are written, so it reaches the second
    // message, which the folder above cannot. Systems without it skip the check.
    EXPECT_FALSE(WritePdnGame(g.game, "/dev/full", header_with("1-0")));
    EXPECT_EQ(g.last_message(), std::string(pdn_text::kWriteFailed) + "/dev/full");
  }
}

}  // namespace
}  // namespace altai
