// The match runner: openings, results, and a short match against our Hub engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "hub/engine_process.h"
#include "hub/match.h"
#include "tests/dxp/raw_peer.h"  // free_port
#include "rules/fen.h"

namespace altai::hub {
namespace {

// The process id in the name keeps test processes running at once apart. The unnamed stream is
// closed at the end of its statement, so the text is on disk before the path is returned. The
// caller removes the file.
std::string temp_file(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name + std::to_string(::getpid());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Match, OpeningsFromFenLinesAndPdnGames) {
  const std::string path = temp_file("openings",
                                     "W:W31-50:B1-20\r\n"
                                     "[FEN \"B:W18,24,K45:BK1,12\"]\n"
                                     "\n"
                                     "[Event \"x\"]\n"
                                     "[Result \"*\"]\n"
                                     "1. 32-28 19-23 2. 28x19 14x23 {a comment} *\n"
                                     "[Event \"y\"]\n"
                                     "[FEN \"W:W28:B23,13\"]\n"
                                     "1. 28x8 2-0\n");
  std::vector<Opening> openings;
  std::string error;
  ASSERT_TRUE(read_openings(path, openings, error)) << error;
  // Two positions and two games: the first line is a bare FEN, the second a FEN tag standing
  // alone, and the blank line after it adds no opening.
  ASSERT_EQ(openings.size(), 4u);
  EXPECT_EQ(openings[0].start, initial_position().board);
  EXPECT_TRUE(openings[0].moves.empty());
  EXPECT_EQ(openings[1].start_side, kBlack);
  EXPECT_EQ(openings[1].fen, "B:W18,24,K45:BK1,12");
  ASSERT_EQ(openings[2].moves.size(), 4u);
  EXPECT_EQ(move_text(openings[2].moves[3]), "14x23");
  ASSERT_EQ(openings[3].moves.size(), 1u);
  // The text gives just the ends 28x8; the two men taken, 23 and 13, come from the move found on
  // the board.
  EXPECT_EQ(captured_count(openings[3].moves[0]), 2);
  std::remove(path.c_str());

  struct Bad {
    const char* text;
    const char* where;  // in the message
  };
  const Bad bad[] = {
      {"W:W31-50:B1-20\nW:W31-50:Bxx\n", ":2:"},
      {"[Event \"x\"]\n1. 32-28 19-23\n2. 32-27 *\n", ":3:"},
      {"\n\n", "no opening"},
  };
  for (const Bad& b : bad) {
    const std::string p = temp_file("bad_openings", b.text);
    // One entry put in beforehand shows that a refused file leaves the caller's list alone.
    std::vector<Opening> kept(1);
    EXPECT_FALSE(read_openings(p, kept, error)) << b.text;
    EXPECT_NE(error.find(b.where), std::string::npos) << error;
    EXPECT_EQ(kept.size(), 1u);
    std::remove(p.c_str());
  }
}

TEST(Match, EloAndItsMargin) {
  double elo = 0, margin = 0;
  // The fields are wins, draws, losses. A draw counts half, so the score is (3 + 2) / 10 = 0.5,
  // which is a difference of 0.
  MatchResult even{3, 4, 3};
  ASSERT_TRUE(even.elo(elo, margin));
  EXPECT_DOUBLE_EQ(elo, 0);
  EXPECT_GT(margin, 0);
  MatchResult ahead{6, 2, 2}, behind{2, 2, 6};
  double e2 = 0, m2 = 0;
  ASSERT_TRUE(ahead.elo(elo, margin));
  ASSERT_TRUE(behind.elo(e2, m2));
  // 400 * log10(0.7 / 0.3) is about 147.2. The mirrored result must give the same number with the
  // other sign and an equal margin.
  EXPECT_NEAR(elo, 147.2, 0.1);  // a score of 70%
  EXPECT_NEAR(e2, -elo, 1e-9);
  EXPECT_NEAR(m2, margin, 1e-9);
  EXPECT_DOUBLE_EQ(ahead.score(), 0.7);
  // A score of 1 or 0 would need an infinite difference, and without games there is no score, so
  // elo() returns false for these.
  for (const MatchResult& r : {MatchResult{5, 0, 0}, MatchResult{0, 0, 2}, MatchResult{}})
    EXPECT_FALSE(r.elo(elo, margin));
}

TEST(Match, ShortMatchAgainstOurHubEngine) {
  MatchOptions o;
  o.first = "altai:book=false";
  o.second = std::string("hub:'") + ALTAI_CLI + "' hub book=false";
  o.games = 2;
  o.control.depth = 2;
  o.control.move_time = 30;
  o.draw_after = 20;
  // As many games at once as there are games: the counts below then also check that neither result
  // is dropped from the progress stream or the PDN file.
  o.concurrency = 2;
  o.pdn_path = testing::TempDir() + "match" + std::to_string(::getpid()) + ".pdn";
  MatchResult r;
  std::string error;
  std::FILE* progress = std::tmpfile();
  ASSERT_TRUE(run_match(o, r, progress, error)) << error;
  EXPECT_EQ(r.wins + r.draws + r.losses, 2);
  // The match has just written to this stream; C requires repositioning between writing and
  // reading, and the lines have to be read from the start.
  std::rewind(progress);
  // A progress line longer than this buffer would be read in pieces and counted more than once.
  char line[512];
  int lines = 0;
  while (std::fgets(line, sizeof line, progress)) ++lines;
  std::fclose(progress);
  EXPECT_EQ(lines, 2);

  std::ifstream in(o.pdn_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string pdn = text.str();
  int results = 0, terminations = 0;
  // The step of one after a hit moves the search past it; without it find would return the same
  // place for ever.
  for (size_t at = 0; (at = pdn.find("[Result \"", at)) != std::string::npos; ++at) ++results;
  for (size_t at = 0; (at = pdn.find("[Termination \"", at)) != std::string::npos; ++at)
    ++terminations;
  EXPECT_EQ(results, 2);
  EXPECT_EQ(terminations, 2);
  EXPECT_NE(pdn.find("[White \"ALTAI\"]\r\n"), std::string::npos);
  // Each game is a real game again when read back as an opening.
  std::vector<Opening> games;
  ASSERT_TRUE(read_openings(o.pdn_path, games, error)) << error;
  ASSERT_EQ(games.size(), 2u);
  for (const Opening& g : games) EXPECT_GE(g.moves.size(), 1u);
  std::remove(o.pdn_path.c_str());

  // A player that cannot start fails the match with its message.
  o.second = "hub:/no/such/engine";
  o.pdn_path.clear();
  EXPECT_FALSE(run_match(o, r, nullptr, error));
  EXPECT_NE(error.find("cannot run"), std::string::npos) << error;
}

// For a file that cannot be opened this returns an empty string, so a missing file shows up in the
// checks on the text, not here.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Match, GamesAgainstADxpFollowerFromAnOpening) {
  // Our own follower; the games start after the opening's moves, which the
  // follower must get as its start position, not as moves of its opponent.
  const int port = test::free_port();
  EngineProcess follower;
  std::string error;
  // The follower is started once and has to serve both games on the port that the player's address
  // below names.
  ASSERT_TRUE(follower.start({ALTAI_CLI, "dxp", "--slave", std::to_string(port), "--depth", "2",
                              "--timeout", "30"},
                             error))
      << error;
  // The player waits for the follower to listen.
  MatchOptions o;
  o.first = "altai:book=false";
  o.second = "dxp:127.0.0.1:" + std::to_string(port);
  o.games = 2;
  o.control.depth = 2;
  o.control.move_time = 30;
  o.draw_after = 15;
  const std::string openings = temp_file("dxp_openings", "1. 32-28 18-23 2. 38-32 12-18 *\n");
  ASSERT_TRUE(read_openings(openings, o.openings, error)) << error;
  o.pdn_path = testing::TempDir() + "dxp_match" + std::to_string(::getpid()) + ".pdn";
  MatchResult r;
  // A null progress stream is accepted: the match runs without progress lines.
  ASSERT_TRUE(run_match(o, r, nullptr, error)) << error;
  EXPECT_EQ(r.wins + r.draws + r.losses, 2);
  const std::string pdn = read_all(o.pdn_path);
  EXPECT_EQ(pdn.find("lost"), std::string::npos) << pdn;
  EXPECT_NE(pdn.find("[Black \"Altai\"]"), std::string::npos) << pdn;  // the follower's name
  std::vector<Opening> games;
  ASSERT_TRUE(read_openings(o.pdn_path, games, error)) << error;
  ASSERT_EQ(games.size(), 2u);
  // The opening already has four moves, and they are part of the written game, so a fifth is
  // needed to show that the engines played at all.
  for (const Opening& g : games) EXPECT_GT(g.moves.size(), 4u);
  std::remove(o.pdn_path.c_str());
  std::remove(openings.c_str());
  follower.stop(std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace altai::hub
