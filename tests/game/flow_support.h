// A game object running the headless flow with its mailbox, and helpers to
// play persons' moves through the posted commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_flow.h"
#include "game/mailbox.h"

namespace altai::test {

struct Flow {
  std::unique_ptr<HeadlessGame> game = std::make_unique<HeadlessGame>();
  D_BAL mailbox{*game};
  // terrain after each half-move played through person_plays, [0] the start.
  std::vector<Board> boards;

  void new_game(int mode, int side = kWhite,
                std::string_view text = kInitialPositionText) {
    game->setup_position(mode, side, text);
    boards.assign(1, game->terrain);
  }

  // Runs every queued command (also those the commands post), at most limit.
  int run(int limit = 100) {
    int n = 0;
    while (n < limit && mailbox.dispatch_one()) ++n;
    return n;
  }

  // The commands waiting, as (code, parameter) pairs.
  std::vector<std::pair<int, int>> queued() const {
    std::vector<std::pair<int, int>> out;
    for (const DeferredCommand& c : mailbox.queued()) out.emplace_back(c.code, c.parameter);
    return out;
  }

  // The person to move plays entry (or the legal move written text) once the
  // queued commands have run; false when that move is not there.
  bool person_plays(int entry) {
    run();
    if (!game->play_human_move(entry)) return false;
    boards.push_back(game->terrain);
    return true;
  }
  bool person_plays(const std::string& text) {
    run();
    for (int i = 0; i < game->entry_count; ++i)
      if (move_text(game->move_list(0)[i]) == text) return person_plays(i);
    return false;
  }
  // The first legal move, n times.
  void person_plays_first(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(person_plays(0)) << "half-move " << i;
  }

  std::string recorded(int k) const { return move_text(game->record.moves[k]); }
};

}  // namespace altai::test
