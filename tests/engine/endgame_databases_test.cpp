#include "engine/endgame_databases.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/altai.h"
#include "rules/fen.h"
#include "tests/engine/data_folder.h"

namespace altai {
namespace {

using testing_support::TempFolder;
using testing_support::WorkingFolder;

constexpr uint8_t kUnknownByte = 0x80;  // -128

std::vector<uint8_t> table_bytes(int table, uint8_t fill = kUnknownByte) {
  return std::vector<uint8_t>(kEndgameFiles[table].size, fill);
}

void set_position(ALTAI& g, const char* fen) {
  Position pos;
  std::string error;
  ASSERT_TRUE(read_fen(fen, pos, error)) << fen << ": " << error;
  g.set_board(pos.board);
}

class EndgameDatabases : public testing::Test {
 protected:
  std::unique_ptr<HeadlessAltai> g = std::make_unique<HeadlessAltai>();
  TempFolder folder;

  int load() {
    WorkingFolder here(folder.path());
    return g->load_endgame_tables();
  }
  // Probes both sides; returns false when either has no result.
  bool probe_both(int ply, int& white, int& black) {
    return g->endgame_probe(kWhite, ply, white) && g->endgame_probe(kBlack, ply, black);
  }
};

// Every material case, direct and turned. The entry for the first side to
// move (index + 1) holds 7, the other (index) -9; any other entry of the
// file is unknown, so a wrong index or table gives no result.
TEST_F(EndgameDatabases, EveryCaseReadsItsEntry) {
  struct Case {
    const char* fen;
    int table;
    size_t index;  // s = 0
    int first;     // colour holding the table's first side
  };
  const Case cases[] = {
      {"W:WK1:BK50", kDD, 0 * 100 + 49 * 2, kWhite},
      {"W:WK10:B30", kDP, 9 * 100 + 29 * 2, kWhite},
      {"B:W26:BK46", kDP, 4 * 100 + 24 * 2, kBlack},  // 49 - 45, 49 - 25
      {"W:W35:B16", kPP, 34 * 100 + 15 * 2, kWhite},
      {"W:WK3,K40:BK22", kDDD, 2 * 5000 + 39 * 100 + 21 * 2, kWhite},
      {"W:WK25:BK10,K30", kDDD, 40 * 5000 + 20 * 100 + 25 * 2, kBlack},  // 40, 20, 25
      {"W:WK44,K5:B12", kDDP, 4 * 5000 + 43 * 100 + 11 * 2, kWhite},
      {"W:W33:BK2,K49", kDDP, 48 * 5000 + 1 * 100 + 17 * 2, kBlack},
      {"W:W10,K40:BK1", kDPD, 39 * 5000 + 9 * 100 + 0 * 2, kWhite},  // king first, man second
      {"W:WK20:B41,K7", kDPD, 43 * 5000 + 9 * 100 + 30 * 2, kBlack},
      {"W:WK45,31:B6", kDPP, 44 * 5000 + 30 * 100 + 5 * 2, kWhite},
      {"W:W38:BK3,21", kDPP, 47 * 5000 + 29 * 100 + 12 * 2, kBlack},
      {"W:W27,48:BK13", kPPD, 26 * 5000 + 47 * 100 + 12 * 2, kWhite},
      {"W:WK50:B8,19", kPPD, 42 * 5000 + 31 * 100 + 0 * 2, kBlack},
      {"W:W36,47:B15", kPPP, 35 * 5000 + 46 * 100 + 14 * 2, kWhite},
      {"W:W29:B2,24", kPPP, 48 * 5000 + 26 * 100 + 21 * 2, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    for (const EndgameFile& f : kEndgameFiles) folder.remove(f.name);
    auto bytes = table_bytes(c.table);
    bytes[c.index + 1] = 7;
    bytes[c.index] = static_cast<uint8_t>(-9);
    folder.write(kEndgameFiles[c.table].name, bytes);
    EXPECT_EQ(load(), 1);
    set_position(*g, c.fen);
    int white = 0, black = 0;
    ASSERT_TRUE(probe_both(3, white, black));
    // First side to move: it wins in 7. Second side to move: the first side
    // loses in 9, so the side to move scores the win.
    EXPECT_EQ(c.first == kWhite ? white : black, 20000 - 7 - 2);
    EXPECT_EQ(c.first == kWhite ? black : white, 20000 - 9 - 2);
  }
}

TEST_F(EndgameDatabases, ScoresRankWinsByDistanceAndPly) {
  struct Case {
    int v, ply, score;
  } const cases[] = {{5, 3, 19993}, {-5, 3, -19993}, {1, 1, 19999}, {0, 7, 0},
                     {127, 1, 19873}, {-127, 10, -19864}, {-1, 1, -19999}};
  auto bytes = table_bytes(kDD);
  folder.write("d_d.fin", bytes);
  for (const Case& c : cases) {
    bytes[99] = static_cast<uint8_t>(c.v);  // WK1 BK50, White to move
    folder.write("d_d.fin", bytes);
    load();
    set_position(*g, "W:WK1:BK50");
    int score = 12345;
    ASSERT_TRUE(g->endgame_probe(kWhite, c.ply, score)) << c.v;
    EXPECT_EQ(score, c.score) << "v " << c.v << " ply " << c.ply;
  }
}

TEST_F(EndgameDatabases, UnknownEntriesAndOtherMaterialGiveNoResult) {
  for (int t = 0; t < kEndgameTableCount; ++t) folder.write(kEndgameFiles[t].name, table_bytes(t, 5));
  EXPECT_EQ(load(), kEndgameTableCount);
  int score = 0;
  const char* unknown_material[] = {
      "W:WK1,K2,K3:BK50",  // four pieces
      "W:W31,32,33:B1",    // four pieces
      "W:WK1,K2:B",        // one side only
      "W:WK1:B",           // a single piece
      "W:W:B",             // empty board
  };
  for (const char* fen : unknown_material) {
    set_position(*g, fen);
    EXPECT_FALSE(g->endgame_probe(kWhite, 1, score)) << fen;
    EXPECT_FALSE(g->endgame_probe(kBlack, 1, score)) << fen;
  }
  set_position(*g, "W:WK1,K2:BK50");
  ASSERT_TRUE(g->endgame_probe(kWhite, 1, score));
  EXPECT_EQ(score, 19995);

  // An entry of -128 is no result, even when the rest of the table is known.
  auto bytes = table_bytes(kDDD, 5);
  bytes[endgame_index(0, 1, 49, 1)] = kUnknownByte;
  folder.write("dd_d.fin", bytes);
  load();
  EXPECT_FALSE(g->endgame_probe(kWhite, 1, score));
  EXPECT_TRUE(g->endgame_probe(kBlack, 1, score));
}

TEST_F(EndgameDatabases, MissingAndShortFilesLeaveEntriesUnknown) {
  int score = 0;
  // Built in a folder without files: nothing known.
  EXPECT_EQ(load(), 0);
  set_position(*g, "W:WK1:BK50");
  EXPECT_FALSE(g->endgame_probe(kWhite, 1, score));

  // A file of 100 bytes fills the first 100 entries only.
  std::vector<uint8_t> short_file(100, 3);
  folder.write("d_d.fin", short_file);
  EXPECT_EQ(load(), 0);
  EXPECT_TRUE(g->endgame_probe(kWhite, 1, score));  // index 99
  EXPECT_EQ(score, 19997);
  set_position(*g, "W:WK2:BK50");  // index 199
  EXPECT_FALSE(g->endgame_probe(kWhite, 1, score));

  // Reading again after the file went forgets what it held.
  folder.remove("d_d.fin");
  EXPECT_EQ(load(), 0);
  set_position(*g, "W:WK1:BK50");
  EXPECT_FALSE(g->endgame_probe(kWhite, 1, score));
}

// Each file lands at its own offset: a table read from another file's
// place would give the value of that file.
TEST_F(EndgameDatabases, FilesLandAtTheirOffsets) {
  for (int t = 0; t < kEndgameTableCount; ++t)
    folder.write(kEndgameFiles[t].name, table_bytes(t, static_cast<uint8_t>(t + 1)));
  EXPECT_EQ(load(), kEndgameTableCount);
  const char* one_per_table[kEndgameTableCount] = {
      "W:WK1:BK50",    "W:WK1:B40",      "W:W31:B20",     "W:WK1,K2:BK50", "W:WK1,K2:B20",
      "W:WK1,31:BK50", "W:WK1,31:B20",   "W:W31,32:BK50", "W:W31,32:B20",
  };
  for (int t = 0; t < kEndgameTableCount; ++t) {
    set_position(*g, one_per_table[t]);
    int score = 0;
    ASSERT_TRUE(g->endgame_probe(kWhite, 1, score)) << one_per_table[t];
    EXPECT_EQ(score, 20000 - (t + 1)) << kEndgameFiles[t].name;
  }
}

}  // namespace
}  // namespace altai
