/*
 * Searches a fixed list of positions, written as FEN text, on the caller's game object and sums
 * their nodes and search time. Each position is set up as a game with no moves recorded, then
 * handed to machine_move. The caller's book, depth and allocation settings are put back at the
 * end; its board, record and table contents are not.
 */
#include "game/bench.h"

#include <chrono>
#include <string>

#include "rules/fen.h"

namespace altai {

const BenchPosition kBenchPositions[] = {
    {"initial", "W:W31-50:B1-20"},
    {"middlegame 18-18",
     "W:W26,28,31,32,33,34,35,36,37,38,40,42,44,45,47,48,49,50"
     ":B1,3,4,5,6,8,9,11,13,14,15,16,17,18,19,20,23,24"},
    {"middlegame 16-15",
     "W:W23,26,28,29,31,32,33,35,36,37,38,41,42,43,45,48:B3,4,6,8,9,11,12,13,14,15,16,17,18,19,25"},
    {"endgame 8-8", "W:W26,27,29,31,35,36,42,43:B6,8,9,12,16,20,24,25"},
    {"endgame 5-5", "W:W7,25,28,32,38:B14,15,19,31,41"},
    {"kings", "W:WK24,25,33:BK5,15,41"},
};
const int kBenchPositionCount =
    static_cast<int>(sizeof kBenchPositions / sizeof kBenchPositions[0]);

BenchResult run_bench(ALTAI& game, int depth) {
  using Clock = std::chrono::steady_clock;
  BenchResult result;
  const uint8_t book = game.bib_ouvertures;
  const int32_t limit = game.max_depth_limit;
  const int32_t allocation = game.fixed_allocation;
  game.tt_clear();  // the tables' first page faults, outside the timed searches
  for (int i = 0; i < kBenchPositionCount; ++i) {
    Position pos;
    std::string error;
    if (!read_fen(kBenchPositions[i].fen, pos, error)) continue;
    game.set_board(pos.board);
    // A move played through record_move advances the cursor and game_plies, so both restart at 0
    // for each position; a leftover ply would shift the horizon kept in table entries.
    game.record.block.cursor = 0;
    game.record.block.move_count = 0;
    game.game_plies = 0;
    game.bib_ouvertures = 0;
    game.max_depth_limit = depth;
    game.fixed_allocation = 1000000;
    const auto start = Clock::now();
    game.machine_move(pos.side);
    result.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    result.nodes += game.node_count;
  }
  game.bib_ouvertures = book;
  game.max_depth_limit = limit;
  game.fixed_allocation = allocation;
  return result;
}

}  // namespace altai
