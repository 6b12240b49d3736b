// An external engine playing the game object's side: its move, its info
// lines, a stop while it thinks, and engines that fail leaving the game as it was.
#include <gtest/gtest.h>

#include <memory>

#include "hub/external_engine.h"
#include "game/altai.h"
#include "rules/fen.h"

namespace altai::hub {
namespace {

struct RecordingGame : HeadlessAltai {
  int infos = 0, pumps = 0;
  bool stop_on_info = false;
  void show_search_info(const SearchReport& r, const std::string& text) override {
    if (r.depth > 0 && !text.empty()) ++infos;
  }
  void pump_messages() override {
    ++pumps;
    if (stop_on_info && infos > 0) user_stop = 1;
  }
};

std::unique_ptr<RecordingGame> new_game() {
  auto g = std::make_unique<RecordingGame>();
  const Board start = initial_position().board;
  g->set_board(start);
  for (int s = 0; s < kSquares; ++s) g->record.block.start_position[s] = start[s];
  g->record.block.start_side = kWhite;
  // 32-28 played, Black's engine to move.
  const Move m = g->move_list(0)[g->find_move(kWhite, square_index(32), square_index(28))];
  g->record_move(m, kWhite);
  g->make_move(m, kWhite, 1);
  return g;
}

const std::string kOurEngine = std::string("'") + ALTAI_CLI + "' hub book=false";

TEST(ExternalEngine, PlaysTheEngineSideAndFillsTheReport) {
  auto game = new_game();
  game->fixed_allocation = 1;
  ExternalEngine engine;
  engine.set_command(kOurEngine);
  ASSERT_TRUE(engine.play(*game, kBlack)) << engine.error();
  EXPECT_EQ(game->record.block.cursor, 2);
  const Move played = game->record.moves[1];
  EXPECT_EQ(game->terrain[played.to], kBlackMan);
  EXPECT_EQ(game->terrain[played.from], kEmpty);
  EXPECT_GT(game->infos, 0);
  EXPECT_GT(game->pumps, 0);  // the window's events ran while it thought

  // A stop during a long think brings its move at once (a hang fails the test by its time-out).
  game->fixed_allocation = 100000;
  game->stop_on_info = true;
  game->infos = 0;
  ASSERT_TRUE(engine.play(*game, kWhite)) << engine.error();
  EXPECT_EQ(game->record.block.cursor, 3);
}

TEST(ExternalEngine, FailingEnginesLeaveTheGameAsItWas) {
  const char* commands[] = {
      "true",
      "/no/such/engine",
      "sh -c 'read a; echo wait; read b; echo ready; read c; read d; read e; read f; "
      "echo done move=50-45'",
      "sh -c 'read a; echo wait; read b; echo ready; read c; read d; read e; read f; exit 3'",
  };
  for (const char* command : commands) {
    auto game = new_game();
    game->fixed_allocation = 1;
    const Board before = game->terrain;
    ExternalEngine engine;
    engine.set_command(command);
    EXPECT_FALSE(engine.play(*game, kBlack)) << command;
    EXPECT_FALSE(engine.error().empty()) << command;
    EXPECT_EQ(game->record.block.cursor, 1) << command;
    EXPECT_EQ(game->terrain, before) << command;
  }
}

}  // namespace
}  // namespace altai::hub
