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

#include "engine/fort.h"
#include "engine/fort_eval.h"
#include "engine/fort_time.h"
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

}  // namespace
}  // namespace altai
