// Fuzz entry point: the game-file loader on any bytes, into a game under way.
// A refused file must leave that game exactly as it was; an accepted one
// must give a consistent game whose own file loads back to the same bytes,
// with nothing left of the game before it (time left, the engine's count of
// half-moves, a person's move entry).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_flow.h"

namespace {

using altai::HeadlessGame;

// A failed check names itself, so that a finding says what went wrong.
void check(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "gmz_fuzz.cpp:%d: check failed: %s\n", line, what);
  std::abort();
}
#define require(condition) check((condition), #condition, __LINE__)

// The game as its users see it. Move list 0 counts by its moves: the bytes
// past its end and past each move's captured squares are generator scratch,
// left as earlier generations left them.
struct Snapshot {
  std::string record;
  altai::Board terrain, sav_terrain;
  int mode, human, engine, ply, list0_count;
  std::array<int32_t, 2> elapsed, remaining;
  int game_plies, entry_allowed, entry_count;
  std::vector<std::string> list0;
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
  s.remaining = g.remaining;
  s.game_plies = g.game_plies;
  s.entry_allowed = g.entry_allowed;
  s.entry_count = g.entry_count;
  for (int i = 0; i < s.list0_count; ++i) {
    const altai::Move& m = g.move_list(0)[i];
    s.list0.push_back(altai::move_text(m) + ":" +
                      std::string(reinterpret_cast<const char*>(m.captured),
                                  static_cast<size_t>(altai::captured_count(m))) +
                      static_cast<char>(m.captured_value));
  }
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

// Every byte of the game position's list, of the last list (where the loader
// replays a file's moves) and of the generator's scratch: what a refused file
// must not touch at all.
std::string scratch(const HeadlessGame& g) {
  constexpr size_t kListBytes = sizeof(altai::Move) * altai::kMoveListCapacity;
  std::string s(reinterpret_cast<const char*>(g.move_list(0)), kListBytes);
  s.append(reinterpret_cast<const char*>(g.move_list(altai::kPlies - 1)), kListBytes);
  s.append(reinterpret_cast<const char*>(g.captured_list), sizeof g.captured_list);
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
  const std::string scratch_before = scratch(*game);
  if (!game->load_game_bytes(data, size)) {
    require(!game->file_error.empty() && game->file_error.find('\n') == std::string::npos);
    require(snapshot(*game) == before);
    require(scratch(*game) == scratch_before);
    return 0;
  }
  const altai::GameRecordBlock& b = game->record.block;
  require(b.move_count >= 0 && b.move_count <= altai::kMaxGameMoves);
  require(b.cursor == b.move_count);
  require(b.start_side == 0 || b.start_side == 1);
  require(game->game_mode >= 1 && game->game_mode <= 4);
  require(game->terrain == game->sav_terrain);
  require(game->game_plies == b.move_count && game->entry_allowed == 0);
  for (size_t s = 0; s < 2; ++s)
    require(game->remaining[s] == altai::kBudgetSecondsPerMinute * game->nb_minutes - game->elapsed[s]);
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
