#include "engine/endgame_four.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/endgame_generator.h"
#include "game/altai.h"
#include "rules/fen.h"
#include "tests/engine/data_folder.h"
#include "tests/engine/run_cli.h"

namespace altai {
namespace {

using testing_support::run_cli_in;
using testing_support::TempFolder;
using testing_support::WorkingFolder;

std::array<uint64_t, 5> sets_of(const Board& board) {
  std::array<uint64_t, 5> sets{};
  for (int s = 0; s < kSquares; ++s)
    if (board[s] != kEmpty) sets[board[s]] |= uint64_t{1} << s;
  return sets;
}

// The board turned half a turn with the colours swapped: the same position
// for the other side.
Board turned(const Board& board) {
  Board out{};
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t c = board[s];
    out[49 - s] = c == kWhiteMan    ? kBlackMan
                  : c == kWhiteKing ? kBlackKing
                  : c == kBlackMan  ? kWhiteMan
                  : c == kBlackKing ? kWhiteKing
                                    : kEmpty;
  }
  return out;
}

std::string fen_of(const Board& board, int side) {
  Position p;
  p.board = board;
  p.side = side;
  return write_fen(p);
}

Board board_of(const EndgamePosition& pos) {
  Board board{};
  for (int k = 0; k < pos.count; ++k) board[pos.squares[k]] = pos.codes[k];
  return board;
}

// Every entry read back from its position, as White and as Black holding
// the first side: the index is the one the probe computes, and it covers
// the table exactly (the last entry is a position too).
TEST(FourPieceIndex, EntriesAndSlotsAgree) {
  size_t total = 0;
  for (int t = 0; t < kFourTableCount; ++t) {
    SCOPED_TRACE(kFourTables[t].name);
    const size_t n = four_table_size(t);
    total += n;
    const FourMaterial& m = kFourTables[t];
    const bool same_material = m.first_kings == m.second_kings && m.first_men == m.second_men;
    size_t checked = 0;
    for (size_t i = 0; i < n; i += (i + 1 == n || i + 3001 < n) ? 3001 : n - 1 - i) {
      EndgamePosition pos;
      ASSERT_TRUE(endgame_position(four_table_id(t), i, pos));
      if (!endgame_entry_possible(pos)) continue;
      ++checked;
      const Board board = board_of(pos);
      FourSlot slot;
      ASSERT_TRUE(four_piece_slot(sets_of(board), pos.side, slot));
      EXPECT_EQ(slot.table, t);
      EXPECT_EQ(slot.index, i);
      EXPECT_FALSE(slot.mirrored);
      // The other colours: the same entry, on the turned board, unless the
      // two sides hold the same pieces (then White is the first side).
      FourSlot other;
      ASSERT_TRUE(four_piece_slot(sets_of(turned(board)), 1 - pos.side, other));
      EXPECT_EQ(other.table, t);
      if (same_material) {
        EndgamePosition back;
        ASSERT_TRUE(endgame_position(four_table_id(t), other.index, back));
        EXPECT_EQ(board_of(back), turned(board)) << i;
        EXPECT_FALSE(other.mirrored);
      } else {
        EXPECT_EQ(other.index, i);
        EXPECT_TRUE(other.mirrored);
      }
    }
    EXPECT_GT(checked, n / 3001 / 2);
    EndgamePosition pos;
    EXPECT_FALSE(endgame_position(four_table_id(t), n, pos));
  }
  EXPECT_EQ(total, size_t{53778300});
  EXPECT_EQ(four_table_size(0), size_t{19600 * 50 * 2});  // ddd_d

  // Material without a four-piece table.
  for (const char* fen : {"W:WK1,K2,K3:BK50,K49", "W:WK1,K2:BK50", "W:WK1,K2,K3,K4:B", "W:W:B"}) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(fen, p, error)) << fen;
    FourSlot slot;
    EXPECT_FALSE(four_piece_slot(sets_of(p.board), p.side, slot)) << fen;
  }
  EXPECT_EQ(four_table_by_name("dp_pp.egdb"), 11);
  EXPECT_EQ(four_table_by_name("dp_pp"), 11);
  EXPECT_EQ(four_table_by_name("pp_dp"), -1);
}

// The promotions a table leads into.
TEST(FourPieceIndex, DependenciesFollowPromotions) {
  EXPECT_TRUE(four_table_dependencies(four_table_by_name("ddd_d")).empty());
  EXPECT_TRUE(four_table_dependencies(four_table_by_name("dd_dd")).empty());
  // Black's man crowned: three kings against a king.
  EXPECT_EQ(four_table_dependencies(four_table_by_name("ddd_p")),
            std::vector<int>{four_table_by_name("ddd_d")});
  // King and man against two men: the second side's crowned man makes the
  // sides change roles in dd_dp.
  std::vector<int> want;
  for (const char* n : {"dd_dd", "dd_dp", "dd_pp", "dp_dp"}) want.push_back(four_table_by_name(n));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(four_table_dependencies(four_table_by_name("dp_pp")), want);
}

// Three kings against a king, solved with the nine tables it leads into,
// written and read back as the engine reads it.
class FourPieceTables : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    generator_ = new EndgameGenerator(3);
    generator_->generate_four({kDddD});
    folder_ = new TempFolder;
    std::string error;
    ASSERT_TRUE(generator_->write_files(folder_->path().string(), error)) << error;
    ASSERT_TRUE(generator_->write_four_files(folder_->path().string(), error)) << error;
  }
  static void TearDownTestSuite() {
    delete generator_;
    delete folder_;
    generator_ = nullptr;
    folder_ = nullptr;
  }

  void SetUp() override {
    WorkingFolder here(folder_->path());
    game = std::make_unique<HeadlessAltai>();
    ASSERT_EQ(game->load_endgame_tables(), kEndgameTableCount);
    ASSERT_EQ(tables.load(), 1);
    ASSERT_TRUE(tables.refused().empty());
  }

  // The score for side of the position on the board at ply, from the three-
  // or the four-piece tables.
  bool probe(int side, int ply, int& score) const {
    return game->endgame_probe(side, ply, score) ||
           tables.probe(game->piece_sets, side, ply, score);
  }

  static int set_position(ALTAI& g, const std::string& fen) {
    Position pos;
    std::string error;
    EXPECT_TRUE(read_fen(fen, pos, error)) << fen << ": " << error;
    g.set_board(pos.board);
    return pos.side;
  }

  static constexpr int kDddD = 0;
  static EndgameGenerator* generator_;
  static TempFolder* folder_;
  std::unique_ptr<HeadlessAltai> game;
  FourPieceDatabases tables;
};

EndgameGenerator* FourPieceTables::generator_ = nullptr;
TempFolder* FourPieceTables::folder_ = nullptr;

// The distance a score of ply 1 stands for, for the side to move: positive
// won, negative lost, 0 drawn.
int distance_of(int score) {
  if (score == 0) return 0;
  return score > 0 ? 20000 - score : -(20000 + score);
}

// Every entry of the table as the program reads it, against the moves of
// its position (the moves' positions looked up in this table and the
// three-piece ones): a win at v has a move to a loss of the opponent at
// v - 1 and none to a quicker one, a loss at v only moves to wins of the
// opponent, the longest at v - 1, a draw no move to a loss of the opponent
// and one to a draw. The values are thereby the game's: by induction on the
// distance every forced end is found at its distance, and nothing else.
TEST_F(FourPieceTables, EveryEntryAgreesWithItsMoves) {
  const int table = four_table_id(kDddD);
  const size_t n = four_table_size(kDddD);
  size_t failures = 0, wins = 0;
  int longest = 0;
  for (size_t i = 0; i < n && failures < 5; ++i) {
    const int v = tables.entry(kDddD, i);
    ASSERT_EQ(v, generator_->entry(table, i)) << "the file differs from the generator at " << i;
    EndgamePosition pos;
    ASSERT_TRUE(endgame_position(table, i, pos));
    if (!endgame_entry_possible(pos)) {
      if (v != kEndgameUnknown) ++failures;
      EXPECT_EQ(v, kEndgameUnknown) << "index " << i;
      continue;
    }
    game->set_board(board_of(pos));
    const int side = pos.side;
    const int own = side == kWhite ? v : -v;
    longest = std::max(longest, std::abs(v));
    wins += v > 0 ? 1 : 0;
    int score = 0;
    ASSERT_TRUE(probe(side, 1, score)) << i;
    ASSERT_EQ(distance_of(score), own) << i;

    game->ply = 0;
    const int count = game->generate_moves(side);
    const std::vector<Move> moves(game->move_list(0), game->move_list(0) + count);
    int quickest_loss = 1000, longest_win = 0;
    bool draw = false, only_wins = true;
    for (const Move& m : moves) {
      game->make_move(m, side, 0);
      int child = -1;  // the opponent's distance; -1 when it has no piece left
      if ((side == kWhite ? game->black_count : game->white_count) > 0) {
        int s1 = 0;
        ASSERT_TRUE(probe(1 - side, 1, s1)) << i;
        child = distance_of(s1);
      }
      game->unmake_move(m, 0, side);
      if (child < 0) quickest_loss = std::min(quickest_loss, -child);
      if (child == 0) draw = true;
      if (child <= 0) only_wins = false;
      if (child > 0) longest_win = std::max(longest_win, child);
    }
    bool ok;
    if (count == 0)
      ok = own == -1;
    else if (own > 0)
      ok = quickest_loss == own - 1;
    else if (own < 0)
      ok = only_wins && longest_win == -own - 1;
    else
      ok = quickest_loss == 1000 && draw;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "index " << i << " value " << v << " moves " << count << " quickest loss "
                    << quickest_loss << " longest win " << longest_win << " draw " << draw;
    }
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(longest, generator_->stats(table).longest);
  EXPECT_GT(wins, n / 10);
}

constexpr uint64_t kLongDiagonal = uint64_t{1} << 4 | uint64_t{1} << 9 | uint64_t{1} << 13 |
                                   uint64_t{1} << 18 | uint64_t{1} << 22 | uint64_t{1} << 27 |
                                   uint64_t{1} << 31 | uint64_t{1} << 36 | uint64_t{1} << 40 |
                                   uint64_t{1} << 45;  // squares 5 to 46

// Three kings against a king, as the players know it: a king holding the
// long diagonal cannot be driven off it, so with no capture at once the
// three kings only draw; the wins come from a capture or a king penned in.
TEST_F(FourPieceTables, ThreeKingsAgainstOne) {
  struct Case {
    const char* fen;
    int value;  // the first side's (the three kings')
    const char* why;
  } const cases[] = {
      {"W:WK1,K2,K3:BK46", 0, "the lone king holds the long diagonal"},
      {"B:WK1,K2,K3:BK46", 0, "the lone king holds the long diagonal"},
      {"W:WK1,K2,K3:BK7", 2, "1x12 takes the lone king at once"},
      {"B:WK46,K2,K3:BK5", 3,
       "the king in corner 5 only moves along the long diagonal, where 46 takes it"},
      {"W:WK46,K2,K3:BK5", 4, "White waits with a king of 2 or 3, then takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
    const int side = set_position(*game, c.fen);
    FourSlot slot;
    ASSERT_TRUE(four_piece_slot(game->piece_sets, side, slot));
    EXPECT_EQ(tables.entry(slot.table, slot.index), c.value);
  }

  // Every position of the kind: White to move without a capture, the black
  // king on the long diagonal and no white king there.
  size_t held = 0, drawn = 0;
  const size_t n = four_table_size(kDddD);
  for (size_t i = 1; i < n; i += 2) {
    EndgamePosition pos;
    endgame_position(four_table_id(kDddD), i, pos);
    if (!endgame_entry_possible(pos)) continue;
    game->set_board(board_of(pos));
    if ((game->piece_sets[kBlackKing] & kLongDiagonal) == 0 ||
        (game->piece_sets[kWhiteKing] & kLongDiagonal) != 0 || game->has_capture(kWhite))
      continue;
    ++held;
    const int v = tables.entry(kDddD, i);
    if (v == 0) {
      ++drawn;
      continue;
    }
    // A win: every move that keeps it offers Black a capture.
    EXPECT_GT(v, 0) << fen_of(game->terrain, kWhite);
    game->ply = 0;
    const int count = game->generate_moves(kWhite);
    const std::vector<Move> moves(game->move_list(0), game->move_list(0) + count);
    for (const Move& m : moves) {
      game->make_move(m, kWhite, 0);
      int score = 0;
      if (probe(kBlack, 1, score) && distance_of(score) == -(v - 1)) {
        EXPECT_TRUE(game->has_capture(kBlack)) << fen_of(game->terrain, kBlack);
      }
      game->unmake_move(m, 0, kWhite);
    }
  }
  EXPECT_GT(held, 10000u);
  EXPECT_GT(drawn, held * 9 / 10);
}

// The distance to the end of the game for the side to move, as the tables
// count it (+v won, -v lost), when the moves of the next depth plies force
// it; 0 otherwise. Every line is played out: no table, no pruning.
int forced_end(BoardState& g, int side, int depth, int ply) {
  g.ply = ply;
  const int count = g.generate_moves(side);
  if (count == 0) return -1;
  if (depth == 0) return 0;
  int quickest_win = 0, slowest_loss = 0;
  bool open = false;
  for (int m = 0; m < count; ++m) {
    const Move move = g.move_list(ply)[m];
    g.make_move(move, side, ply);
    const bool taken_all = (side == kWhite ? g.black_count : g.white_count) == 0;
    const int child = taken_all ? -1 : forced_end(g, 1 - side, depth - 1, ply + 1);
    g.unmake_move(move, ply, side);
    if (child < 0 && (quickest_win == 0 || 1 - child < quickest_win)) quickest_win = 1 - child;
    if (child > 0) slowest_loss = std::max(slowest_loss, child + 1);
    if (child == 0) open = true;
  }
  if (quickest_win != 0) return quickest_win;
  return open ? 0 : -slowest_loss;
}

// Positions spread over the table, and a few lost ones, played out to four
// plies: the forced ends are those of the table, at the table's distance,
// and nothing else ends.
TEST_F(FourPieceTables, PlayedOutEndsAsTheTableSays) {
  constexpr int kDepth = 4;
  std::vector<Position> positions;
  for (size_t i = 0; i < four_table_size(kDddD); i += 19603)
    for (size_t k = i; k < i + 2; ++k) {
      EndgamePosition pos;
      endgame_position(four_table_id(kDddD), k, pos);
      if (endgame_entry_possible(pos)) positions.push_back({board_of(pos), pos.side});
    }
  for (const char* fen : {"B:WK46,K2,K3:BK5", "B:WK46,K1,K2:BK5", "B:WK5,K49,K50:BK46"}) {
    Position p;
    std::string error;
    ASSERT_TRUE(read_fen(fen, p, error)) << fen;
    positions.push_back(p);
  }
  int ends[2] = {}, open = 0;
  for (const Position& p : positions) {
    SCOPED_TRACE(fen_of(p.board, p.side));
    game->set_board(p.board);
    int score = 0;
    ASSERT_TRUE(probe(p.side, 1, score));
    const int own = distance_of(score);
    const int played = forced_end(*game, p.side, kDepth, 0);
    EXPECT_EQ(played, std::abs(own) <= kDepth + 1 ? own : 0);
    if (played != 0)
      ++ends[played > 0 ? 1 : 0];
    else
      ++open;
  }
  EXPECT_GE(ends[0], 6);
  EXPECT_GT(ends[1], 40);
  EXPECT_GT(open, 100);
}
// The fort profile probes the table in its search as it probes the three-
// piece ones, and its report carries the database score; the standard
// profile does not read it.
TEST_F(FourPieceTables, FortSearchReadsTheTable) {
  // The longest win with White to move.
  size_t start = 0;
  int v = 0;
  for (size_t i = 1; i < four_table_size(kDddD); i += 2)
    if (tables.entry(kDddD, i) > v) {
      v = tables.entry(kDddD, i);
      start = i;
    }
  ASSERT_GT(v, 12);
  EndgamePosition pos;
  endgame_position(four_table_id(kDddD), start, pos);
  const Board board = board_of(pos);
  SCOPED_TRACE(fen_of(board, kWhite) + " value " + std::to_string(v));
  game->bib_ouvertures = 0;
  game->max_depth_limit = 4;
  game->fixed_allocation = 1000000;
  for (const EngineProfile profile : {EngineProfile::kFort, EngineProfile::kStandard}) {
    SCOPED_TRACE(profile_name(profile));
    EXPECT_EQ(game->set_profile(profile), "");
    if (profile == EngineProfile::kFort) game->fort.four_pieces = &tables;
    game->setup_position(3, kWhite, write_position_text(board));
    game->machine_move(kWhite);
    if (profile == EngineProfile::kFort) {
      EXPECT_EQ(game->report.score, endgame_score(v, 1));
      // The move played keeps the win one ply nearer.
      int score = 0;
      ASSERT_TRUE(tables.probe(game->piece_sets, kBlack, 1, score));
      EXPECT_EQ(distance_of(score), -(v - 1));
    } else {
      EXPECT_LT(std::abs(game->report.score), kDecided);
    }
  }
}

// A table file: read back whole; refused with its reason when its header,
// size or checksum is wrong, the other tables read all the same.
TEST(FourPieceFiles, BadFilesAreRefusedAndTheOthersRead) {
  const int t = four_table_by_name("ppp_p"), other = four_table_by_name("ddd_d");
  std::vector<int8_t> entries(four_table_size(t), 0);
  entries[7] = 5;
  entries[12345] = -9;
  const std::string good = encode_four_table(t, entries.data());
  ASSERT_EQ(good.size(), kFourHeaderSize + entries.size());
  const std::vector<int8_t> other_entries(four_table_size(other), 3);
  const std::string other_file = encode_four_table(other, other_entries.data());
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };

  TempFolder folder;
  folder.write("ddd_d.egdb", bytes(other_file));
  FourPieceDatabases db;
  // A position of each table: three men against a man, three kings against a king.
  Position men, kings;
  std::string error;
  ASSERT_TRUE(read_fen("W:W31,32,33:B10", men, error));
  ASSERT_TRUE(read_fen("W:WK1,K2,K3:BK50", kings, error));
  int score = 0;

  folder.write("ppp_p.egdb", bytes(good));
  {
    WorkingFolder here(folder.path());
    EXPECT_EQ(db.load(), 2);
  }
  EXPECT_TRUE(db.refused().empty());
  EXPECT_EQ(db.entry(t, 7), 5);
  EXPECT_EQ(db.entry(t, 12345), -9);
  EXPECT_TRUE(db.probe(sets_of(men.board), kWhite, 1, score));

  const auto with = [&good](size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  struct Bad {
    std::string file;
    const char* reason;
  } const cases[] = {
      {"", "not a four-piece database file"},
      {with(0, 'X'), "not a four-piece database file"},
      {with(8, 2), "version 2, expected 1"},
      {with(12, 1), "holds another material than ppp_p"},
      {with(16, static_cast<char>(good[16] + 2)), "entries, expected 1277100"},
      {good.substr(0, good.size() - 1), "shorter than its 1277100 entries"},
      {good + '\0', "longer than its 1277100 entries"},
      {with(kFourHeaderSize + 7, 6), "checksum does not match"},
      {other_file, "holds another material than ppp_p"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.reason);
    folder.write("ppp_p.egdb", bytes(b.file));
    {
      WorkingFolder here(folder.path());
      EXPECT_EQ(db.load(), 1);
    }
    ASSERT_EQ(db.refused().size(), 1u);
    EXPECT_EQ(db.refused()[0].rfind("ppp_p.egdb: ", 0), 0u) << db.refused()[0];
    EXPECT_NE(db.refused()[0].find(b.reason), std::string::npos) << db.refused()[0];
    EXPECT_FALSE(db.has(t));
    EXPECT_FALSE(db.probe(sets_of(men.board), kWhite, 1, score));
    EXPECT_TRUE(db.probe(sets_of(kings.board), kWhite, 1, score));
    EXPECT_EQ(score, endgame_score(3, 1));
  }
}

// altai-cli: the fort profile finds a table in the working folder, probes it
// and says when a file is refused; egdb probe reads it; a missing table is
// named with the other missing files.
TEST(FourPieceFiles, CommandLine) {
  TempFolder here;
  const int t = four_table_by_name("ddd_d");
  std::vector<int8_t> entries(four_table_size(t), 0);
  FourSlot slot;
  Position p;
  std::string error;
  ASSERT_TRUE(read_fen("W:WK1,K2,K3:BK50", p, error));
  ASSERT_TRUE(four_piece_slot(sets_of(p.board), kWhite, slot));
  entries[slot.index] = 9;
  const std::string file = encode_four_table(t, entries.data());
  here.write("ddd_d.egdb", std::vector<uint8_t>(file.begin(), file.end()));

  int status = -1;
  std::string out = run_cli_in(here.path(), "eval --profile fort W:WK1,K2,K3:BK50", status);
  EXPECT_EQ(status, 0);
  const std::string known = std::to_string(endgame_score(9, 0));
  EXPECT_NE(out.find(known + '\n'), std::string::npos) << out;
  // The others are missing unless the build made them beside the program.
  if (!std::filesystem::exists(std::filesystem::path(ALTAI_CLI).parent_path() / "pp_pp.egdb")) {
    EXPECT_NE(out.find("missing data files:"), std::string::npos) << out;
    EXPECT_NE(out.find("pp_pp.egdb"), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("ddd_d.egdb"), std::string::npos) << out;
  // The standard profile neither reads nor asks for it.
  out = run_cli_in(here.path(), "eval --profile standard W:WK1,K2,K3:BK50", status);
  EXPECT_EQ(out.find(std::to_string(endgame_score(9, 0))), std::string::npos) << out;
  EXPECT_EQ(out.find(".egdb"), std::string::npos) << out;

  out = run_cli_in(here.path(), "egdb probe W:WK1,K2,K3:BK50", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "table ddd_d.egdb\nindex " + std::to_string(slot.index) + "\nvalue 9\nscore " +
                     std::to_string(endgame_score(9, 1)) + "\n");
  // The same position with the colours changed.
  out = run_cli_in(here.path(), "egdb probe B:WK1:BK48,K49,K50", status);
  EXPECT_EQ(out, "table ddd_d.egdb (board turned)\nindex " + std::to_string(slot.index) +
                     "\nvalue 9\nscore " + std::to_string(endgame_score(9, 1)) + "\n");

  std::string bad = file;
  bad[kFourHeaderSize + 5] ^= 1;
  here.write("ddd_d.egdb", std::vector<uint8_t>(bad.begin(), bad.end()));
  out = run_cli_in(here.path(), "eval --profile fort W:WK1,K2,K3:BK50", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("fort: ddd_d.egdb: checksum does not match, the engine plays without it"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(std::to_string(endgame_score(9, 0))), std::string::npos) << out;

  struct Bad {
    const char* args;
    const char* message;
  } const cases[] = {
      {"egdb generate --table ddd_x", "no four-piece table ddd_x"},
      {"egdb generate --four --threads 0", "--threads must be a whole number from 1 to 64"},
      {"egdb generate . --four extra", "usage: altai-cli egdb"},
  };
  for (const Bad& b : cases) {
    out = run_cli_in(here.path(), b.args, status);
    EXPECT_EQ(status, 2) << b.args;
    EXPECT_NE(out.find(b.message), std::string::npos) << b.args << ": " << out;
  }
}
}  // namespace
}  // namespace altai
