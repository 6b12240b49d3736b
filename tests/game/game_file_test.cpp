// The game file: its bytes, a game saved and loaded back, every refused
// file leaving the live game exactly as it was, and a save that fails
// leaving the previous file whole.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/flow_support.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::Flow;
using test::sq;
using Bytes = std::string;
namespace fs = std::filesystem;

// A scratch folder of this test program, removed when the program ends.
fs::path temp_folder(const std::string& name) {
  struct Made {
    std::vector<fs::path> folders;
    ~Made() {
      std::error_code ec;
      for (const fs::path& f : folders) fs::remove_all(f, ec);
    }
  };
  static Made made;
  fs::path dir =
      fs::path(testing::TempDir()) / ("altai_gmz_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  made.folders.push_back(dir);
  return dir;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int32_t get32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

void set32(Bytes& b, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i)
    b[at + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// 1. 32-28 19-23 2. 28x19 14x23: White to move, two captures.
void opening(Flow& f, int mode) {
  f.new_game(3);
  for (const char* m : {"32-28", "19-23", "28x19", "14x23"}) ASSERT_TRUE(f.person_plays(m)) << m;
  f.game->game_mode = mode;
}

// Everything of the live game a load could touch.
struct Live {
  Bytes record;
  Board terrain, sav_terrain;
  int mode, human, engine, ply;
  std::array<int32_t, 2> elapsed, remaining;
  Bytes list0;
  int list0_count, entry_count;
  Bytes entry_paths;
  std::vector<std::string> lines;
  int selected;
  size_t messages;
  std::vector<std::pair<int, int>> queue;
  int32_t white_count, black_count, tempo_sum, square_sum;
  std::array<int32_t, 5> code_counts;
  std::array<uint64_t, 5> piece_sets;
  uint32_t key0, key1;
  bool operator==(const Live&) const = default;
};

Live live(const Flow& f) {
  const HeadlessGame& g = *f.game;
  Live l;
  l.record.assign(reinterpret_cast<const char*>(&g.record), sizeof g.record);
  l.terrain = g.terrain;
  l.sav_terrain = g.sav_terrain;
  l.mode = g.game_mode;
  l.human = g.human_side;
  l.engine = g.engine_side;
  l.ply = g.ply;
  l.elapsed = g.elapsed;
  l.remaining = g.remaining;
  l.list0_count = g.move_count(0);
  l.list0.assign(reinterpret_cast<const char*>(g.move_list(0)), sizeof(Move) * kMoveListCapacity);
  l.entry_count = g.entry_count;
  l.entry_paths.assign(reinterpret_cast<const char*>(g.entry_paths), sizeof g.entry_paths);
  l.lines = g.screen.lines;
  l.selected = g.screen.selected;
  l.messages = g.screen.messages.size();
  l.queue = f.queued();
  l.white_count = g.white_count;
  l.black_count = g.black_count;
  l.tempo_sum = g.tempo_sum;
  l.square_sum = g.square_sum;
  l.code_counts = g.code_counts;
  l.piece_sets = g.piece_sets;
  l.key0 = g.position_key[0];
  l.key1 = g.position_key[1];
  return l;
}

TEST(GameFile, AGameAtItsStartIs84BytesAndLoadsBack) {
  const fs::path dir = temp_folder("start");
  Flow f;
  const char* text = "zzzzzzzzzzzzzzzzzzzeeeeeeeeeeeewwwwwwwwwwwwwwwwwwW";
  f.new_game(1, kBlack, text);
  f.game->elapsed = {40, 300000};
  ASSERT_TRUE(f.game->save_game((dir / "a.gmz").string())) << f.game->file_error;
  const Bytes b = read_file(dir / "a.gmz");
  ASSERT_EQ(b.size(), 84u);
  for (int s = 0; s < kSquares; ++s) EXPECT_EQ(b[static_cast<size_t>(s)], f.game->terrain[s]);
  EXPECT_EQ(b[50] | b[51], 0);
  EXPECT_EQ(get32(b, 52), kBlack);
  EXPECT_EQ(get32(b, 56), 0);
  EXPECT_EQ(get32(b, 60), 0);
  EXPECT_EQ(Bytes(b, 64, 4), Bytes("\xE0\x93\x04\x00", 4));  // White: 300000, little-endian
  EXPECT_EQ(get32(b, 68), 40);
  EXPECT_EQ(get32(b, 72) | get32(b, 76), 0);
  EXPECT_EQ(get32(b, 80), 1);

  Flow g;
  g.new_game(3);
  g.person_plays_first(3);
  g.mailbox.clear();
  ASSERT_TRUE(g.game->load_game((dir / "a.gmz").string())) << g.game->file_error;
  EXPECT_EQ(write_position_text(g.game->terrain), text);
  EXPECT_EQ(g.game->record.block.start_side, kBlack);
  EXPECT_EQ(g.game->record.block.move_count, 0);
  EXPECT_EQ(g.game->game_mode, 1);
  EXPECT_EQ(g.game->elapsed, (std::array<int32_t, 2>{40, 300000}));
  EXPECT_TRUE(g.game->screen.lines.empty());  // the old game's lines are gone
  // Mode 1 with Black to move: the person's turn.
  EXPECT_EQ(g.queued(), (std::vector<std::pair<int, int>>{{kCmdHumanTurn, kBlack}}));
}

TEST(GameFile, MovesAreStoredAsTheyAreAndAllOfThemKept) {
  const fs::path dir = temp_folder("moves");
  Flow f;
  opening(f, 3);
  f.game->go_back();
  f.game->go_back();  // the record keeps its four moves, two on the board
  ASSERT_TRUE(f.game->save_game((dir / "b.gmz").string()));
  const Bytes b = read_file(dir / "b.gmz");
  ASSERT_EQ(b.size(), 84u + 4 * 24);
  EXPECT_EQ(get32(b, 56), 4);
  EXPECT_EQ(get32(b, 60), 2);
  EXPECT_EQ(get32(b, 80), 3);
  // 28x19 takes 23: from, to, captured list, value.
  const size_t m = 84 + 2 * 24;
  EXPECT_EQ(b[m], sq(28));
  EXPECT_EQ(b[m + 1], sq(19));
  EXPECT_EQ(b[m + 2], sq(23));
  EXPECT_EQ(b[m + 3], 0);
  EXPECT_EQ(b[m + 20], 1);
  EXPECT_EQ(b[84], sq(32));
  EXPECT_EQ(b[85], sq(28));
  EXPECT_EQ(b[86], 0);

  // Loading shows the last position, with the same move list.
  Flow g;
  ASSERT_TRUE(g.game->load_game((dir / "b.gmz").string())) << g.game->file_error;
  f.game->go_end(false);
  EXPECT_EQ(g.game->record.block.cursor, 4);
  EXPECT_EQ(g.game->terrain, f.game->terrain);
  EXPECT_EQ(g.game->sav_terrain, g.game->terrain);
  EXPECT_EQ(g.game->screen.lines, f.game->screen.lines);
  // Saved again, the file is the same but for the cursor.
  Bytes again = g.game->game_file_bytes();
  set32(again, 60, 2);
  EXPECT_EQ(again, b);
}

TEST(GameFile, ModeAndTurnAfterLoading) {
  struct Case {
    int mode, start_side;
    std::pair<int, int> posted;
  };
  // After four half-moves the side that started is to move again.
  const Case cases[] = {
      {1, kWhite, {kCmdEngineMove, kWhite}},
      {2, kWhite, {kCmdHumanTurn, kWhite}},
      {2, kBlack, {kCmdEngineMove, kBlack}},
      {3, kBlack, {kCmdHumanTurn, kBlack}},
  };
  const fs::path dir = temp_folder("mode");
  for (const Case& c : cases) {
    Flow f;
    f.new_game(3, c.start_side);
    f.person_plays_first(4);
    f.game->game_mode = c.mode;
    ASSERT_TRUE(f.game->save_game((dir / "c.gmz").string()));
    Flow g;
    ASSERT_TRUE(g.game->load_game((dir / "c.gmz").string()));
    EXPECT_EQ(g.game->game_mode, c.mode);
    EXPECT_EQ(g.game->human_side, c.mode == 1 ? kBlack : kWhite);
    EXPECT_EQ(g.queued(), (std::vector<std::pair<int, int>>{c.posted})) << c.mode;
  }
}

// A game loaded after another is the game loaded into a new object: the
// clocks' time left, the engine's count of half-moves and the person's move
// entry come from the file, not from the game that was there.
TEST(GameFile, ALoadAfterAnotherGameGivesTheSameGame) {
  const fs::path dir = temp_folder("sequence");
  // First a long game, its clocks well used; then a short one, which gives
  // the engine (Black, mode 2) the move.
  Flow a;
  a.new_game(3);
  a.person_plays_first(12);
  a.game->elapsed = {400, 300};
  a.game->game_mode = 1;
  ASSERT_TRUE(a.game->save_game((dir / "a.gmz").string()));
  Flow b;
  b.new_game(3);
  b.person_plays_first(5);
  b.game->elapsed = {25, 20};
  b.game->game_mode = 2;
  ASSERT_TRUE(b.game->save_game((dir / "b.gmz").string()));

  // Two minutes for two moves: at move 3 the time left decides the allocation.
  const auto with_control = [](Flow& f) {
    f.game->nb_minutes = 2;
    f.game->nb_coups = 2;
  };
  Flow fresh;
  with_control(fresh);
  ASSERT_TRUE(fresh.game->load_game((dir / "b.gmz").string()));
  Flow used;
  with_control(used);
  used.new_game(3);
  used.person_plays_first(2);
  used.run();  // White's turn prepared: its moves could be entered
  ASSERT_TRUE(used.game->load_game((dir / "a.gmz").string()));
  used.mailbox.clear();
  ASSERT_TRUE(used.game->load_game((dir / "b.gmz").string()));

  for (Flow* f : {&fresh, &used}) {
    const HeadlessGame& g = *f->game;
    const char* which = f == &fresh ? "fresh" : "used";
    EXPECT_EQ(g.remaining, (std::array<int32_t, 2>{110 - 25, 110 - 20})) << which;  // Black, White
    EXPECT_EQ(g.game_plies, 5) << which;
    EXPECT_EQ(f->queued(), (std::vector<std::pair<int, int>>{{kCmdEngineMove, kBlack}})) << which;
    // The engine is to move: nothing a person enters is played.
    EXPECT_FALSE(f->game->play_human_move(0)) << which;
  }
  EXPECT_EQ(used.game->allocate_time(kBlack), fresh.game->allocate_time(kBlack));
  EXPECT_EQ(used.game->game_file_bytes(), fresh.game->game_file_bytes());
}

TEST(GameFile, BlackFirstGameListsItsMovesAsDuringPlay) {
  const fs::path dir = temp_folder("black");
  Flow f;
  f.new_game(3, kBlack);
  f.person_plays_first(3);
  ASSERT_TRUE(f.game->save_game((dir / "d.gmz").string()));
  Flow g;
  ASSERT_TRUE(g.game->load_game((dir / "d.gmz").string()));
  EXPECT_EQ(g.game->screen.lines, f.game->screen.lines);
  ASSERT_EQ(g.game->screen.lines.size(), 2u);
  EXPECT_EQ(g.game->screen.lines[0].substr(0, 13), "  1 - ..-..  ");
}

TEST(GameFile, IgnoredBytesAndCaptureOrderAreAccepted) {
  // White's man on 33 takes 28 then 17; the file lists them the other way
  // round and has scratch in every byte the reader ignores.
  Board board{};
  board[sq(33)] = kWhiteMan;
  board[sq(28)] = board[sq(17)] = board[sq(1)] = kBlackMan;
  Flow f;
  f.new_game(3, kWhite, write_position_text(board));
  f.person_plays_first(1);
  ASSERT_TRUE(f.game->save_game((temp_folder("order") / "o.gmz").string()));
  Bytes b = f.game->game_file_bytes();
  ASSERT_EQ(b.size(), 84u + 24);
  ASSERT_EQ(b[86], sq(28));
  ASSERT_EQ(b[87], sq(17));
  std::swap(b[86], b[87]);
  b[50] = b[51] = 'x';
  set32(b, 60, 999);
  set32(b, 72, -1);
  set32(b, 76, 12345);
  for (size_t i = 84 + 5; i < 84 + 20; ++i) b[i] = 'y';  // past the terminator
  b[84 + 22] = b[84 + 23] = 'z';
  Flow g;
  ASSERT_TRUE(g.game->load_game_bytes(reinterpret_cast<const uint8_t*>(b.data()), b.size()))
      << g.game->file_error;
  EXPECT_EQ(g.game->terrain, f.game->terrain);
  EXPECT_EQ(g.game->record.block.cursor, 1);
  // Stored as the generator writes it: the same bytes as the game played.
  EXPECT_EQ(g.game->game_file_bytes(), f.game->game_file_bytes());
}

TEST(GameFile, RefusedFilesLeaveTheLiveGameAsItWas) {
  Flow source;
  opening(source, 2);
  source.game->elapsed = {30, 20};
  const Bytes good = [&] {
    source.game->save_game((temp_folder("refused") / "good.gmz").string());
    return source.game->game_file_bytes();
  }();
  ASSERT_EQ(good.size(), 84u + 4 * 24);

  struct Case {
    const char* name;
    void (*change)(Bytes&);
    const char* message;  // part of the reason given
  };
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "shorter than the 84-byte header"},
      {"short header", [](Bytes& b) { b.resize(83); }, "shorter than the 84-byte header"},
      {"truncated move", [](Bytes& b) { b.pop_back(); }, "4 moves make 180"},
      {"trailing byte", [](Bytes& b) { b.push_back(0); }, "4 moves make 180"},
      {"more moves announced", [](Bytes& b) { set32(b, 56, 5); }, "5 moves make 204"},
      {"count 301", [](Bytes& b) { set32(b, 56, 301); }, "move count 301"},
      {"negative count", [](Bytes& b) { set32(b, 56, -1); }, "move count -1"},
      {"piece code 5", [](Bytes& b) { b[9] = 5; }, "square 10"},
      {"piece code 9", [](Bytes& b) { b[40] = 9; }, "piece code 9"},
      {"side 2", [](Bytes& b) { set32(b, 52, 2); }, "side to move 2"},
      {"side -1", [](Bytes& b) { set32(b, 52, -1); }, "side to move -1"},
      {"mode 0", [](Bytes& b) { set32(b, 80, 0); }, "game mode 0"},
      {"mode 5", [](Bytes& b) { set32(b, 80, 5); }, "game mode 5"},
      {"negative clock", [](Bytes& b) { set32(b, 64, -5); }, "clock times"},
      {"clock past 99:59:59", [](Bytes& b) { set32(b, 68, 360000); }, "clock times"},
      {"illegal destination", [](Bytes& b) { b[84 + 24 + 1] = sq(28); }, "move 2 (19-28)"},
      {"quiet move when a capture is due",
       [](Bytes& b) {
         b[84 + 48 + 1] = sq(22);
         b[84 + 48 + 2] = 0;
       },
       "move 3 (28-22)"},
      {"wrong piece captured", [](Bytes& b) { b[84 + 48 + 2] = sq(24); }, "move 3"},
      {"origin off the board", [](Bytes& b) { b[84 + 72] = 200; }, "move 4 is not legal"},
      {"captured square off the board", [](Bytes& b) { b[84 + 48 + 2] = 222; }, "move 3 is not legal"},
      {"piece missing from the start", [](Bytes& b) { b[sq(32)] = 0; }, "move 1 (32-28)"},
      {"side swapped", [](Bytes& b) { set32(b, 52, kBlack); }, "move 1"},
  };
  const fs::path dir = temp_folder("refused");
  for (const Case& c : cases) {
    Bytes bad = good;
    c.change(bad);
    // The live game: another game under way, with its queue and lists.
    Flow f;
    f.new_game(3);
    f.person_plays_first(3);
    f.run();
    f.mailbox.post(kCmdTest99 + 1);
    const Live before = live(f);
    EXPECT_FALSE(f.game->load_game_bytes(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()))
        << c.name;
    EXPECT_NE(f.game->file_error.find(c.message), std::string::npos)
        << c.name << ": " << f.game->file_error;
    EXPECT_TRUE(live(f) == before) << c.name;

    // The same through the command, from a file: a message, nothing else.
    write_file(dir / "bad.gmz", bad);
    f.game->screen.open_file = (dir / "bad.gmz").string();
    f.mailbox.load_game_file();
    ASSERT_EQ(f.game->screen.messages.size(), 1u) << c.name;
    EXPECT_EQ(f.game->screen.messages[0].caption, "Reprendre une partie");
    EXPECT_NE(f.game->screen.messages[0].text.find("bad.gmz: "), std::string::npos);
    f.game->screen.messages.clear();
    EXPECT_TRUE(live(f) == before) << c.name;
  }

  // Files that cannot be read at all.
  Flow f;
  opening(f, 3);
  const Live before = live(f);
  EXPECT_FALSE(f.game->load_game((dir / "missing.gmz").string()));
  EXPECT_NE(f.game->file_error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(f.game->load_game(dir.string()));
  EXPECT_NE(f.game->file_error.find("cannot read"), std::string::npos);
  EXPECT_TRUE(live(f) == before);
  // The untouched file still loads.
  EXPECT_TRUE(f.game->load_game_bytes(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
  EXPECT_EQ(f.game->terrain, source.game->terrain);
}

TEST(GameFile, AFailedSaveLeavesThePreviousFileWhole) {
  const fs::path dir = temp_folder("save");
  const fs::path name = dir / "e.gmz";
  Flow f;
  f.new_game(3);
  ASSERT_TRUE(f.game->save_game(name.string()));
  const Bytes first = read_file(name);
  ASSERT_EQ(first.size(), 84u);

  // A longer game cannot be written whole under a 100-byte file size limit.
  opening(f, 3);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = f.game->save_game(name.string());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  // The message names the file asked for, not the temporary one.
  EXPECT_EQ(f.game->file_error, "cannot write " + name.string() + ": File too large");
  EXPECT_EQ(read_file(name), first);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // A folder that does not exist, and a name that is a folder.
  EXPECT_FALSE(f.game->save_game((dir / "no" / "f.gmz").string()));
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(f.game->save_game((dir / "sub").string()));
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // Now it can be written, through the command.
  f.game->screen.save_file = name.string();
  f.mailbox.save_game_file();
  EXPECT_TRUE(f.game->screen.messages.empty());
  EXPECT_EQ(read_file(name).size(), 84u + 4 * 24);
}

}  // namespace
}  // namespace altai
