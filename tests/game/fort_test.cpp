// The "fort" profile: the weights file and its checks, the learned
// evaluation's symmetry and its agreement with the features the fit reads,
// the millisecond time shares, repetition in the search, the draw rules in
// the game flow, and reproducible training.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/endgame_generator.h"
#include "engine/fort.h"
#include "engine/fort_eval.h"
#include "engine/fort_time.h"
#include "tests/engine/data_folder.h"
#include "tests/engine/fort_test_support.h"
#include "game/fort_train.h"
#include "rules/fen.h"
#include "game/game_flow.h"
#include "tests/game/flow_support.h"

namespace altai {
namespace {

using test::Flow;

using test::board_of;
using test::random_weights;
constexpr const auto& kPositions = test::kFortPositions;

TEST(FortWeights, BadOrMissingFileKeepsTheStandardEvaluation) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "altai_fort_test";
  std::filesystem::create_directories(dir);
  const std::string bad = (dir / "bad.wts").string();
  const std::string good = (dir / "good.wts").string();
  {
    std::ofstream(bad, std::ios::binary) << "AFW1 nothing else";
    std::ofstream(good, std::ios::binary) << fort::encode_weights(random_weights(2));
  }
  auto standard = std::make_unique<HeadlessAltai>();
  auto game = std::make_unique<HeadlessAltai>();
  for (const std::string& file : {bad, (dir / "missing.wts").string()}) {
    const std::string message = game->set_profile(EngineProfile::kFort, file);
    EXPECT_NE(message.find("the standard evaluation is used"), std::string::npos) << message;
    EXPECT_FALSE(game->fort.learned);
    EXPECT_TRUE(game->fort.draw_rules);
    for (const char* fen : kPositions) {
      game->set_board(board_of(fen));
      standard->set_board(board_of(fen));
      for (ALTAI* g : {static_cast<ALTAI*>(game.get()), static_cast<ALTAI*>(standard.get())}) {
        g->load_tempo_tables();
        g->count_pieces();
        g->set_phase();
        g->load_square_tables();
        g->reset_runaway_cache();
      }
      EXPECT_EQ(game->evaluate(1, kWhite), standard->evaluate(1, kWhite)) << fen;
    }
  }
  EXPECT_EQ(game->set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  EXPECT_FALSE(game->fort.learned);
  EXPECT_TRUE(game->fort.draw_rules && game->fort.millisecond_clock);
  EXPECT_EQ(game->set_profile(EngineProfile::kFort, good), "");
  EXPECT_TRUE(game->fort.learned);
  game->set_board(board_of(kPositions[2]));
  EXPECT_EQ(game->evaluate(1, kBlack),
            -fort::evaluate(game->fort.weights, game->terrain, kBlack));
  // Back to the standard profile: nothing of fort stays on.
  EXPECT_EQ(game->set_profile(EngineProfile::kStandard), "");
  EXPECT_FALSE(game->fort.learned || game->fort.draw_rules || game->fort.millisecond_clock);
  std::filesystem::remove_all(dir);
}

TEST(FortWeights, ShippedFileByDefault) {
  fort::Weights shipped;
  std::string error;
  ASSERT_TRUE(fort::load_weights(std::string(ALTAI_SOURCE_DIR) + "/data/" + fort::kWeightsFile,
                                 shipped, error))
      << error;
  auto game = std::make_unique<HeadlessAltai>();
  EXPECT_EQ(game->set_profile(EngineProfile::kFort), "");
  EXPECT_TRUE(game->fort.learned);
  EXPECT_EQ(game->fort.weights.w, shipped.w);
  EXPECT_EQ(game->set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  EXPECT_FALSE(game->fort.learned);
}

TEST(FortSearch, RepetitionOnThePathAndInTheGame) {
  auto game = std::make_unique<HeadlessAltai>();
  ASSERT_EQ(game->set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  game->set_board(board_of("W:WK46,31:BK5,20"));
  auto king = [](int from, int to) {
    Move m{};
    m.from = static_cast<uint8_t>(square_index(from));
    m.to = static_cast<uint8_t>(square_index(to));
    return m;
  };
  const Move line[] = {king(46, 41), king(5, 10), king(41, 46), king(10, 5)};
  int side = kWhite;
  for (int p = 1; p <= 4; ++p) {
    game->make_move(line[p - 1], side, p);
    game->fort.reversible[static_cast<size_t>(p)] = 1;
    side = 1 - side;
  }
  EXPECT_TRUE(game->fort_repeated(5));  // the root position again, White to move
  game->fort.reversible[2] = 0;          // a man move or a capture in between
  EXPECT_FALSE(game->fort_repeated(5));

  // The same shuttle in the game record: the root repeats the game's
  // position four plies back once the search plays two more king moves.
  Flow f;
  f.game->set_profile(EngineProfile::kFort, fort::kNoWeights);
  f.new_game(3, kWhite, "ZeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeWeeee");
  ASSERT_TRUE(f.person_plays("46-41"));
  ASSERT_TRUE(f.person_plays("01-07"));
  f.game->fort_prepare_root();
  EXPECT_EQ(f.game->fort.game_key_count, 2);
  f.game->make_move(king(41, 46), kWhite, 1);
  f.game->fort.reversible[1] = 1;
  f.game->make_move(king(7, 1), kBlack, 2);
  f.game->fort.reversible[2] = 1;
  EXPECT_TRUE(f.game->fort_repeated(3));
}

TEST(FortSearch, MoveCountsBeforeTheRootAndOnThePath) {
  // Three kings against a lone king: the 16 moves each are counted from the
  // start, and so are the plies of kings only.
  Flow f;
  f.game->set_profile(EngineProfile::kFort, fort::kNoWeights);
  f.new_game(3, kWhite, "ZeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeWWWee");
  for (const char* m : {"46-41", "01-07", "41-46"}) ASSERT_TRUE(f.person_plays(m)) << m;
  f.game->fort_prepare_root();
  const FortState& s = f.game->fort;
  EXPECT_EQ(s.root_king_plies, 3);
  EXPECT_EQ(s.root_ending_moves, 16);
  EXPECT_EQ(s.root_ending_plies, 3);
  EXPECT_EQ(s.root_pieces, 4);

  // On the path: the class's count ends the game unless a capture changed
  // the material; the 25 king moves only along kings' moves.
  auto game = std::make_unique<HeadlessAltai>();
  ASSERT_EQ(game->set_profile(EngineProfile::kFort, fort::kNoWeights), "");
  game->set_board(board_of("W:WK46,K47,K48:BK5"));
  FortState& g = game->fort;
  g.root_ending_moves = 16;
  g.root_pieces = 4;
  g.root_king_plies = 0;
  g.root_ending_plies = 29;
  EXPECT_FALSE(game->fort_count_draw(3));  // 31 plies
  EXPECT_TRUE(game->fort_count_draw(4));   // 32 plies: 16 moves each
  g.root_pieces = 5;                       // a piece was taken on the path
  EXPECT_FALSE(game->fort_count_draw(4));
  g.root_ending_moves = 0;
  g.root_king_plies = 47;
  for (size_t p = 1; p <= 3; ++p) g.reversible[p] = 1;
  EXPECT_FALSE(game->fort_count_draw(3));  // 49 plies
  EXPECT_TRUE(game->fort_count_draw(4));   // 50
  g.reversible[2] = 0;                     // a man move on the path
  EXPECT_FALSE(game->fort_count_draw(4));
}

// Plays the legal move from-to at ply p; false when there is none.
bool play_at(ALTAI& g, int from, int to, int side, int p) {
  g.ply = p;
  const int n = g.generate_moves(side);
  for (int i = 0; i < n; ++i) {
    const Move m = g.move_list(p)[i];
    if (m.from == square_index(from) && m.to == square_index(to)) {
      g.make_move(m, side, p);
      return true;
    }
  }
  return false;
}

TEST(FortSearch, PliesTheMoveCountsLeave) {
  constexpr int kNone = Engine::kNoCountLimit;
  struct Case {
    const char* fen;
    int ending_plies, king_plies;  // counted before the root
    int left;
  };
  const Case at_root[] = {
      {"W:WK46,K28,33:BK5", 0, 0, 32},    // 16 moves each against the lone king
      {"W:WK46,K28,33:BK5", 20, 45, 12},  // a man: no 25 king moves
      {"W:WK46,K28,33:BK5", 32, 0, 0},    // the count has ended the game
      {"W:WK46,K28,K37:BK5", 20, 45, 5},  // kings only: the 25 king moves come first
      {"B:WK46,K28:BK5", 4, 0, 6},        // 5 moves each
      {"W:WK46,7:BK50", 9, 0, 1},
      {"W:WK46,K28:BK5,K10", 0, 30, 20},  // two against two: king moves only
      {"W:WK46,K28:BK5,K10", 0, 50, 0},
      {"W:WK46,31:B20,15", 7, 7, kNone},  // men on both sides
      {"W:W46,31:BK5", 7, 0, kNone},      // men alone against a king: no class
      {"B:WK46:BK5", 8, 0, 2},            // king against king
  };
  auto g = std::make_unique<HeadlessAltai>();
  ASSERT_EQ(g->set_profile(EngineProfile::kFort), "");
  for (const Case& c : at_root) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, p, error)) << c.fen;
    g->set_board(p.board);
    g->fort.root_ending_plies = c.ending_plies;
    g->fort.root_king_plies = c.king_plies;
    EXPECT_EQ(g->fort_plies_left(1, p.side), c.left) << c.fen;
  }

  // On the path. A capture begins a class: counted from it, whatever the
  // root's counts said.
  g->set_board(board_of("W:WK46,K28,33:BK1,23"));
  g->fort.root_ending_plies = 25;
  g->fort.root_king_plies = 40;
  ASSERT_TRUE(play_at(*g, 28, 19, kWhite, 1));
  ASSERT_TRUE(play_at(*g, 1, 7, kBlack, 2));
  ASSERT_TRUE(play_at(*g, 46, 41, kWhite, 3));
  EXPECT_EQ(g->fort_plies_left(4, kBlack), 32 - 2);
  // A promotion keeps the class and its count, and begins the king moves.
  g->set_board(board_of("W:WK46,7:BK50"));
  g->fort.root_ending_plies = 4;
  g->fort.root_king_plies = 0;
  ASSERT_TRUE(play_at(*g, 7, 1, kWhite, 1));
  ASSERT_TRUE(play_at(*g, 50, 44, kBlack, 2));
  EXPECT_EQ(g->fort_plies_left(3, kWhite), 10 - 4 - 2);
  // King moves along the path add to those before the root.
  g->set_board(board_of("W:WK46,K47,K48:BK1"));
  g->fort.root_ending_plies = 0;
  g->fort.root_king_plies = 40;
  ASSERT_TRUE(play_at(*g, 46, 41, kWhite, 1));
  ASSERT_TRUE(play_at(*g, 1, 7, kBlack, 2));
  EXPECT_EQ(g->fort_plies_left(3, kWhite), 50 - 42);
}

// A database win the move counts cut short is a draw in fort, at the
// evaluation and in the search; the standard profile keeps the database's
// score whatever the counts.
TEST(FortSearch, DatabaseWinsKeepToTheMoveCounts) {
  // The tables of two kings against one, and of king against king, solved here.
  testing_support::TempFolder folder;
  {
    EndgameGenerator generator;
    generator.generate_table(kDD);
    generator.generate_table(kDDD);
    for (int t : {kDD, kDDD}) {
      const int8_t* data = generator.table_data(t);
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      folder.write(kEndgameFiles[t].name,
                   std::vector<uint8_t>(bytes, bytes + kEndgameFiles[t].size));
    }
  }
  auto fort = std::make_unique<HeadlessAltai>();
  auto standard = std::make_unique<HeadlessAltai>();
  ASSERT_EQ(fort->set_profile(EngineProfile::kFort), "");
  {
    testing_support::WorkingFolder here(folder.path());
    ASSERT_GE(fort->load_endgame_tables(), 2);
    ASSERT_GE(standard->load_endgame_tables(), 2);
  }
  struct Case {
    const char* fen;  // two kings against a king: 5 moves each
    int ending_plies, king_plies;
    int score;  // for the side to move at the root
  };
  // White wins in 5 plies; Black loses in 2.
  const Case cases[] = {
      {"W:WK12,K28:BK6", 0, 0, 19994},  {"W:WK12,K28:BK6", 5, 0, 19994},
      {"W:WK12,K28:BK6", 6, 0, 0},      {"W:WK12,K28:BK6", 0, 45, 19994},
      {"W:WK12,K28:BK6", 0, 46, 0},     {"W:WK12,K28:BK6", 10, 0, 0},
      {"B:WK32,K37:BK46", 8, 0, -19997}, {"B:WK32,K37:BK46", 9, 0, 0},
  };
  for (const Case& c : cases) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(c.fen, p, error)) << c.fen;
    for (HeadlessAltai* g : {fort.get(), standard.get()}) {
      g->set_board(p.board);
      g->prepare_search(p.side);
      g->fort.root_ending_plies = c.ending_plies;
      g->fort.root_king_plies = c.king_plies;
      const int expected = g == fort.get() ? c.score : (c.fen[0] == 'W' ? 19994 : -19997);
      EXPECT_EQ(g->evaluate(1, p.side), expected)
          << c.fen << " " << c.ending_plies << "/" << c.king_plies << " "
          << profile_name(g->fort.profile);
    }
  }
  // The search at depth 2 reaches the database at its leaves, well before
  // the node where the count ends the game.
  for (int plies : {5, 6}) {
    fort->set_board(board_of("W:WK12,K28:BK6"));
    fort->prepare_search(kWhite);
    fort->fort.root_ending_plies = plies;
    fort->fort.root_king_plies = 0;
    fort->time_allocated = 1000000;
    fort->arm_clock();
    PvLine line{};
    const int score = fort->profile_search(1, 2, -kInfinity, kInfinity, kWhite, 0, 20, 0, line);
    if (plies == 5)
      EXPECT_GT(score, kDecided);
    else
      EXPECT_EQ(score, 0);
  }
}

TEST(FortGameFlow, DrawRulesEndTheGameOnlyInFort) {
  for (EngineProfile profile : {EngineProfile::kStandard, EngineProfile::kFort}) {
    Flow f;
    f.game->set_profile(profile, fort::kNoWeights);
    // Two persons moving kings back and forth: the third time the start
    // position comes back the game is drawn.
    f.new_game(3, kWhite, "ZeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeWeeee");
    const char* moves[] = {"46-41", "01-07", "41-46", "07-01", "46-41", "01-07", "41-46", "07-01"};
    for (const char* m : moves) ASSERT_TRUE(f.person_plays(m)) << m;
    f.run();
    if (profile == EngineProfile::kStandard) {
      EXPECT_TRUE(f.game->screen.messages.empty());
      EXPECT_EQ(f.game->entry_allowed, 1);
    } else {
      ASSERT_EQ(f.game->screen.messages.size(), 1u);
      EXPECT_EQ(f.game->screen.messages[0].text, "Match Nul\nNulle par répétition");
      EXPECT_EQ(f.game->last_result, 1);
      EXPECT_EQ(f.game->entry_allowed, 0);
    }
  }
}

TEST(FortTraining, SameGamesWhateverTheThreads) {
  fort::SelfPlayOptions o;
  o.games = 4;
  o.depth = 2;
  o.max_plies = 40;
  o.seed = 7;
  fort::SelfPlayStats one, three;
  o.threads = 1;
  const std::vector<fort::Sample> a = fort::self_play(o, one);
  o.threads = 3;
  const std::vector<fort::Sample> b = fort::self_play(o, three);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(fort::encode_samples(a), fort::encode_samples(b));
  EXPECT_EQ(one.plies, three.plies);
  // Another seed gives other openings.
  o.seed = 8;
  EXPECT_NE(fort::encode_samples(fort::self_play(o, three)), fort::encode_samples(a));

  std::vector<fort::Sample> back;
  ASSERT_TRUE(fort::decode_samples(fort::encode_samples(a), back));
  EXPECT_EQ(fort::encode_samples(back), fort::encode_samples(a));
  EXPECT_FALSE(fort::decode_samples(fort::encode_samples(a).substr(1), back));
  std::string one_more = fort::encode_samples(a);
  one_more[4 + 50] = 2;  // a side that is neither
  EXPECT_FALSE(fort::decode_samples(one_more, back));
  // Searched positions carry their score.
  EXPECT_TRUE(std::any_of(a.begin(), a.end(),
                          [](const fort::Sample& x) { return x.score != fort::kNoSampleScore; }));

  // The fit moves the weights, to the same values whatever the threads.
  fort::FitOptions fo;
  fo.epochs = 20;
  fo.holdout = 0.2;
  fort::FitReport r1, r3;
  fo.threads = 1;
  const std::vector<int32_t> w1 = fort::fit(a, fo, r1);
  fo.threads = 3;
  EXPECT_EQ(fort::fit(a, fo, r3), w1);
  EXPECT_EQ(r1.train_loss, r3.train_loss);
  EXPECT_TRUE(std::any_of(w1.begin() + fort::kPattern, w1.end(), [](int32_t v) { return v != 0; }));
}

TEST(FortTraining, FortSelfPlayIsReproducibleAndPlaysItsOwnEngine) {
  fort::SelfPlayOptions o;
  o.games = 3;
  o.depth = 4;
  o.max_plies = 60;
  o.seed = 11;
  fort::SelfPlayStats stats;
  o.threads = 1;
  const std::string standard = fort::encode_samples(fort::self_play(o, stats));
  o.profile = EngineProfile::kFort;
  const std::string plain = fort::encode_samples(fort::self_play(o, stats));
  o.threads = 3;
  EXPECT_EQ(fort::encode_samples(fort::self_play(o, stats)), plain);
  // Another search, then other weights: other moves or scores.
  EXPECT_NE(plain, standard);
  fort::Weights w;
  std::string error;
  ASSERT_TRUE(fort::decode_weights(fort::encode_weights(random_weights(5)), w, error)) << error;
  o.weights = &w;
  const std::string learned = fort::encode_samples(fort::self_play(o, stats));
  EXPECT_NE(learned, plain);
  o.threads = 1;
  EXPECT_EQ(fort::encode_samples(fort::self_play(o, stats)), learned);
}

}  // namespace
}  // namespace altai
