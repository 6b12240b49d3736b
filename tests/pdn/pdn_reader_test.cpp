// The PDN reader: the scan into the game table, the sort keys, the move-text
// tokens, ParseFen, loading a game and the round trip through the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "pdn/pdn_reader.h"
#include "pdn/pdn_texts.h"
#include "support/language.h"
#include "tests/pdn/pdn_test_support.h"

namespace altai {
namespace {

using test::PdnGame;

// A game in the writer's layout; moves and result as given.
std::string game_text(std::string_view white, std::string_view black, std::string_view result,
                      std::string_view moves, std::string_view extra_tags = "") {
  // The result goes into the tag alone; a result token that ends the moves must be part of moves.
  // Each line of extra_tags has to bring its own line end, as the empty line closing the header
  // follows directly.
  std::string t = "\n[Event \"Ev\"]\n[Date \"2020.01.02\"]\n[Site \"\"]\n[White \"";
  t += white;
  t += "\"]\n[Black \"";
  t += black;
  t += "\"]\n[Result \"";
  t += result;
  t += "\"]\n[Round \"\"]\n[GameType \"20\"]\n";
  t += extra_tags;
  t += "\n";
  t += moves;
  t += "\n\n";
  return t;
}

// A smaller capacity lets a test fill the game table with a few games.
PdnScan scan_text(std::string_view text, int capacity = MAX_PARTIES_PDN) {
  return ScanPdnText(text, capacity);
}

// A game without a White tag gives an empty string and still counts, so the list also shows how
// many games were found.
std::vector<std::string> whites(const PdnScan& scan) {
  std::vector<std::string> out;
  for (const auto& g : scan.games) out.push_back(g.white);
  return out;
}

using Names = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Scan

TEST(PdnScan, GamesEndAtTheirResultTheNextTagsOrTheEndOfTheFile) {
  struct Case {
    const char* what;
    std::string text;
    Names white;  // the White tag of each game listed
  };
  // A bracket or brace inside a comment or variation must not count: were [%clock w0:10] taken for
  // a tag, game A would be cut in two. An unclosed variation is the reverse case, where the next
  // tag line has to win, or game B would vanish into it.
  const Case cases[] = {
      {"two games as written", game_text("A", "a", "1-0", "1. 32-28 1-0") +
                                   game_text("B", "b", "0-1", "1. 32-28 0-1"),
       {"A", "B"}},
      {"last game without its empty line",
       game_text("A", "a", "*", "1. 32-28 *") + "[White \"B\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. 32-28 *",
       {"A", "B"}},
      {"no empty line between a move text and the next header",
       "[White \"A\"]\n[Black \"a\"]\n[Result \"*\"]\n1. 32-28 *\n"
       "[White \"B\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. 32-28 *\n\n",
       {"A", "B"}},
      {"no result token: the next tags end it",
       "[White \"A\"]\n[Result \"1-0\"]\n1. 32-28\n[White \"B\"]\n1. 32-28 1-0\n", {"A", "B"}},
      {"a header without Result is a game", "[White \"A\"]\n[Black \"a\"]\n\n1. 32-28 *\n\n", {"A"}},
      {"blank lines and leading blanks", "\n\n   \t[White \"A\"]\n [Black \"a\"]\n[Result \"*\"]\n \t \n1. 32-28 *\n   \n",
       {"A"}},
      {"tags on one line, names ignore case, WhiteTime is no White",
       "[white \"A\"] [WhiteTime \"0:01\"][BLACK \"a\"]\n*\n", {"A"}},
      {"a later tag overwrites, one without a quote changes nothing",
       "[White \"A\"]\n[White \"B\"]\n[White C]\n[Black \"b\"]\n[Result \"*\"]\n\n*\n\n", {"B"}},
      {"tags anywhere before the move text",
       "[White \"A\"]\n{ a comment }\n% an escape line\n[Black \"a\"]\n1. 32-28 *\n", {"A"}},
      {"a game of tags only, ended by the end of the file", "[White \"A\"]\n[Black \"a\"]\n", {"A"}},
      {"move text without tags after a result is a game",
       "[White \"A\"]\n1. 32-28 *\n1. 33-29 1/2-1/2\n", {"A", ""}},
      {"words before the first tags open none", "#!/usr/bin/env dammen\n\n[White \"A\"]\n*\n", {"A"}},
      {"brackets and braces inside comments and variations",
       "[White \"A\"]\n1. 32-28 {[%clock w0:10] } 19-23 ( { ( } 19-24 ) *\n[White \"B\"] *", {"A", "B"}},
      {"a variation left open ends at the next tags",
       "[White \"A\"]\n1. 32-28 ( 33-29\n[White \"B\"]\n*\n", {"A", "B"}},
      {"nothing but words", "hello world\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(whites(scan_text(c.text)), c.white) << c.what;
}

TEST(PdnScan, TagFieldsAndWhereTheMoveTextLies) {
  // EventDate comes before Event so that a tag matched by the start of its name would put the
  // wrong value into event.
  const std::string text =
      "[EventDate \"2001.01.01\"]\n[Event \"Tournoi\"]\n[Date \"17 april 2009\"]\n"
      "[White \"W1\"]\n[Black \"B1\"]\n[Round \"3\"]\n[SetUp \"1\"]\n[GameType \"20,W,10,10,N1,0\"]\n"
      "[FEN \"W:W31:B1.\"]\n[Result \"2-0\"]\n\n1. 31-26 2-0 {after}\n"
      "[White \"W2\"]\n1. 32-28";
  const PdnScan scan = scan_text(text);
  ASSERT_EQ(scan.games.size(), 2u);
  const PdnGameEntry& a = scan.games[0];
  EXPECT_EQ(a.event, "Tournoi");
  EXPECT_EQ(a.date, "17 april 2");  // 10 characters fit
  EXPECT_EQ(a.round, "3");
  EXPECT_EQ(a.setup, "1");
  EXPECT_EQ(a.game_type, "20,W,10,10,N1,0");
  EXPECT_EQ(a.fen, "W:W31:B1.");
  EXPECT_EQ(a.result, "2-0");
  EXPECT_EQ(a.variant, PdnVariant::None);
  EXPECT_EQ(a.file_order, 0);
  // The two positions are offsets into the text. The span begins right behind the last tag's
  // bracket, line ends included, and stops right behind the result, so the comment {after} belongs
  // to neither game.
  const auto span = [&](const PdnGameEntry& e) {
    return text.substr(static_cast<size_t>(e.move_text_position),
                       static_cast<size_t>(e.end_position - e.move_text_position));
  };
  EXPECT_EQ(span(a), "\n\n1. 31-26 2-0");

  const PdnGameEntry& b = scan.games[1];
  // Values do not carry over: the second game has no Event tag and must not show the first one's.
  EXPECT_EQ(b.event, "");
  EXPECT_EQ(b.white, "W2");
  EXPECT_EQ(b.file_order, 1);
  EXPECT_EQ(span(b), "\n1. 32-28");
}

TEST(PdnScan, OtherVariantsAreListedWithTheirReason) {
  struct Case {
    const char* what;
    std::string text;
    PdnVariant variant;
    const char* english;  // part of the reason as the command line gives it
  };
  // Tags are judged first, then the moves. 11-15 uses squares that exist on both boards, but no
  // international game starts with it, as 11 holds a black man; after a FEN tag that argument is
  // void, so 11-7 is accepted. An unknown GameType such as 100 decides nothing.
  const Case cases[] = {
      {"GameType 21", "[GameType \"21\"]\n1. 9-14 22-17 *", PdnVariant::GameType, "English draughts"},
      {"long form of another game", "[GameType \"25,W,8,8,A0,0\"]\n1. c3-d4 *", PdnVariant::GameType,
       "Russian draughts"},
      {"GameType 20 on another board", "[GameType \"20,W,12,12,N2,0\"]\n*", PdnVariant::Board, "12x12"},
      {"a square past 50", "[White \"A\"]\n1. 32-28 19-23 2. 72-67 *", PdnVariant::Square, "72-67"},
      {"squares in letters", "[White \"A\"]\n1. c3-d4 d6-e5 *", PdnVariant::Letters, "c3-d4"},
      {"squares up to 32 and a first move of no international game",
       "[White \"A\"]\n1. 11-15 24-20 2. 8-11 28-24 *", PdnVariant::Squares32, "11-15"},
      {"GameType 20 and its long form", "[GameType \"20,W,10,10,N2,0\"]\n1. 32-28 *", PdnVariant::None, ""},
      {"no GameType, a low first move from a set-up position",
       "[FEN \"W:W11:B1\"]\n1. 11-7 *", PdnVariant::None, ""},
      {"an unknown GameType is judged by its moves", "[GameType \"100\"]\n1. 32-28 *", PdnVariant::None, ""},
  };
  for (const Case& c : cases) {
    const PdnScan scan = scan_text(c.text);
    ASSERT_EQ(scan.games.size(), 1u) << c.what;
    EXPECT_EQ(scan.games[0].variant, c.variant) << c.what;
    // The false asks for the English text; the French one is what the game shows as a message.
    const std::string reason = PdnVariantText(scan.games[0], false);
    // Searching for an empty text succeeds at once, so for the accepted games it is the next check
    // that proves the reason empty.
    EXPECT_NE(reason.find(c.english), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(reason.empty(), c.variant == PdnVariant::None) << c.what;
  }
  // A game without moves in a file of 8x8 games is one of them.
  const PdnScan file = scan_text("[White \"A\"]\n1. c3-d4 *\n[White \"B\"]\n1. 0-2\n");
  // Game B has no move to judge by, so its variant is taken from the other game of the file.
  ASSERT_EQ(file.games.size(), 2u);
  EXPECT_EQ(file.games[1].variant, PdnVariant::Letters);
}

TEST(PdnScan, ValuesAreCutToTheirCapacity) {
  const std::string long_name(150, 'n');
  // A two-byte character straddling the cut is dropped whole.
  const std::string accents = std::string(98, 'e') + "\xC3\xA9\xC3\xA9";
  const std::string text = "[Event \"" + long_name + "\"]\n[White \"" + accents + "\"]\n[Black \"b\"]\n" +
                           "[Result \"1/2-1/2 and more\"]\n\n*\n\n";
  const PdnScan scan = scan_text(text);
  ASSERT_EQ(scan.games.size(), 1u);
  // An event keeps 99 bytes of its 150.
  EXPECT_EQ(scan.games[0].event, long_name.substr(0, 99));
  // The first accented letter takes bytes 99 and 100. A cut after 99 would keep half of it, which
  // is not valid UTF-8, so 98 bytes remain.
  EXPECT_EQ(scan.games[0].white, std::string(98, 'e'));
  // The result has room for 9 characters, enough for 1/2-1/2 and two more.
  EXPECT_EQ(scan.games[0].result, "1/2-1/2 a");
}

TEST(PdnScan, EscapedQuotesAndBackslashesAreReadBack) {
  const PdnScan scan = scan_text(
      "[Site \"x\"]\n[White \"Club \\\"De Dam\\\" C:\\\\dammen\"]\n[Black \"a\\b\"]\n[Result \"*\"]\n\n*\n\n");
  ASSERT_EQ(scan.games.size(), 1u);
  // In the file the value has a backslash before each inner quote and two before dammen. Reading
  // takes one level off, and an escaped quote must not end the value.
  EXPECT_EQ(scan.games[0].white, "Club \"De Dam\" C:\\dammen");
  EXPECT_EQ(scan.games[0].black, "a\\b");  // a backslash escaping nothing stays
}

TEST(PdnScan, LineEndsAndEncodings) {
  const std::string lf = "[White \"Jos\xC3\xA9\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. 32-28 *\n\n"
                         "[White \"Two\"]\n[Black \"b\"]\n[Result \"*\"]\n\n1. 32-28 *\n\n";
  std::string cr = lf, crlf = test::crlf(lf);
  for (char& c : cr)
    if (c == '\n') c = '\r';
  // The same two games must come out whether lines end in LF, CR or CR LF, and a byte order mark
  // in front must not hide the first tag.
  for (const std::string& text : {lf, cr, crlf, "\xEF\xBB\xBF" + lf}) {
    const PdnScan scan = scan_text(text);
    EXPECT_TRUE(scan.utf8);
    EXPECT_EQ(whites(scan), (Names{"Jos\xC3\xA9", "Two"}));
  }
  // Not UTF-8: the bytes are Windows-1252.
  const PdnScan latin = scan_text("[White \"Jos\xE9 \x80\"]\n[Black \"b\"]\n[Result \"*\"]\n\n*\n\n");
  // The byte E9 followed by a blank cannot occur in UTF-8, so the whole text is taken as
  // Windows-1252 and converted: E9 becomes C3 A9, and 80, the euro sign, becomes E2 82 AC.
  EXPECT_FALSE(latin.utf8);
  EXPECT_EQ(whites(latin), (Names{"Jos\xC3\xA9 \xE2\x82\xAC"}));
}

TEST(PdnScan, StopsBeforeTheTableIsFull) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += game_text(std::to_string(i), "b", "*", "*");
  const PdnScan all = scan_text(text);
  EXPECT_EQ(all.games.size(), 5u);
  EXPECT_FALSE(all.truncated);
  // A table of three takes two games: the scan stops with one place still free and reports the
  // rest through truncated.
  const PdnScan cut = scan_text(text, 3);
  EXPECT_EQ(whites(cut), (Names{"0", "1"}));
  EXPECT_TRUE(cut.truncated);
}

TEST(PdnScan, ProgressGoesUpToTheFileSize) {
  // Games across several read chunks, one of them on a line longer than a chunk.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += game_text(std::to_string(i), "b", "*", "1. 32-28 19-23 *");
  std::string long_line = "[White \"long\"]\n";
  // Four bytes 300000 times make one line of 1.2 million bytes, with no line end at which a reader
  // could stop.
  for (int i = 0; i < 300000; ++i) long_line += "{c} ";
  text += long_line + "1. 32-28 *\n";
  for (int i = 0; i < 3000; ++i) text += game_text(std::to_string(i), "b", "*", "1. 32-28 19-23 *");
  PdnGame g;
  const std::string file = g.dir.file("big.pdn");
  test::write_file(file, text);
  PdnPicker picker(g.game);
  std::vector<std::pair<int64_t, int64_t>> calls;
  // 3000 games, the long one and 3000 more. The long one therefore sits at index 3000.
  ASSERT_EQ(picker.Lire_fichier(file, [&](int64_t done, int64_t total) { calls.emplace_back(done, total); }),
            6001);
  EXPECT_EQ(picker.games()[3000].white, "long");
  // With fewer than two calls the check for growing values below would compare nothing.
  ASSERT_GE(calls.size(), 2u);
  for (size_t i = 0; i < calls.size(); ++i) {
    // The total stays the same from the first call on, while done must grow strictly and end
    // exactly at the file size.
    EXPECT_EQ(calls[i].second, static_cast<int64_t>(text.size()));
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_EQ(calls.back().first, static_cast<int64_t>(text.size()));
  // The same games as the scan of the text in one piece.
  const PdnScan whole = scan_text(text);
  ASSERT_EQ(whole.games.size(), picker.games().size());
  // The positions must count from the start of the file. One counted from the start of a chunk
  // would agree for the first games and go wrong after the first chunk.
  for (size_t k = 0; k < whole.games.size(); ++k) {
    EXPECT_EQ(whole.games[k].move_text_position, picker.games()[k].move_text_position) << k;
    EXPECT_EQ(whole.games[k].end_position, picker.games()[k].end_position) << k;
  }
}

// ---------------------------------------------------------------------------
// Sorting and the picker's texts

TEST(PdnSortKey, RoundSuffix) {
  PdnGameEntry e;
  e.event = "Open";
  e.white = "Jan";
  // A round that starts with a number is padded to three digits, so that R002 sorts before R010 as
  // text; 7b counts as 7. A round without a number, and 0, are added as they stand.
  const std::pair<const char*, const char*> rounds[] = {
      {"2", "Open - R002"}, {"10", "Open - R010"}, {"A", "Open - RA"},
      {"", "Open - R"},     {"0", "Open - R0"},   {"7b", "Open - R007"}};
  for (const auto& [round, key] : rounds) {
    e.round = round;
    EXPECT_EQ(PdnSortKey(e, PdnSort::Event), key) << round;
  }
  e.round = "2";
  // The event key follows the name directly, so games of one player are ordered among themselves
  // by event and round.
  EXPECT_EQ(PdnSortKey(e, PdnSort::White), "JanOpen - R002");
}

TEST(PdnPicker, SortsByEachKeyAndBackToFileOrder) {
  PdnGame g;
  const std::string file = g.dir.file("sort.pdn");
  std::string text;
  // Round 10 of "b" before round 2 in the file; names differ in case.
  const char* rows[][6] = {{"b", "10", "2000.02", "carl", "Zed", "1-0"},
                           {"b", "2", "2000.03", "Alice", "ann", "0-1"},
                           {"A", "", "2000.01", "bob", "Yves", "*"}};
  for (const auto& r : rows) {
    text += std::string("[Event \"") + r[0] + "\"]\n[Round \"" + r[1] + "\"]\n[Date \"" + r[2] +
            "\"]\n[White \"" + r[3] + "\"]\n[Black \"" + r[4] + "\"]\n[Result \"" + r[5] +
            "\"]\n\n" + r[5] + "\n\n";
  }
  test::write_file(file, text);
  PdnPicker picker(g.game);
  ASSERT_EQ(picker.Lire_fichier(file), 3);
  auto order = [&] {
    std::string s;
    for (const auto& e : picker.games()) s += e.white + " ";
    return s;
  };
  EXPECT_EQ(order(), "carl Alice bob ");
  // By event, A comes before b, and within b round 2 (Alice) before round 10 (carl). By Black, ann
  // comes before Yves and Zed, which needs a comparison that ignores case: by byte value a small a
  // sorts after both capitals.
  const std::pair<PdnSort, const char*> sorts[] = {
      {PdnSort::Event, "bob Alice carl "},  {PdnSort::White, "Alice bob carl "},
      {PdnSort::Black, "Alice bob carl "},  {PdnSort::Result, "bob Alice carl "},
      {PdnSort::Date, "bob carl Alice "},   {PdnSort::FileOrder, "carl Alice bob "}};
  for (const auto& [sort, expected] : sorts) {
    picker.sort(sort);
    EXPECT_EQ(order(), expected) << static_cast<int>(sort);
  }
  // Sorting by another key first shows that the file order is restored from the entries and does
  // not depend on the order they are in.
  picker.sort(PdnSort::Date);
  picker.sort(PdnSort::FileOrder);
  EXPECT_EQ(order(), "carl Alice bob ");

  // The grid shows the round as written, R10 and not the padded R010 of the sort key, and leaves
  // the suffix out when there is no round.
  EXPECT_EQ(picker.grid_row(0), (std::vector<std::string>{"b - R10", "2000.02", "carl", "Zed", "1-0"}));
  EXPECT_EQ(picker.grid_row(2), (std::vector<std::string>{"A", "2000.01", "bob", "Yves", "*"}));
  EXPECT_EQ(picker.count_text(), "3 partie(s) trouvée(s)");
}

TEST(PdnPicker, TextsGoThroughTheLanguageLookup) {
  // The blank at the start of the phrase is part of the key and of its translation; it separates
  // the number in front.
  AddLanguageLine(" partie(s) trouvée(s)= game(s) found");
  AddLanguageLine("Noirs=Black");
  AddLanguageLine("Ordre fichier PDN=File order");
  PdnGame g;
  PdnPicker picker(g.game);
  EXPECT_EQ(picker.count_text(), "0 game(s) found");
  // Titles without a line of their own stay French, so a partly translated list is mixed.
  EXPECT_EQ(PdnPicker::column_titles(),
            (std::vector<std::string>{"Evénement", "Date", "Blancs", "Black", "Résultat"}));
  EXPECT_EQ(PdnPicker::sort_texts()[0], "File order");
  EXPECT_EQ(PdnPicker::sort_texts()[5], "Résultat");
  // The lines are shared by the whole process; left in place they would change the texts that
  // later tests expect in French.
  ClearLanguageLines();
}

// ---------------------------------------------------------------------------
// Tokens and FEN

TEST(PdnMoves, SquaresOfAMoveText) {
  struct Case {
    const char* text;
    int from, to;  // square numbers, 0 where missing
    bool move;
  };
  // At most two digits make a square: 123-45 gives 12, then finds a 3 where a separator should be.
  // A 0 counts as missing, which is what keeps 1-0 and 2-0 from being moves while 1-6 is one.
  // 99-98 passes because the range is not checked at this step; ReadPdnMoveText refuses such
  // squares.
  const Case cases[] = {
      {"32-28", 32, 28, true},  {"5-10", 5, 10, true},     {"05-10", 5, 10, true},
      {"27x18x09", 27, 18, true}, {"32-28!", 32, 28, true}, {"32*28", 32, 28, true},
      {"27X18", 27, 18, false},  // a capital X is no separator
      {"32-", 32, 0, false},     {"x12", 0, 12, false},    {"1-0", 1, 0, false},
      {"0-1", 0, 1, false},      {"2-0", 2, 0, false},     {"12", 12, 0, false},
      {"1-6", 1, 6, true},       {"123-45", 12, 0, false}, {"99-98", 99, 98, true},
      // A draw written where the Result tag says otherwise reads as a move.
      {"1/2-1/2", 1, 2, true},
  };
  for (const Case& c : cases) {
    int from = 0, to = 0;
    ParsePdnSquares(c.text, from, to);
    // The table holds square numbers, the function gives indexes from 0, so a missing square, 0 in
    // the table, is expected as -1.
    EXPECT_EQ(from, c.from - 1) << c.text;
    EXPECT_EQ(to, c.to - 1) << c.text;
    EXPECT_EQ(IsPdnMove(c.text), c.move) << c.text;
  }
}

// The move text as read: each move's number and word, or the refusal.
std::string read_moves(std::string_view text, std::string_view result = "*") {
  const PdnMoveText read = ReadPdnMoveText(text, result, true);
  std::string out;
  // Number and word are joined into one string, so a single comparison covers the numbering, the
  // words, their order and how the text ended.
  for (const PdnMove& m : read.moves) out += m.number + m.token + " ";
  if (!read.setup.empty()) out = "[" + read.setup + "] " + out;
  if (read.end == PdnMoveTextEnd::Result) out += "|";
  const PdnRefusal& r = read.refusal;
  if (r.failure == PdnLoadFailure::NotAMove) out += "not a move: " + r.number + " " + r.token;
  if (r.failure == PdnLoadFailure::OtherVariant) out += "other game: " + r.number + " " + r.token;
  return out;
}

TEST(PdnMoves, MoveTextGrammar) {
  struct Case {
    const char* what;
    const char* text;
    const char* moves;  // number and word of each move; "|" a result ended it
  };
  // Numbers the text leaves out are counted on: after 1... 19-23 the next moves are 2. and 2...,
  // while a written 5. is taken as it is. Marks glued to a move stay with it; separate ones and
  // NAGs are dropped. The position set up in the move text discards the two moves before it. A
  // refusal keeps the moves read so far.
  const Case cases[] = {
      {"numbers spaced, glued, right-aligned; tabs and line ends",
       " 1.32-28\t19-23\r\n  2. 28x19  14x23 3.\t37-32 *", "1.32-28 1...19-23 2.28x19 2...14x23 3.37-32 |"},
      {"12... after a comment, numbers continued without one",
       "1. 32-28 {c} 1... 19-23 28x19 14x23 5. 33-29 *", "1.32-28 1...19-23 2.28x19 2...14x23 5.33-29 |"},
      {"no numbers at all", "32-28 19-23 37-32 *", "1.32-28 1...19-23 2.37-32 |"},
      {"a move cut by blanks", "1. 32- 28 19 -23 2. 10 - 4 20x 9 *",
       "1.32-28 1...19-23 2.10-4 2...20x9 |"},
      {"landing squares, K, a capital X, old *", "1. 19x30x39 K50-45 2. 28X19 32*28 *",
       "1.19x30x39 1...K50-45 2.28X19 2...32*28 |"},
      {"strengths and NAGs", "1. 32-28!? 19-23? $1 2. 28x19!! ?! 14x23 $14 !", "1.32-28!? 1...19-23? 2.28x19!! 2...14x23 "},
      {"comments over lines, escape lines", "1. 32-28 {a 19-23\n1-0} 19-23\n% 28x19 *\n2. 28x19 *",
       "1.32-28 1...19-23 2.28x19 |"},
      {"nested variations skipped", "1. 32-28 (1. 32-27 (1... 18-22) 17-21 {)} ) 19-23 (!?!!!) 2. 28x19 *",
       "1.32-28 1...19-23 2.28x19 |"},
      {"a word equal to the Result tag", "1. 32-28 gagne 2. 33-29", "1.32-28 |"},
      {"a tag ends it", "1. 32-28 19-23\n[Event \"next\"]\n2. 33-29", "1.32-28 1...19-23 "},
      {"a position set up in the move text", "1. 32-28 19-23 /FEN \"W:W31:B1\"/ 21. 31-27 *",
       "[W:W31:B1] 21.31-27 |"},
      {"a king's capture ending where it began", "1. 31x31 *", "1.31x31 |"},
      {"a word that is no move", "1. 32-28 19-23 2. 28-x19 *", "1.32-28 1...19-23 not a move: 2. 28-x19"},
      {"a stray brace", "1. 32-28 } 19-23", "1.32-28 not a move: 1... }"},
      {"a variation never closed", "1. 32-28 (1... 19-23", "1.32-28 not a move: 1... ("},
      {"a square outside 1-50", "1. 32-28 19-23 2. 51-46 *", "1.32-28 1...19-23 other game: 2. 51-46"},
      {"letters and digits", "1. c3-d4 *", "other game: 1. c3-d4"},
  };
  // The result given is gagne for each case, so this word ends a move text; the cases ending in *
  // show that the standard forms work beside it.
  for (const Case& c : cases) EXPECT_EQ(read_moves(c.text, "gagne"), c.moves) << c.what;

  // Every result form ends the move text.
  for (const char* result : {"2-0", "0-2", "1-1", "1-0", "0-1", "1/2-1/2", "*", "2:0", "0:2", "1:1"}) {
    // The 19-23 behind the result must not be read, and the tag value ? shows that these forms
    // need no matching tag.
    const std::string text = std::string("1. 32-28 ") + result + " 19-23";
    EXPECT_EQ(read_moves(text, "?"), "1.32-28 |") << result;
  }

  // The squares of a capture with its landing squares, and of a K move.
  const PdnMoveText read = ReadPdnMoveText("3x26x37x14x5 K50-45", "*", true);
  ASSERT_EQ(read.moves.size(), 2u);
  // All the squares written are kept in order, as indexes: 3, 26, 37, 14 and 5 become 2, 25, 36,
  // 13 and 4. The first is the origin, the last the destination.
  EXPECT_EQ(std::vector<int>(read.moves[0].squares, read.moves[0].squares + read.moves[0].count),
            (std::vector<int>{2, 25, 36, 13, 4}));
  EXPECT_TRUE(read.moves[1].king);
  EXPECT_EQ(read.moves[1].origin(), 49);
  EXPECT_EQ(read.moves[1].destination(), 44);
}

TEST(PdnMoves, AtMostThreeHundredMoves) {
  std::string moves;
  // The same move over and over will do, because reading does not check moves against a board.
  for (int i = 0; i < 300; ++i) moves += "32-28 ";
  for (const auto& [tail, too_long] :
       {std::pair{"*", false}, std::pair{"32-28 *", true}, std::pair{"", false}}) {
    const std::string text = moves + tail;
    const PdnMoveText read = ReadPdnMoveText(text, "*", true);
    // The 301st move is not stored; it sets too_long. A result or the end of the text right after
    // the 300th does not.
    EXPECT_EQ(read.moves.size(), 300u) << tail;
    EXPECT_EQ(read.too_long, too_long) << tail;
  }
}

TEST(PdnFen, ParseFen) {
  struct Case {
    const char* value;
    bool ok;
    int side;
    std::vector<std::pair<int, char>> pieces;  // square number, letter
  };
  // K belongs to the item it stands before: BK1,2 is a king and a man, but BK1-3,4 makes three
  // kings of the range and a man on 4. White and Black may come in either order. An empty list
  // after B is allowed, a missing list is not.
  const Case cases[] = {
      {"B:W31,32:B12,13.", true, kBlack, {{12, 'z'}, {13, 'z'}, {31, 'w'}, {32, 'w'}}},
      {"W:W31,32,K45:B1,2.", true, kWhite, {{1, 'z'}, {2, 'z'}, {31, 'w'}, {32, 'w'}, {45, 'W'}}},
      {"W:BK1,2:W31.", true, kWhite, {{1, 'Z'}, {2, 'z'}, {31, 'w'}}},
      {"W:W31,32:B1,2", true, kWhite, {{1, 'z'}, {2, 'z'}, {31, 'w'}, {32, 'w'}}},
      {"W:WK50,31-33:BK1-3,4.", true, kWhite,
       {{1, 'Z'}, {2, 'Z'}, {3, 'Z'}, {4, 'z'}, {31, 'w'}, {32, 'w'}, {33, 'w'}, {50, 'W'}}},
      {" B : W 31 , 32 : B 12 . ", true, kBlack, {{12, 'z'}, {31, 'w'}, {32, 'w'}}},
      {"?:W31:B1", true, kBlack, {{1, 'z'}, {31, 'w'}}},
      {"W:W31:B", true, kWhite, {{31, 'w'}}},
      // Anything else is refused, never read as fewer pieces.
      {"W:W0,31:B1.", false, kWhite, {}},
      {"W:W31,51:B1.", false, kWhite, {}},
      {"W:W31,31:B1.", false, kWhite, {}},
      {"W:W31:B31.", false, kWhite, {}},
      {"W:W33-31:B1.", false, kWhite, {}},
      {"W:W31;B1.", false, kWhite, {}},
      {"W:W31:B1:W32", false, kWhite, {}},
      {"W:B1.", false, kWhite, {}},
      {"X:W31:B1", false, kBlack, {}},
      {"W:W31,:B1", false, kWhite, {}},
      {"", false, kBlack, {}},
  };
  for (const Case& c : cases) {
    // The garbage shows that the text is written in every case: after a refusal it is 50 times e,
    // an empty board, and not what the caller had there.
    std::string text = "garbage", error;
    int side = -1;
    EXPECT_EQ(ParseFen(c.value, text, side, error), c.ok) << c.value;
    EXPECT_EQ(error.empty(), c.ok) << c.value;
    // The side is left unchecked after a refusal; callers should not rely on it then.
    if (c.ok) {
      EXPECT_EQ(side, c.side) << c.value;
    }
    std::string expected(kSquares, 'e');
    for (const auto& [n, letter] : c.pieces) expected[static_cast<size_t>(n - 1)] = letter;
    EXPECT_EQ(text, expected) << c.value;
  }
  std::string text, error;
  int side;
  EXPECT_FALSE(ParseFen("W:W31,51:B1.", text, side, error));
  EXPECT_EQ(error, "square 51 is outside 1-50");
}

// ---------------------------------------------------------------------------
// Loading a game

struct LoadFixture {
  // The order of the members matters: they are built in the order declared, and picker and file
  // both use g.
  PdnGame g;
  PdnPicker picker{g.game};
  std::string file = g.dir.file("games.pdn");
  explicit LoadFixture(const std::string& text) {
    test::write_file(file, text);
    // Moves that fail are logged when a game is loaded, so the name must be set before a test
    // calls charger_partie.
    picker.log_name = g.log;
    picker.Lire_fichier(file);
  }
  // The half-moves now in the record, each followed by a blank.
  std::string moves() const {
    std::string s;
    for (int i = 0; i < g.game.record.block.move_count; ++i) s += move_text(g.game.record.moves[i]) + " ";
    return s;
  }
};

TEST(PdnLoad, MovesReplayedIntoTheRecord) {
  // The move split by a blank must be joined, the 28x19 inside the comment skipped, and the
  // capital X accepted.
  LoadFixture f(game_text("A", "a", "1-0", "1. 32- 28 19-23 {comment 28x19}\n2. 28x19 14X23 1-0") +
                game_text("B", "b", "*", "1. 33-29 *"));
  ASSERT_EQ(f.picker.nb_PDN(), 2);
  ASSERT_TRUE(f.picker.charger_partie(0));
  EXPECT_EQ(f.moves(), "32-28 19-23 28x19 14x23 ");
  EXPECT_EQ(f.g.game.game_mode, 3);
  // The cursor stands behind the last of the four half-moves, so the board shows the end of the
  // game.
  EXPECT_EQ(f.g.game.record.block.cursor, 4);
  EXPECT_EQ(f.g.game.sav_terrain, f.g.game.terrain);
  EXPECT_EQ(f.picker.last_load().moves_read, 4);
  EXPECT_EQ(f.picker.last_load().end, PdnMoveTextEnd::Result);
  EXPECT_TRUE(f.g.game.screen.messages.empty());

  ASSERT_TRUE(f.picker.charger_partie(1));
  // The second load replaces the record; nothing of the first game's four moves stays in front.
  EXPECT_EQ(f.moves(), "33-29 ");
}

TEST(PdnLoad, FenStartWithBlackToMove) {
  // Black begins here, so the move behind 1. is Black's and the second is White's.
  LoadFixture f(game_text("A", "a", "*", "1. 12-18 31-27 *", "[SetUp \"1\"]\n[FEN \"B:W31,32:B12,13.\"]\n"));
  ASSERT_TRUE(f.picker.charger_partie(0));
  EXPECT_EQ(f.g.game.record.block.start_side, kBlack);
  EXPECT_EQ(f.moves(), "12-18 31-27 ");
  // After two half-moves the side that started is to move again.
  EXPECT_EQ(f.g.game.side_after(f.g.game.record.block.cursor), kBlack);
}

TEST(PdnLoad, IllegalMoveIsLoggedAndTheGameKeptUpToIt) {
  // White's man stands on 28 after 32-28, so Black's 23-28 is not possible. It is the fourth
  // half-move, hence 2... in the messages.
  LoadFixture f(game_text("A", "a", "*", "1. 33-29 19-23 2.32-28 23-28 *") +
                game_text("B", "b", "*", "1. 35-30 *"));
  EXPECT_FALSE(f.picker.charger_partie(0));
  const PdnLoadReport& r = f.picker.last_load();
  EXPECT_EQ(r.failure, PdnLoadFailure::IllegalMove);
  EXPECT_EQ(r.failed_move, "23-28");
  EXPECT_EQ(PdnRefusalText(r, false), "game 1, move 2...: 23-28 is not legal");
  // Without whole_games_only the three legal moves stay in the record, and the board is left at
  // the position after them.
  EXPECT_EQ(f.moves(), "33-29 19-23 32-28 ");
  EXPECT_EQ(f.g.last_message(), pdn_text::kMoveNotInList);
  EXPECT_EQ(test::read_file(f.g.log), "coup : 23-28\r\nPartie 1, coup 2... : 23-28 n'est pas légal\r\n");
  EXPECT_EQ(f.g.game.sav_terrain, f.g.game.terrain);

  // The next game loads; a position past the table loads nothing.
  ASSERT_TRUE(f.picker.charger_partie(1));
  // The table has two games, so index 7 is refused by its own failure code and not by an attempt
  // to read.
  EXPECT_FALSE(f.picker.charger_partie(7));
  EXPECT_EQ(f.picker.last_load().failure, PdnLoadFailure::NoSuchGame);
}

TEST(PdnLoad, MoveTextWithoutItsResultEndsAtTheNextTags) {
  // The Result tag says 1-0, but no such token follows the moves. The first game must stop at the
  // next White tag, the second at the end of the file.
  LoadFixture f("[White \"A\"]\n[Result \"1-0\"]\n1. 32-28 19-23\n[White \"B\"]\n1. 31-27");
  ASSERT_EQ(f.picker.nb_PDN(), 2);
  ASSERT_TRUE(f.picker.charger_partie(0));
  EXPECT_EQ(f.moves(), "32-28 19-23 ");
  ASSERT_TRUE(f.picker.charger_partie(1));
  EXPECT_EQ(f.moves(), "31-27 ");
}

// Refusals before any move is played: the game object is left as it was,
// and the message names the game, the move number and the word.
TEST(PdnLoad, RefusalsNameTheGameTheMoveAndTheWordAndChangeNothing) {
  struct Case {
    const char* what;
    std::string text;
    PdnLoadFailure failure;
    const char* english;
    const char* french;
  };
  // Each of these is found while the text, the FEN or the variant is read, before a move reaches
  // the board. The move number is named where a word is at fault and left out for a whole game.
  const Case cases[] = {
      {"a word that is no move", "[White \"A\"]\n1. 32-28 19-23 2. 33-x29 *", PdnLoadFailure::NotAMove,
       "game 1, move 2.: 33-x29 is not a move", "Partie 1, coup 2. : 33-x29 n'est pas un coup"},
      {"a variation left open", "[White \"A\"]\n1. 32-28 (1... 19-23", PdnLoadFailure::NotAMove,
       "game 1, move 1...: ( opens a variation that is not closed",
       "Partie 1, coup 1... : ( ouvre une variante qui n'est pas fermée"},
      {"a FEN that is no position", "[FEN \"W:W31,51:B1\"]\n1. 31-27 *", PdnLoadFailure::BadFen,
       "game 1: [FEN \"W:W31,51:B1\"] refused: square 51 is outside 1-50",
       "Partie 1 : [FEN \"W:W31,51:B1\"] refusé"},
      {"another variant", "[GameType \"21\"]\n1. 9-14 22-17 *", PdnLoadFailure::OtherVariant,
       "game 1: another game than international draughts: GameType 21 (English draughts)",
       "Partie 1 : autre jeu que les dames internationales : GameType 21 (dames anglaises)"},
  };
  for (const Case& c : cases) {
    LoadFixture f(c.text);
    ASSERT_EQ(f.picker.nb_PDN(), 1) << c.what;
    f.g.start();
    // A game of two moves is put on the board after the scan, so there is something that a refused
    // load could damage.
    ASSERT_TRUE(f.g.play({"32-28", "19-23"}));
    const GameRecord before = f.g.game.record;
    EXPECT_FALSE(f.picker.charger_partie(0)) << c.what;
    EXPECT_EQ(f.picker.last_load().failure, c.failure) << c.what;
    EXPECT_EQ(PdnRefusalText(f.picker.last_load(), false), c.english) << c.what;
    EXPECT_EQ(f.g.last_message(), c.french) << c.what;
    // The record is compared byte for byte, moves and cursor included.
    EXPECT_EQ(0, std::memcmp(&f.g.game.record, &before, sizeof before)) << c.what;
  }
}

TEST(PdnLoad, CapturesAreChosenByTheirLandingSquares) {
  // 04x24 takes 18, 28, 29 landing on 22 and 33 (generated first) or 18,
  // 37, 29 landing on 31 and 42.
  const char* fen = "[FEN \"W:WK4,20,39,44:B12,18,28,29,37.\"]\n";
  // Game A names 31 and 42 and must get the capture generated second. B and C name 22 and 33,
  // which takes the man on 28; B then wants to play that man.
  LoadFixture f(game_text("A", "a", "*", "1. 4x31x42x24 12-17 *", fen) +
                game_text("B", "b", "*", "1. 4x22x33x24 28-32 *", fen) +
                game_text("C", "c", "*", "1. 4x22x33x24 12-17 *", fen));
  // Reads the first move of whichever game was loaded last. The squares are indexes, so 17, 36 and
  // 28 are the squares 18, 37 and 29.
  auto taken = [&] {
    const Move& m = f.g.game.record.moves[0];
    return std::set<int>(m.captured, m.captured + captured_count(m));
  };
  ASSERT_TRUE(f.picker.charger_partie(0)) << f.g.last_message();
  EXPECT_EQ(taken(), (std::set<int>{17, 36, 28}));
  // The path played takes 28: 28-32 cannot follow.
  EXPECT_FALSE(f.picker.charger_partie(1));
  EXPECT_EQ(f.picker.last_load().failed_move, "28-32");
  ASSERT_TRUE(f.picker.charger_partie(2));
  EXPECT_EQ(taken(), (std::set<int>{17, 27, 28}));
}

TEST(PdnLoad, CapturesSharingTheirEndsAreChosenByTheMovesThatFollow) {
  // 04x24 takes 18, 28, 29 (generated first) or 18, 37, 29; only the second
  // leaves the man on 28 that plays 28-32 next.
  const char* fen = "[FEN \"W:WK4,20,39,44:B12,18,28,29,37.\"]\n";
  LoadFixture f(game_text("A", "a", "*", "1. 04x24 28-32 *", fen) +
                game_text("B", "b", "*", "1. 04x24 12-17 *", fen));
  ASSERT_TRUE(f.picker.charger_partie(0)) << f.g.last_message();
  // One is added here, so these sets hold square numbers, not the indexes of the test above.
  auto taken = [&](int i) {
    std::set<int> squares;
    for (const int n : std::vector<int>(f.g.game.record.moves[i].captured,
                                        f.g.game.record.moves[i].captured + captured_count(f.g.game.record.moves[i])))
      squares.insert(n + 1);
    return squares;
  };
  EXPECT_EQ(taken(0), (std::set<int>{18, 37, 29}));
  // When either would do, the first generated is played.
  ASSERT_TRUE(f.picker.charger_partie(1));
  EXPECT_EQ(taken(0), (std::set<int>{18, 28, 29}));

  std::string position;
  int side;
  ASSERT_TRUE(ParseFen("W:WK4,20,39,44:B12,18,28,29,37.", position, side));
  auto moves = [](const char* text) { return ReadPdnMoveText(text, "*", true).moves; };
  // Each entry is the index of the chosen move in the list generated at that point: 1 is the
  // second capture, and 0 the first move of the list for the reply.
  EXPECT_EQ(ChoosePdnMoves(f.g.game, position, side, moves("04x24 28-32")), (std::vector<int>{1, 0}));
  // Both captures allow 12-17, so the lower index wins.
  EXPECT_EQ(ChoosePdnMoves(f.g.game, position, side, moves("04x24 12-17")), (std::vector<int>{0, 0}));
  // No choice plays them all: those of the line that went furthest.
  EXPECT_EQ(ChoosePdnMoves(f.g.game, position, side, moves("04x24 28-32 50-45")),
            (std::vector<int>{1, 0, 0}));
}

// Each move text is one line of about 2400 characters: read whole, no token
// is cut where a fixed-size read would end.
TEST(PdnLoad, MoreThanThreeHundredMovesIsRefused) {
  auto shuffle = [](int n) {
    std::string s;
    // Four half-moves bring both kings home again, so the cycle can be repeated to any length and
    // each move stays legal.
    const char* cycle[4] = {"50-45", "01-06", "45-50", "06-01"};
    for (int i = 0; i < n; ++i) s += std::string(i % 2 == 0 ? std::to_string(i / 2 + 1) + ". " : "") + cycle[i % 4] + " ";
    return s;
  };
  const char* fen = "[FEN \"W:WK50:BK1.\"]\n";
  LoadFixture f(game_text("A", "a", "*", shuffle(300) + "*", fen) +
                game_text("B", "b", "*", shuffle(302) + "*", fen));
  ASSERT_TRUE(f.picker.charger_partie(0));
  // Exactly 300 half-moves, 150 numbered moves, are still accepted; the second game has 302.
  EXPECT_EQ(f.g.game.record.block.move_count, 300);
  EXPECT_FALSE(f.picker.charger_partie(1));
  EXPECT_EQ(f.picker.last_load().failure, PdnLoadFailure::TooLong);
  EXPECT_EQ(f.g.game.record.block.move_count, 300);
  EXPECT_TRUE(f.g.has_message(pdn_text::kTooLong));
}

TEST(PdnLoad, FileGoneOrMissing) {
  LoadFixture f(game_text("A", "a", "*", "1. 32-28 *"));
  ASSERT_EQ(f.picker.nb_PDN(), 1);
  // The scan keeps the table of games but not their move texts. These are read from the file again
  // at each load, so a listed game can still fail here.
  std::filesystem::remove(f.file);
  EXPECT_FALSE(f.picker.charger_partie(0));
  EXPECT_EQ(f.picker.last_load().failure, PdnLoadFailure::OpenFailed);
  EXPECT_EQ(f.g.last_message(), pdn_text::kOpenFailed + f.file);
  // A file that cannot be opened counts as no games, with the same message as a failed load.
  EXPECT_EQ(f.picker.Lire_fichier(f.file), 0);
  EXPECT_EQ(f.g.last_message(), pdn_text::kOpenFailed + f.file);
}

TEST(PdnLoad, LineEndsAndWindows1252Results) {
  // CR line ends, a Result in Windows-1252 that closes the move text.
  std::string text = game_text("A", "a", "gagn\xE9", "1. 32-28 19-23 gagn\xE9") +
                     game_text("B", "b", "*", "1. 31-27 *");
  // Replacing after the text is built turns the empty line behind the tags into two CRs in a row.
  for (char& c : text)
    if (c == '\n') c = '\r';
  LoadFixture f(text);
  ASSERT_EQ(f.picker.nb_PDN(), 2);
  // The tag's value is converted to UTF-8. The same word ends the moves as a Windows-1252 byte, so
  // it must be converted too before the two are compared, or it would be refused as no move.
  EXPECT_EQ(f.picker.games()[0].result, "gagn\xC3\xA9");
  ASSERT_TRUE(f.picker.charger_partie(0));
  EXPECT_EQ(f.moves(), "32-28 19-23 ");
  ASSERT_TRUE(f.picker.charger_partie(1));
  EXPECT_EQ(f.moves(), "31-27 ");
}

TEST(PdnExtract, GamesOfTheFourOpeningsGoToOneFileEach) {
  PdnGame g;
  const std::string source = g.dir.file("big.pdn");
  const std::string fen = "[FEN \"W:WK50:BK1.\"]\n";
  // Kept are A, B and E. D begins with a wanted pair but goes on with an illegal move, and F has
  // no second half-move. E can be replayed only from the initial position, since its FEN has just
  // two kings and no man on 33.
  test::write_file(source, game_text("A", "a", "*", "1. 33-29 19-23 2. 39-33 *") +
                               game_text("B", "b", "1-0", "1. 32-28 18-23 1-0") +
                               game_text("C", "c", "*", "1. 32-28 19-23 *") +  // not kept
                               game_text("D", "d", "*", "1. 33-29 17-22 2. 29-18 *") +  // illegal
                               game_text("E", "e", "*", "1. 33-29 19-23 *", fen) +  // FEN ignored
                               game_text("F", "f", "*", "1. 32-28 *"));
  PdnPicker picker(g.game);
  picker.log_name = g.log;
  EXPECT_EQ(picker.extract_openings(source, g.dir.file("")), 3);
  // Lists the White names of one output file in order. It uses a game and a picker of its own, so
  // the ones under test are not disturbed; a missing file gives an empty string.
  auto players = [&](const std::string& name) {
    PdnGame r;
    PdnPicker p(r.game);
    std::string s;
    p.Lire_fichier(g.dir.file(name));
    for (const auto& e : p.games()) s += e.white;
    return s;
  };
  // The name is made of the first two half-moves without their dashes, 33-29 19-23 here, and games
  // with the same pair share a file in source order.
  EXPECT_EQ(players("3329-1923.pdn"), "AE");
  EXPECT_EQ(players("3228-1823.pdn"), "B");
  // No file may appear for D, so the whole game has to be checked before its file is created.
  EXPECT_FALSE(std::filesystem::exists(g.dir.file("3329-1722.pdn")));
  EXPECT_FALSE(std::filesystem::exists(g.dir.file("3228-1923.pdn")));
  EXPECT_EQ(test::read_file(g.log), "coup : 29-18\r\n");
}

// ---------------------------------------------------------------------------
// Round trip through the writer

// Random game from the position of fen: each move is chosen among those no
// other legal move shares its ends with, as PDN gives only the ends.
void random_game(PdnGame& g, std::string_view fen, std::mt19937& rng, int plies) {
  g.start(fen);
  for (int p = 0; p < plies; ++p) {
    ALTAI& game = g.game;
    const int side = game.side_after(game.record.block.cursor);
    // Moves are generated into the list of the current ply, and it is list 0 that is read below.
    game.ply = 0;
    const int n = game.generate_moves(side);
    std::vector<Move> unique;
    for (int i = 0; i < n; ++i) {
      const Move& m = game.move_list(0)[i];
      int same = 0;
      // The move also matches itself, so a count of 1 means that no other move has the same two
      // ends.
      for (int j = 0; j < n; ++j) same += game.move_list(0)[j].from == m.from && game.move_list(0)[j].to == m.to;
      if (same == 1) unique.push_back(m);
    }
    // Reached when the side cannot move or when each move shares its ends with another; the game
    // is then shorter than plies.
    if (unique.empty()) return;
    const Move m = unique[std::uniform_int_distribution<size_t>(0, unique.size() - 1)(rng)];
    // Both calls are needed: the first changes the board, the second adds the move to the record,
    // whose cursor tells the next round which side is to move.
    game.make_move(m, side, 0);
    game.record_move(m, side);
  }
}

TEST(PdnRoundTrip, WrittenGamesReadBackTheSame) {
  const char* starts[] = {
      "",                                                  // initial position
      "B:W31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50:"
      "B1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20.",  // Black first
      "W:WK46,K50,31,33,39:BK5,12,13,17,18,22,23,24,27,28.",   // kings, long captures
      "B:WK27,32,33,37,38,42:BK1,K3,8,9,14,19,20.",
  };
  PdnGame out;
  const std::string file = out.dir.file("round.pdn");
  struct Written {
    GameRecord record;
    PdnHeader header;
  };
  std::vector<Written> written;
  // The fixed seed gives the same games on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(20260718);
  int longest = 0;
  for (int round = 0; round < 6; ++round)
    for (const char* start : starts) {
      // From 40 half-moves in the first round to 190 in the last, below the limit of 300 the
      // reader accepts.
      random_game(out, start, rng, 40 + round * 30);
      const int n = out.game.record.block.move_count;
      for (int i = 0; i < n; ++i) longest = std::max(longest, captured_count(out.game.record.moves[i]));
      // The quotes in the event and the backslash in the White name must be escaped by the writer
      // and restored by the reader. The date has exactly the 10 characters that fit; a longer one
      // would come back cut.
      PdnHeader h{"Open \"" + std::to_string(round) + "\"", "2024.03.0" + std::to_string(round),
                  "Site", "Blanc \\ " + std::string(start).substr(0, 4), "Noir", round % 2 ? "1-0" : "*",
                  std::to_string(round + 1)};
      // Each call appends to the same file, so game k of the file belongs to entry k of written.
      ASSERT_TRUE(WritePdnGame(out.game, file, h));
      written.push_back({out.game.record, h});
    }
  // Guards the test itself: without long captures in these games the comparison of captured men
  // would prove little.
  EXPECT_GE(longest, 3) << "the games hold a capture of three pieces or more";

  PdnGame in;
  PdnPicker picker(in.game);
  picker.log_name = in.log;
  // Must stop the test on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(picker.Lire_fichier(file), static_cast<int>(written.size()));
  for (size_t k = 0; k < written.size(); ++k) {
    const Written& w = written[k];
    const PdnGameEntry& e = picker.games()[k];
    EXPECT_EQ(e.event, w.header.event);
    EXPECT_EQ(e.date, w.header.date);
    EXPECT_EQ(e.white, w.header.white);
    EXPECT_EQ(e.black, w.header.black);
    EXPECT_EQ(e.result, w.header.result);
    EXPECT_EQ(e.round, w.header.round);
    ASSERT_TRUE(picker.charger_partie(static_cast<int>(k))) << "game " << k << ": " << in.last_message();
    const GameRecord& r = in.game.record;
    EXPECT_EQ(0, std::memcmp(r.block.start_position, w.record.block.start_position, kSquares)) << k;
    EXPECT_EQ(r.block.start_side, w.record.block.start_side) << k;
    // Also guards the loop below, which takes its length from the game read but indexes the
    // written one as well.
    ASSERT_EQ(r.block.move_count, w.record.block.move_count) << k;
    // The men captured are not in the text for sure, so the reader has to find them again from the
    // ends. That is decided, because random_game picked moves with unique ends.
    for (int i = 0; i < r.block.move_count; ++i)
      EXPECT_TRUE(same_move(r.moves[i], w.record.moves[i])) << "game " << k << " move " << i;
  }
}

}  // namespace
}  // namespace altai
