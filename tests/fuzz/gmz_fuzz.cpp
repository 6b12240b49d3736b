// Fuzz entry point: the game-file loader on any bytes, into a game under way.
// A refused file must leave that game exactly as it was; an accepted one
// must give a consistent game whose own file loads back to the same bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_flow.h"

namespace {

using altai::HeadlessGame;

void require(bool ok) {
  if (!ok) std::abort();
}

struct Snapshot {
  std::string record;
  altai::Board terrain, sav_terrain;
  int mode, human, engine, ply, list0_count;
  std::array<int32_t, 2> elapsed;
  std::string list0;
  std::vector<std::string> lines;
  int32_t white_count, black_count, tempo_sum, square_sum;
  std::array<uint64_t, 5> piece_sets;
  uint32_t key0, key1;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const HeadlessGame& g) {
  Snapshot s;
  s.record.assign(reinterpret_cast<const char*>(&g.record), sizeof g.record);
  s.terrain = g.terrain;
  s.sav_terrain = g.sav_terrain;
  s.mode = g.game_mode;
  s.human = g.human_side;
  s.engine = g.engine_side;
  s.ply = g.ply;
  s.list0_count = g.move_count(0);
  s.elapsed = g.elapsed;
  s.list0.assign(reinterpret_cast<const char*>(g.move_list(0)),
                 sizeof(altai::Move) * altai::kMoveListCapacity);
  s.lines = g.screen.lines;
  s.white_count = g.white_count;
  s.black_count = g.black_count;
  s.tempo_sum = g.tempo_sum;
  s.square_sum = g.square_sum;
  s.piece_sets = g.piece_sets;
  s.key0 = g.position_key[0];
  s.key1 = g.position_key[1];
  return s;
}

// A game of a few moves, the person to move next.
HeadlessGame* game_under_way() {
  auto* g = new HeadlessGame;
  g->setup_position(3, altai::kWhite, altai::kInitialPositionText);
  for (int i = 0; i < 5; ++i) {
    g->prepare_human_turn(i % 2 == 0 ? altai::kWhite : altai::kBlack);
    g->play_human_move(g->entry_count - 1);
  }
  g->prepare_human_turn(altai::kBlack);
  return g;
}

bool load(HeadlessGame& g, const std::string& bytes) {
  return g.load_game_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeadlessGame* game = game_under_way();  // one object for every run, never freed
  const Snapshot before = snapshot(*game);
  if (!game->load_game_bytes(data, size)) {
    require(!game->file_error.empty() && game->file_error.find('\n') == std::string::npos);
    require(snapshot(*game) == before);
    return 0;
  }
  const altai::GameRecordBlock& b = game->record.block;
  require(b.move_count >= 0 && b.move_count <= altai::kMaxGameMoves);
  require(b.cursor == b.move_count);
  require(b.start_side == 0 || b.start_side == 1);
  require(game->game_mode >= 1 && game->game_mode <= 4);
  require(game->terrain == game->sav_terrain);
  require(size == 84 + 24 * static_cast<size_t>(b.move_count));
  require(std::memcmp(data, b.start_position, sizeof b.start_position) == 0);
  // Its own file loads back to the same game.
  const std::string bytes = game->game_file_bytes();
  require(bytes.size() == size);
  const Snapshot loaded = snapshot(*game);
  require(load(*game, bytes));
  require(game->game_file_bytes() == bytes);
  require(snapshot(*game) == loaded);
  return 0;
}
