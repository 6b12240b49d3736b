// The game analysis walk and its report, with a scripted analysis search
// (figures chosen per move) and a picture sink that records what it is given.
#include "analysis/game_analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "../engine/run_cli.h"
#include "game/game_flow.h"
#include "support/language.h"
#include "support/text_decoding.h"

namespace altai {
namespace {

namespace fs = std::filesystem;

// Takes the place of the user interface. Pictures are kept under their bare file name, so tests
// need not know the folder, and a second picture of the same name replaces the first. Saving
// reports success without writing a file.
class FakeView : public AnalysisView {
 public:
  std::map<std::string, Board> pictures;  // file name -> position
  int maximum = -1, steps = 0;
  std::vector<std::string> messages;
  bool save_board_picture(const std::string& path, const Board& position) override {
    pictures[fs::path(path).filename().string()] = position;
    return true;
  }
  void progress_start(int m) override { maximum = m; }
  void progress_step() override { ++steps; }
  void message(const std::string& text) override { messages.push_back(text); }
};

// Reads fixed positions: two digits, a separator, two digits. "28x19" gives from 27 and to 18,
// since squares count from 0 inside the program. Squares below 10 need their leading zero, as in
// "03-08".
Move parse(const std::string& t) {
  Move m{};
  m.from = static_cast<uint8_t>(std::stoi(t.substr(0, 2)) - 1);
  m.to = static_cast<uint8_t>(std::stoi(t.substr(3, 2)) - 1);
  if (t[2] == 'x') m.captured[0] = 1;  // only the 'x' of the text matters here
  return m;
}

// Figures the scripted search gives for a move index and mode.
struct Scripted {
  int score;
  std::vector<std::string> line;
};

// One call of the scripted search, kept so that tests can check which moves were searched, in what
// order and for how long.
struct Call {
  int k, seconds, mode;
};

// SetUp builds a fresh game and folder; a test then fills script or options, calls play, calls run
// and reads the report. The scripted search looks at script and stop_at at the moment it is
// called, so both may be set after SetUp but must be in place before run.
class GameAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language list is process-wide, so lines left by an earlier test would change the wording
    // of this one's report.
    lang::clear();
    // The process id and the test name keep tests that run at the same time out of each other's
    // folder.
    dir = fs::temp_directory_path() /
          ("altai_analysis_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    game = std::make_unique<HeadlessGame>();
    game->bib_ouvertures = 0;
    options.folder = dir.string();
    options.header = {"Essai", "2024.01.02", "Lieu", "Blanc", "Noir", "1-0", ""};
    // Replaces the engine's search. Answers are looked up by the record's cursor and the mode,
    // where mode 1 scores the move played and mode 0 looks for a better one. Without an entry the
    // score is 0 and the line is the single move made of the from and to received.
    options.search = [this](ALTAI& g, int from, int to, int seconds, int side, int mode) {
      const int k = g.record.block.cursor;
      calls.push_back({k, seconds, mode});
      (void)side;
      const auto it = script.find({k, mode});
      Scripted s = it != script.end() ? it->second : Scripted{0, {}};
      if (s.line.empty()) {
        Move m{};
        m.from = static_cast<uint8_t>(from);
        m.to = static_cast<uint8_t>(to);
        s.line.push_back(move_text(m));
      }
      // count is also the write index of the loop below, so it must be back at 0 or the line would
      // be added behind the previous one.
      g.search_line.count = 0;
      for (const std::string& t : s.line) g.search_line.moves[g.search_line.count++] = parse(t);
      g.analysis_report = SearchReport{};
      g.analysis_report.score = s.score;
      g.analysis_report.depth = 7;
      g.analysis_report.root_moves = mode == 1 ? 1 : 9;
      // Raised after the figures are filled in, so the search during which the stop arrives still
      // delivers a result. The default of -1 matches no move index.
      if (stop_at == k) g.user_stop = 1;
    };
  }
  void TearDown() override { fs::remove_all(dir); }

  // A game of mode 3 from text with side to move, then the moves played.
  void play(int side, const std::string& text, const std::vector<std::string>& moves) {
    game->setup_position(3, side, text);
    for (const std::string& t : moves) {
      const Move m = parse(t);
      // parse yields only the squares and a dummy capture, so the move played is taken from the
      // game's own list, which holds the real captures. find_move gives the index into that list,
      // negative when no legal move fits.
      const int entry = game->find_move(side, m.from, m.to);
      ASSERT_GE(entry, 0) << t;
      const Move legal = game->move_list(0)[entry];
      game->record_move(legal, side);
      game->make_move(legal, side, 0);
      side = 1 - side;
    }
    // Keeps the final board, with which RealSearchJudgesAShortGame compares the board after the
    // analysis.
    game->sav_terrain = game->terrain;
  }

  AnalysisOutcome run() { return analyse_game_record(*game, options, view); }

  std::string report_bytes() const {
    std::ifstream in(dir / kReportFileName, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The report as UTF-8 with "\n" line ends.
  std::string report() const {
    std::string out;
    // The report is in ISO 8859-1, whose printable characters have the same codes in Windows-1252,
    // so this decoder restores the text.
    for (const std::string& l : text::split_lines(text::from_windows_1252(report_bytes())))
      out += l + "\n";
    return out;
  }

  fs::path dir;
  std::unique_ptr<HeadlessGame> game;
  AnalysisOptions options;
  FakeView view;
  std::map<std::pair<int, int>, Scripted> script;
  std::vector<Call> calls;
  int stop_at = -1;
};

const std::string kInitial(kInitialPositionText);
const std::vector<std::string> kFourMoves = {"32-28", "19-23", "28x19", "14x23", "37-32", "10-14"};

// The first two cases lie on either side of a limit: a lead of exactly 100 over the move played
// gives marker 1, a lead of 101 gives marker 2. An equal or lower score gives no marker, and
// neither does a best move that is the one played, even with a lead of 300.
TEST_F(GameAnalysis, VerdictsAtTheBoundaryAndTheirMarkers) {
  // Moves 0 and 4 are White's choices (move 2 is a forced capture).
  struct Case {
    // sp is the score of the move played, sb that of the best move found. 600 units make one point
    // in the report, so 100 prints as +0.17, 300 as +0.50 and -20 as -0.03.
    int sp, sb;
    const char* best;
    int marker;
    const char* text;
  } cases[] = {
      {0, 100, "33-28", 1, "<br><FONT color=red>33-28  est meilleur, évalué à    +0.17 points, profondeur 7 : \n 33-28 </FONT>\n"},
      {0, 101, "33-28", 2, "<br><FONT color=red><b>33-28  est meilleur</b>, évalué à    +0.17 points, profondeur 7 : \n 33-28 </FONT>\n"},
      {50, 50, "33-28", 0, "<br><i>33-28 était également envisageable, évalué à    +0.08 points, profondeur 7 : 33-28 </i>\n"},
      {50, -20, "33-28", 0, "était également envisageable, évalué à    -0.03"},
      {0, 300, "32-28", 0, "<br>Est le meilleur coup, évalué à    +0.50 points, profondeur 7 : 32-28 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sp) + " / " + std::to_string(c.sb) + " " + c.best);
    calls.clear();
    view.pictures.clear();
    // Only move 0 is scripted. Move 4 gets the default score of 0 in both modes, so it has no lead
    // and stays unmarked in the move list.
    script = {{{0, 1}, {c.sp, {"32-28"}}}, {{0, 0}, {c.sb, {c.best}}}};
    play(kWhite, kInitial, kFourMoves);
    const AnalysisOutcome out = run();
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.markers[0], c.marker);
    const std::string r = report();
    EXPECT_NE(r.find(c.text), std::string::npos) << r;
    // The anchor must exist exactly when the move list links to it, which is for markers 1 and 2;
    // the board picture comes with marker 2 only.
    EXPECT_EQ(r.find("<a name=\"coup0\"></a>") != std::string::npos, c.marker != 0);
    EXPECT_EQ(view.pictures.count("damier-coup0.bmp"), c.marker == 2 ? 1u : 0u);
    if (c.marker == 2) {
      EXPECT_NE(r.find("<img style=\"width: 184px; height: 184px;\" alt=\"\" src=\"damier-coup0.bmp\"><br>\n"
                       "\n<br><br>[Coup 1 Blancs] <b>32-28</b>"),
                std::string::npos);
      Board initial;
      read_position_text(kInitial, initial);
      EXPECT_EQ(view.pictures["damier-coup0.bmp"], initial);  // the position before the move
      EXPECT_NE(r.find("<a href=\"analyse.html#coup0\" style=\"color: red\"><b>32-28</b></a> "),
                std::string::npos);
    } else if (c.marker == 1) {
      EXPECT_NE(r.find("1. <a href=\"analyse.html#coup0\">32-28</a> 19-23"), std::string::npos);
    } else {
      EXPECT_NE(r.find("<br>1. 32-28 19-23 2. 28x19 14x23 3. 37-32 10-14 <br><br>"),
                std::string::npos);
    }
  }
}

TEST_F(GameAnalysis, SecondsFromTheTimeField) {
  // An empty field gives the same times as "2", 1 and 2 seconds, while "9" gives 3 and 6: in each
  // case the search for a better move gets twice the scoring time.
  for (const auto& [field, score_s, search_s] :
       {std::tuple{"", 1, 2}, std::tuple{"2", 1, 2}, std::tuple{"9", 3, 6}}) {
    calls.clear();
    options.time_field = field;
    play(kWhite, kInitial, {"32-28", "19-23"});
    ASSERT_TRUE(run().written);
    // White's move takes two calls, first the scoring and then the search for a better move.
    // Black's 19-23 takes none, as White is the side analysed.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mode, 1);
    EXPECT_EQ(calls[0].seconds, score_s);
    EXPECT_EQ(calls[1].mode, 0);
    EXPECT_EQ(calls[1].seconds, search_s);
    EXPECT_NE(report().find("avec " + std::to_string(score_s) +
                            " sec pour noter le coup joué et " + std::to_string(search_s) +
                            " sec pour rechercher le meilleur coup<br>\n"),
              std::string::npos);
  }
}

TEST_F(GameAnalysis, ForcedMoveAndStartPosition) {
  // White man on 32, black men on 27 and 3: 32x21 is White's only move.
  std::string text(50, 'e');
  // The index is the square number less one, so 31 is square 32. In this text 'w' is a white man,
  // 'z' a black man and 'e' an empty square.
  text[31] = 'w';
  text[26] = 'z';
  text[2] = 'z';
  play(kWhite, text, {"32x21", "03-08"});
  const AnalysisOutcome out = run();
  ASSERT_TRUE(out.written);
  ASSERT_EQ(calls.size(), 1u);  // scored, no search for a better move
  const std::string r = report();
  EXPECT_NE(r.find("[Coup 1 Blancs] <b>32x21</b>\n<i>Coup obligatoire : non analysé par Altai</i>\n"),
            std::string::npos)
      << r;
  // The fixed note takes the place of the score line, although the move was scored.
  EXPECT_EQ(r.find("Evalué"), std::string::npos);
  EXPECT_NE(r.find("<br><FONT style=\"font-family: Tahoma\"><b>Position de départ</b></FONT><br>\n"
                   "<a name=\"damier_debut\"></a>\n<img style=\"width: 184px; height: 184px;\" "
                   "alt=\"Position début partie\" src=\"damier_debut.bmp\"><br>\n"),
            std::string::npos);
  ASSERT_EQ(view.pictures.count("damier_debut.bmp"), 1u);
  // A white man still on square 32 shows that the picture is of the start: after 32x21 that square
  // is empty.
  EXPECT_EQ(view.pictures["damier_debut.bmp"][31], kWhiteMan);
}

TEST_F(GameAnalysis, InitialStartHasNoStartSectionOnAnyRun) {
  // The second round reuses the same game, options and view, so a start position wrongly kept from
  // the first analysis would show up here.
  for (int run_no = 0; run_no < 2; ++run_no) {
    play(kWhite, kInitial, {"32-28", "19-23"});
    ASSERT_TRUE(run().written);
    EXPECT_EQ(report().find("Position de départ"), std::string::npos);
    EXPECT_EQ(view.pictures.count("damier_debut.bmp"), 0u);
  }
}

TEST_F(GameAnalysis, BlackFirstGameAnalysedForBlack) {
  play(kBlack, kInitial, {"19-23", "32-28", "23x32", "37x28", "14-19"});
  options.side = kBlack;
  const AnalysisOutcome out = run();
  ASSERT_TRUE(out.written);
  const std::string r = report();
  // Black opens, so the dots fill White's place in move 1 and White's first move is numbered 2.
  EXPECT_NE(r.find("<br>1.  ... 19-23 2. 32-28 23x32 3. 37x28 14-19 <br><br>"), std::string::npos) << r;
  // Black's three moves advance the bar (maximum 5 / 2 + 1 + 1); White's are headers only.
  EXPECT_EQ(view.maximum, 4);
  EXPECT_EQ(view.steps, 3);
  EXPECT_EQ(out.judged, 3);
  EXPECT_NE(r.find("\n<br>[Coup 1 Noirs] <b>19-23</b>\nEvalué"), std::string::npos);
  EXPECT_NE(r.find("\n<br><br>[Coup 2 Blancs] <b>32-28</b>\n\n"), std::string::npos);
  // With Black to start, Black's moves have even indexes and White's odd ones, the reverse of a
  // normal game.
  for (const Call& c : calls) EXPECT_NE(c.k % 2, 1) << "White's move " << c.k << " searched";
  EXPECT_NE(r.find("<i>Altai analyse la partie des Noirs<br>"), std::string::npos);
}

TEST_F(GameAnalysis, ExpectedReplyIsNoted) {
  // The second move of a scoring line is the reply expected. Move 0 predicts 19-23, which is
  // played and earns the note; the line of move 2 predicts 18-23, but 14x23 is played.
  script = {{{0, 1}, {0, {"32-28", "19-23", "28x19"}}}, {{2, 1}, {0, {"28x19", "18-23"}}}};
  play(kWhite, kInitial, {"32-28", "19-23", "28x19", "14x23"});
  ASSERT_TRUE(run().written);
  const std::string r = report();
  EXPECT_NE(r.find("[Coup 1 Noirs] <b>19-23</b>\n<i>Coup attendu par Altai</i>\n"), std::string::npos) << r;
  EXPECT_NE(r.find("[Coup 2 Noirs] <b>14x23</b>\n\n"), std::string::npos);  // 18-23 was expected
}

TEST_F(GameAnalysis, StopKeepsTheMovesJudgedSoFar) {
  play(kWhite, kInitial, kFourMoves);
  // The walk runs from the end of the game to its start. Stopping at index 4, White's third move,
  // therefore leaves that move in the report and move 1 out of it.
  stop_at = 4;  // the first judged move of the walk
  const AnalysisOutcome out = run();
  ASSERT_TRUE(out.written);
  EXPECT_TRUE(out.stopped);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0], "Traitement arrêté par utilisateur");
  const std::string r = report();
  // rfind with position 0 can match only at the very start, so this checks that the report begins
  // with the stop notice.
  EXPECT_EQ(r.rfind("** Traitement arrêté par utilisateur<!--       Analyse réalisée par ALTAI            -->\n", 0), 0u);
  EXPECT_EQ(r.find("[Coup 1 "), std::string::npos);
  EXPECT_NE(r.find("[Coup 3 Blancs] <b>37-32</b>"), std::string::npos);
  // The game is back at its end in its own mode.
  EXPECT_EQ(game->record.block.cursor, 6);
  EXPECT_EQ(game->game_mode, 3);
}

TEST_F(GameAnalysis, ReportBytesLatin1CrLfAndTranslated) {
  AddLanguageLine("Coup=Move");
  AddLanguageLine("Evalué à %+8.2f points, profondeur %d :=Scored %s");  // bad format: ignored
  // The accents test the conversion to one byte per character, and the angle brackets and
  // ampersand test the HTML escaping.
  options.header.event = "Tournoi d'été <A&B>";
  play(kWhite, kInitial, {"32-28", "19-23"});
  ASSERT_TRUE(run().written);
  const std::string bytes = report_bytes();
  EXPECT_NE(bytes.find("\r\n<html>\r\n<head>\r\n"), std::string::npos);
  // C3 A9 is "é" in UTF-8; in the report's encoding it is the single byte E9.
  EXPECT_EQ(bytes.find("\xC3\xA9"), std::string::npos);  // no UTF-8 left
  EXPECT_NE(bytes.find("Ev\xE9nement : Tournoi d'\xE9t\xE9 &lt;A&amp;B&gt;<br>"), std::string::npos);
  EXPECT_NE(bytes.find("charset=iso-8859-1"), std::string::npos);
  const std::string r = report();
  EXPECT_NE(r.find("[Move 1 Blancs]"), std::string::npos);
  // The French format is still in use: the replacement's %s does not fit the number arguments, so
  // it was passed over.
  EXPECT_NE(r.find("Evalué à    +0.00 points, profondeur 7 :"), std::string::npos);
  // SetUp clears the list only for tests of this fixture. The plain TEST cases, one of which
  // expects the word "Coup", do not go through it.
  lang::clear();
}

// The graph: a point per searched move (the forced capture has none), the
// score from White's side, the report the same on a second run.
TEST_F(GameAnalysis, GraphPointsOfTheSearchedMoves) {
  struct Case {
    int side;
    std::vector<int> plies;
  } cases[] = {
      {kWhite, {0, 4}},  // 28x19 at 2 is forced
      {kBlack, {1, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    options.side = c.side;
    // The mover's scores: a database win first, a man down last.
    script = {{{c.plies.front(), 1}, {20000, {}}}, {{c.plies.back(), 1}, {-700, {}}},
              {{c.plies.back(), 0}, {0, {"33-28"}}}};
    play(kWhite, kInitial, kFourMoves);
    const AnalysisOutcome out = run();
    ASSERT_TRUE(out.written);
    ASSERT_EQ(out.graph.size(), c.plies.size());
    // The script gives scores as the mover sees them, so Black's change sign on the graph: 20000
    // for Black is expected as -20000.
    const int sign = c.side == kWhite ? 1 : -1;
    for (size_t i = 0; i < c.plies.size(); ++i) {
      EXPECT_EQ(out.graph[i].ply, c.plies[i]);
      // Two plies make one move number: ply 4 belongs to move 3.
      EXPECT_EQ(out.graph[i].number, c.plies[i] / 2 + 1);
      EXPECT_EQ(out.graph[i].mover, c.side);
      EXPECT_EQ(out.graph[i].move, kFourMoves[static_cast<size_t>(c.plies[i])]);
    }
    EXPECT_EQ(out.graph.front().score, sign * 20000);
    EXPECT_EQ(out.graph.back().score, sign * -700);
    EXPECT_EQ(out.graph.back().marker, 2);  // 700 units better: ringed and linked
    const std::string r = report();
    // The expected drawing is made from the outcome's own points, so this part checks where the
    // graph stands in the report; the drawing itself is tested in EvaluationGraphSvg.
    const std::string svg = evaluation_graph_svg(out.graph, 6, kWhite);
    // After the introduction, before the verdicts.
    const size_t at = r.find("<br>\n" + svg + "<br>\n<hr style=");
    ASSERT_NE(at, std::string::npos) << r;
    EXPECT_LT(r.find("points<br></i>\n"), at);
    EXPECT_NE(svg.find("<a href=\"#coup" + std::to_string(c.plies.back()) + "\"><circle"),
              std::string::npos);
    const std::string first = report_bytes();
    ASSERT_TRUE(run().written);
    // Equal bytes require a report without changing text, such as the time of day, and a first run
    // that leaves the game as it found it.
    EXPECT_EQ(report_bytes(), first);
  }
  // Nothing searched, no graph: the report as before.
  std::string text(50, 'e');
  text[31] = 'w';
  text[26] = 'z';
  text[2] = 'z';
  options.side = kWhite;
  play(kWhite, text, {"32x21", "03-08"});
  const AnalysisOutcome out = run();
  EXPECT_TRUE(out.graph.empty());
  EXPECT_EQ(report().find("<svg"), std::string::npos);
}

// The SVG's circles: one per point in game order, y clipped at +/- 5 points
// and linear inside, x growing with the moves played.
TEST(EvaluationGraphSvg, PointsClippedAndInOrder) {
  // At 600 units to a point, the limit of 5 points is 3000. The first two scores must therefore
  // share the top edge and the last two the bottom edge, while -600 lies one point below zero.
  const int scores[] = {20000, 3000, 0, -600, -3000, -20000};
  std::vector<GraphPoint> points;
  for (int i = 0; i < 6; ++i)
    points.push_back({2 * i, i + 1, kWhite, scores[i], 0, "32-28"});
  const std::string svg = evaluation_graph_svg(points, 12, kWhite);
  std::vector<int> xs, ys;
  for (size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) {
    const size_t end = svg.find('>', at);
    // The circles of real points are followed at once by a title element; 8 is the length of the
    // text compared.
    if (svg.compare(end, 8, "><title>") != 0) continue;  // the legend's
    const std::string c = svg.substr(at, end - at);
    // The 4 skips the attribute name, equals sign and opening quote; std::stoi then stops at the
    // closing quote.
    xs.push_back(std::stoi(c.substr(c.find("cx=\"") + 4)));
    ys.push_back(std::stoi(c.substr(c.find("cy=\"") + 4)));
  }
  ASSERT_EQ(ys.size(), 6u);
  for (size_t i = 1; i < 6; ++i) EXPECT_GT(xs[i], xs[i - 1]);
  EXPECT_EQ(ys[0], ys[1]);
  EXPECT_EQ(ys[4], ys[5]);
  // y grows downwards in SVG, so the higher score has the smaller y.
  EXPECT_LT(ys[1], ys[2]);
  // Zero lies exactly halfway between the two limits. Multiplying avoids the rounding that a
  // division of integers would bring.
  EXPECT_EQ(ys[2] * 2, ys[1] + ys[4]);
  // One point is a fifth of the way from zero to the lower limit, so five times its distance must
  // give the whole distance.
  EXPECT_EQ((ys[3] - ys[2]) * 5, ys[4] - ys[2]);
  const size_t zero = svg.find("<line class=\"zero\"");
  ASSERT_NE(zero, std::string::npos);
  EXPECT_NE(svg.find("y1=\"" + std::to_string(ys[2]) + "\"", zero), std::string::npos);
  // The title keeps the true score even where the circle is clipped: 20000 / 600 is 33.33, well
  // past the 5 points drawn.
  EXPECT_NE(svg.find("<title>Coup 1 Blancs 32-28 : +33.33</title>"), std::string::npos);
  EXPECT_NE(svg.find("<title>Coup 4 Blancs 32-28 : -1.00</title>"), std::string::npos);
  EXPECT_EQ(svg, evaluation_graph_svg(points, 12, kWhite));
}

TEST_F(GameAnalysis, ReportFolderThatCannotBeWritten) {
  // Neither of these two folder levels exists, and the test relies on the analysis not creating
  // them.
  options.folder = (dir / "missing" / "deeper").string();
  play(kWhite, kInitial, {"32-28", "19-23"});
  const AnalysisOutcome out = run();
  EXPECT_FALSE(out.written);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].rfind("Erreur d'ouverture du fichier ", 0), 0u);
  // The game must be back at its end even when no report could be written.
  EXPECT_EQ(game->record.block.cursor, 2);
}

TEST_F(GameAnalysis, RealSearchJudgesAShortGame) {
  // With no search function set, the engine itself judges the moves. Its score and depth cannot be
  // known beforehand, so the checks below look for fixed wording and for the restored game.
  options.search = nullptr;
  play(kWhite, kInitial, {"32-28", "19-23"});
  const AnalysisOutcome out = run();
  ASSERT_TRUE(out.written);
  EXPECT_EQ(out.judged, 1);
  const std::string r = report();
  EXPECT_NE(r.find("[Coup 1 Blancs] <b>32-28</b>\nEvalué à "), std::string::npos) << r;
  EXPECT_NE(r.find("profondeur"), std::string::npos);
  EXPECT_EQ(game->terrain, game->sav_terrain);
  EXPECT_EQ(game->record.block.cursor, 2);
}

// altai-cli analyse: a game of a PDN file judged with the real search into
// the folder given, an old report replaced without a question; a game the
// file does not hold or a bad number changes nothing.
TEST(AnalyseCli, WritesTheReportAndRefusesBadGameNumbers) {
  const fs::path dir =
      fs::temp_directory_path() / ("altai_analyse_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  std::ofstream(dir / "partie.pdn", std::ios::binary)
      << "[Event \"Essai CLI\"]\n[White \"Jan\"]\n[Black \"Piet\"]\n[Result \"*\"]\n\n"
         "1. 32-28 19-23 2. 28x19 14x23 *\n\n";  // a game ends at an empty line
  const fs::path report = dir / "out" / kReportFileName;
  // The old content makes a replacement visible: after a good run the new text must be there.
  std::ofstream(report, std::ios::binary) << "old";
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };

  int status = -1;
  const std::string out =
      testing_support::run_cli_in(dir, "analyse partie.pdn --time 1 --out out", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("2 move(s) judged"), std::string::npos) << out;
  const std::string html = read(report);
  EXPECT_NE(html.find("Essai CLI"), std::string::npos) << html.substr(0, 300);
  EXPECT_NE(html.find("32-28"), std::string::npos);
  EXPECT_NE(html.find("28x19"), std::string::npos);

  struct Bad {
    const char* args;
    int status;
    const char* message;
  };
  const Bad bad[] = {
      {"--game 0", 2, "--game needs a game number from 1"},
      {"--game deux", 2, "--game needs a game number from 1"},
      {"--game 3", 2, "the file holds 1 game(s), not 3"},
  };
  for (const Bad& b : bad) {
    // Written again before each refused call, because the good run above has replaced it. Finding
    // "old" afterwards shows that the game number is refused before the report file is touched.
    std::ofstream(report, std::ios::binary) << "old";
    const std::string text = testing_support::run_cli_in(
        dir, std::string("analyse partie.pdn --time 1 --out out ") + b.args, status);
    EXPECT_EQ(status, b.status) << b.args << ": " << text;
    EXPECT_NE(text.find(b.message), std::string::npos) << b.args << ": " << text;
    EXPECT_EQ(read(report), "old") << b.args;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace altai
