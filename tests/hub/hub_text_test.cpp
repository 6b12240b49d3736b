// Hub protocol text: lines, positions, moves, command words.
#include <gtest/gtest.h>

#include <memory>

#include "game/altai.h"
#include "hub/engine_process.h"
#include "hub/hub_text.h"
#include "rules/fen.h"

namespace altai::hub {
namespace {

// One Line object serves both parses, so a successful parse must replace the command and arguments
// left by the one before: after the blank line the command is "" again, not "info".
TEST(HubText, LinesSplitIntoCommandAndArguments) {
  Line line;
  std::string error;
  // The two blanks before score must not produce an empty argument, and the blanks inside the
  // quotes must not split pv or msg; otherwise the count of five fails.
  ASSERT_TRUE(parse_line("info depth=21  score=-0.01 pv=\"32-28 17-22\" flag msg=\"say \\\"hi\\\"\"",
                         line, error));
  EXPECT_EQ(line.command, "info");
  ASSERT_EQ(line.args.size(), 5u);
  EXPECT_EQ(*line.value("depth"), "21");
  EXPECT_EQ(*line.value("score"), "-0.01");
  EXPECT_EQ(*line.value("pv"), "32-28 17-22");
  EXPECT_TRUE(line.has("flag"));
  // A bare word is stored with an empty value, so has() is what tells it from an argument that was
  // not given.
  EXPECT_EQ(*line.value("flag"), "");
  EXPECT_EQ(*line.value("msg"), "say \"hi\"");
  EXPECT_FALSE(line.has("nodes"));

  ASSERT_TRUE(parse_line("   ", line, error));
  EXPECT_EQ(line.command, "");

  // Quoting and parsing are inverse for awkward values.
  for (const std::string v : {"", "a b", "x=y", "q\"uo\\te", "plain"}) {
    // For x=y the argument has a second equals sign; the name must end at the first one.
    ASSERT_TRUE(parse_line("set-param value=" + quote(v), line, error)) << v;
    EXPECT_EQ(*line.value("value"), v);
  }
}

TEST(HubText, MalformedLinesAreRefused) {
  // In order: a quote left open, an equals sign with no name before it as command and as argument,
  // a quote inside a bare word, text glued to a closing quote, and a quote inside an unquoted
  // value.
  for (const char* text : {"pos pos=\"Wbbb", "=x", "go =think", "a b\"c", "a v=\"x\"y", "a v=x\"y"}) {
    Line line;
    // The preset command shows that a refused line leaves the caller's Line as it was.
    line.command = "kept";
    std::string error;
    EXPECT_FALSE(parse_line(text, line, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(line.command, "kept") << text;
  }
}

TEST(HubText, PositionsBothWays) {
  // One letter for the side to move, then one per square, so the character at index n is square n:
  // 51 characters in all.
  const std::string initial = "Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww";
  Board board{};
  int side = -1;
  std::string error;
  ASSERT_TRUE(read_position(initial, board, side, error));
  EXPECT_EQ(board, initial_position().board);
  EXPECT_EQ(side, kWhite);
  EXPECT_EQ(position_text(board, side), initial);

  Position kings;
  ASSERT_TRUE(read_fen("B:W18,24,K45:BK1,12", kings, error));
  const std::string text = position_text(kings.board, kings.side);
  // The first B is the side to move, the second the black king on square 1; a black man there
  // would be a small b.
  EXPECT_EQ(text.substr(0, 2), "BB");
  ASSERT_TRUE(read_position(text, board, side, error));
  EXPECT_EQ(board, kings.board);
  EXPECT_EQ(side, kBlack);

  std::string bad_square = initial, bad_side = initial, promoted = initial;
  bad_square[21] = 'q';
  bad_side[0] = 'X';
  promoted[1] = 'w';  // a white man on 1
  // The first text lacks square 50; the last puts a white man on the row where it would have been
  // promoted.
  for (const std::string& bad : {initial.substr(0, 50), bad_side, bad_square, promoted}) {
    // Starting from a filled board proves that a refused text is not half written into it.
    Board b = initial_position().board;
    EXPECT_FALSE(read_position(bad, b, side, error)) << bad;
    EXPECT_EQ(b, initial_position().board);
  }
}

TEST(HubText, MovesAreLegalMovesOfTheGenerator) {
  auto game = std::make_unique<HeadlessAltai>();
  struct Case {
    const char* fen;
    const char* text;
    const char* found;  // hub text of the move found, "" none
  };
  // A capture is written as origin, destination, then the squares of the men taken: 28x19x23 goes
  // from 28 over 23 to 19.
  const Case cases[] = {
      {"W:W31-50:B1-20", "32-28", "32-28"},
      {"W:W31-50:B1-20", "32-27", "32-27"},
      {"W:W31-50:B1-20", "32-29", ""},     // not a neighbour
      {"W:W31-50:B1-20", "32x28", ""},     // no capture here
      {"W:W28:B23", "28x19x23", "28x19x23"},
      {"W:W28:B23", "28x19", "28x19x23"},  // ends alone, one capture with them
      {"W:W28:B23", "28-19", ""},          // a capture written as a quiet move
      {"W:W28:B23,24", "28x19x24", ""},    // 24 is not taken on the way
      // Two pieces taken in either order name the same move.
      {"W:W28:B23,13", "28x8x13x23", "28x8x23x13"},
      {"W:W28:B23,13", "28x8x23x23", ""},
      {"W:W28:B23", "28x19x", ""},
      {"W:W28:B23", "51-46", ""},
      {"W:W28:B23", "", ""},
      {"W:W28:B23", "28-19-10", ""},
  };
  for (const Case& c : cases) {
    Position pos;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, pos, error)) << c.fen;
    // find_move looks for the move on the board held by the game, so the position must be set
    // first.
    game->set_board(pos.board);
    Move m{};
    const bool ok = find_move(*game, pos.side, c.text, m, error);
    EXPECT_EQ(ok, *c.found != 0) << c.fen << " " << c.text << ": " << error;
    if (ok) {
      // The move found is compared with its own text, as the input may name the men in another
      // order: 28x8x13x23 comes back as 28x8x23x13.
      EXPECT_EQ(hub_move(m), c.found) << c.text;
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(HubText, CommandWordsSplitWithoutAShell) {
  struct Case {
    const char* text;
    std::vector<std::string> words;  // empty: refused
  };
  // Unquoted blanks split even a path, quotes and backslashes join, and characters special to a
  // shell stay plain text: $HOME is not expanded. A pair of empty quotes still makes a word.
  const Case cases[] = {
      {"scan hub", {"scan", "hub"}},
      {"  /opt/my engine/run  'two words' \"a \\\"b\\\"\" c\\ d ", {"/opt/my", "engine/run", "two words", "a \"b\"", "c d"}},
      {"x ';rm -rf /' $HOME", {"x", ";rm -rf /", "$HOME"}},
      {"x ''", {"x", ""}},
      {"x 'open", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_EQ(split_command(c.text, words, error), !c.words.empty()) << c.text;
    if (!c.words.empty()) {
      EXPECT_EQ(words, c.words) << c.text;
    }
  }
}

}  // namespace
}  // namespace altai::hub
