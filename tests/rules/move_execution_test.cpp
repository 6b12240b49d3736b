// Making and taking back moves with every summary kept current; move kinds,
// capture paths, move texts, matching a move by its ends, recording moves.
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::describe;
using test::sq;

// Everything make_move and unmake_move keep current.
struct Summaries {
  // The piece code on each square; the summaries below follow from it, except taken_count, which
  // depends on the moves played.
  Board terrain;
  int32_t white_count, black_count;
  std::array<int32_t, 5> code_counts;
  std::array<std::array<int32_t, 7>, 2> zone_counts;
  std::array<int32_t, 2> taken_count;
  int32_t tempo_sum, square_sum;
  std::array<uint64_t, 5> piece_sets;
  std::array<uint32_t, 2> position_key;
  // The defaulted comparison takes in each member, so a new one is compared at once, but it must
  // also be added to snapshot and to differences.
  bool operator==(const Summaries&) const = default;
};

Summaries snapshot(const ALTAI& g) {
  // The values go in by position, so their order must be that of the members: white_count and
  // black_count have the same type, and swapping them would still compile. The two halves of
  // position_key are copied one by one into an array that compares by value.
  return {g.terrain,     g.white_count,
          g.black_count, g.code_counts,
          g.zone_counts, g.taken_count,
          g.tempo_sum,   g.square_sum,
          g.piece_sets,  {g.position_key[0], g.position_key[1]}};
}

// Names of the fields that differ.
std::string differences(const Summaries& a, const Summaries& b) {
  // Each differing field adds a space and its name; equal summaries give an empty text. It serves
  // the failure messages only, as the verdict comes from the comparison operator.
  std::string s;
  auto check = [&](bool same, const char* name) {
    if (!same) s += test::cat(" ", name);
  };
  check(a.terrain == b.terrain, "terrain");
  check(a.white_count == b.white_count, "white_count");
  check(a.black_count == b.black_count, "black_count");
  check(a.code_counts == b.code_counts, "code_counts");
  check(a.zone_counts == b.zone_counts, "zone_counts");
  check(a.taken_count == b.taken_count, "taken_count");
  check(a.tempo_sum == b.tempo_sum, "tempo_sum");
  check(a.square_sum == b.square_sum, "square_sum");
  check(a.piece_sets == b.piece_sets, "piece_sets");
  check(a.position_key == b.position_key, "position_key");
  return s;
}

// The summaries of game's board computed from scratch by a second object
// with the same square tables; taken_count has no from-scratch value.
Summaries recomputed(const ALTAI& game, HeadlessAltai& fresh) {
  // The tables go in before the board, so that the sums set_board works out use the tables of
  // game's phase and not those left from an earlier call. Since taken_count is copied, comparing
  // it here proves nothing; check_every_move tests it on its own.
  fresh.load_square_tables(game.phase);
  fresh.set_board(game.terrain);
  fresh.taken_count = game.taken_count;
  return snapshot(fresh);
}

// The kind make_move must return, worked out from the board before the move.
int expected_kind(const Board& b, const Move& m) {
  // Only the final square counts for promotion: indices 0 to 4 for White, 45 to 49 for Black. A
  // man that passes the far row in the middle of a capture stays a man. The parts add up: a man
  // that takes one man and promotes gives 128 + 64 + 1 = 193.
  const uint8_t code = b[m.from];
  const bool promotes = (code == kWhiteMan && m.to < 5) || (code == kBlackMan && m.to > 44);
  return (promotes ? kKindPromotion : 0) + (is_capture(m) ? kKindCapture + m.captured_value : 0);
}

// Shows how often the random games met the rarer cases, so that a run which never reached them
// cannot pass unnoticed.
struct Tally {
  int moves = 0, promotions = 0, promotions_with_capture = 0, king_captures = 0;
};

// Makes and takes back every move of the position, checking each summary,
// the kind and the capture path.
void check_every_move(ALTAI& game, HeadlessAltai& fresh, int side, int p, Tally& tally) {
  // The ply chooses the list that generate_moves fills, so it must be set first; the list is then
  // read through move_list(p).
  game.ply = p;
  const int n = game.generate_moves(side);
  // One snapshot serves the whole loop, because each move is taken back before the next is made.
  const Summaries before = snapshot(game);
  for (int i = 0; i < n; ++i) {
    const Move m = game.move_list(p)[i];
    const int captured = static_cast<int>(test::captured_numbers(m).size());
    const std::string what = test::cat(write_fen({before.terrain, side}), " ", describe(m));
    uint8_t path[kPathSize];
    // The path is rebuilt before the move is made, while the captured pieces still stand on the
    // board.
    game.capture_path(m, path);
    ASSERT_EQ(test::check_capture_path(before.terrain, side, m, path), "") << what;

    const int want_kind = expected_kind(before.terrain, m);
    const int kind = game.make_move_at(i, p, side);
    ASSERT_EQ(kind, want_kind) << what;
    // The kind is also kept in the undo slot of this ply.
    ASSERT_EQ(game.undo[static_cast<size_t>(p)].move_kind, kind) << what;
    const Summaries after = snapshot(game);
    // The summaries updated step by step must equal those worked out from the resulting board
    // alone.
    ASSERT_EQ(after, recomputed(game, fresh))
        << what << ":" << differences(after, recomputed(game, fresh));
    // taken_count counts pieces, not their value: taking a king adds 1 here although it adds 3 to
    // the move kind. Only the count of the side that moved may change.
    ASSERT_EQ(after.taken_count[side], before.taken_count[side] + captured) << what;
    ASSERT_EQ(after.taken_count[1 - side], before.taken_count[1 - side]) << what;
    game.unmake_move(m, p, side);
    const Summaries back = snapshot(game);
    ASSERT_EQ(back, before) << what << " after unmake:" << differences(back, before);

    ++tally.moves;
    tally.promotions += (kind & kKindPromotion) != 0;
    tally.promotions_with_capture += (kind & kKindPromotion) && captured > 0;
    tally.king_captures += is_king(before.terrain[m.from]) && captured > 0;
  }
}

TEST(MakeUnmake, RoundTripOverRandomGames) {
  // The second and third starts are one board with each side to move. Together with the fourth
  // they put men close to their promotion rows, which games from the initial position reach less
  // often.
  const char* starts[] = {
      "W:W31-50:B1-20",
      "W:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46:BK17,K24",
      "B:W6,9,10,11,20,21,22,23,30,K31,33,37,41,42,43,44,46:BK17,K24",
      "W:W12,13,14,15,26,28,33:B18,19,36,37,38,39,40",
  };
  std::mt19937 rng(1218);
  HeadlessAltai game, fresh;
  Tally tally;
  for (int phase = 0; phase < 4; ++phase)
    for (const char* fen : starts)
      for (int g = 0; g < 25; ++g) {
        const Position start = test::parse_fen(fen);
        game.load_square_tables(phase);
        game.set_board(start.board);
        game.taken_count = {0, 0};
        // Played moves, to take them all back at the end, newest first.
        struct Played {
          Move move;
          int side;
          Summaries before;
        };
        std::vector<Played> played;
        int side = start.side;
        // Each ply has its own move list and undo slot. The trial moves of check_every_move write
        // to slot p too, so the move really played is made after them and leaves its own data
        // there for the unwinding.
        for (int p = 1; p < kPlies; ++p) {
          check_every_move(game, fresh, side, p, tally);
          // A fatal failure in a helper leaves only the helper, so the test has to stop itself
          // here.
          if (testing::Test::HasFatalFailure()) return;
          const int n = game.move_count(p);
          if (n == 0) break;
          const Move m = game.move_list(p)[std::uniform_int_distribution<int>(0, n - 1)(rng)];
          // The snapshot is taken before the move is made, as the state its unmaking must bring
          // back.
          played.push_back({m, side, snapshot(game)});
          game.make_move(m, side, p);
          side = 1 - side;
        }
        // Plies started at 1, so the move of ply p is at index p - 1. Going from the newest down
        // gives each unmake_move the board its move left behind.
        for (int p = static_cast<int>(played.size()); p >= 1; --p) {
          const Played& x = played[static_cast<size_t>(p - 1)];
          game.unmake_move(x.move, p, x.side);
          ASSERT_EQ(snapshot(game), x.before)
              << fen << " unwinding ply " << p << ":" << differences(snapshot(game), x.before);
        }
      }
  // The games must have met the cases that matter.
  EXPECT_GT(tally.promotions, 100);
  EXPECT_GT(tally.promotions_with_capture, 10);
  EXPECT_GT(tally.king_captures, 100);
  // The counts go into the test report, where a fall towards the limits above can be seen.
  RecordProperty("moves", tally.moves);
  RecordProperty("promotions", tally.promotions);
  RecordProperty("promotions_with_capture", tally.promotions_with_capture);
  RecordProperty("king_captures", tally.king_captures);
}

// Finds the move of the list described as test::describe writes it.
int find_described(ALTAI& game, int side, int p, const std::string& text) {
  game.ply = p;
  const int n = game.generate_moves(side);
  for (int i = 0; i < n; ++i)
    if (describe(game.move_list(p)[i]) == text) return i;
  // The failure is noted without ending the test; callers see -1 and go on to their next case.
  ADD_FAILURE() << text << " not generated; list:\n" << describe(test::generate(game, side, p));
  return -1;
}

TEST(MakeUnmake, MoveKindsAndPromotion) {
  struct Case {
    const char* fen;
    const char* move;
    int kind;
    uint8_t placed;  // code on the destination after the move
  };
  // The braces hold the captured squares in the order taken. A captured man adds 1 to the kind and
  // a king 3: 14x03 over a king gives 128 + 64 + 3 = 195, and 27x47 over two men 128 + 64 + 2 =
  // 194.
  const Case cases[] = {
      {"W:W32:B1", "32-28 {}", 0, kWhiteMan},
      {"W:W6:B50", "06-01 {}", 128, kWhiteKing},
      {"B:W1:B41", "41-47 {}", 128, kBlackKing},
      {"W:W27:B22", "27x18 {22}", 65, kWhiteMan},
      {"W:W43:BK39", "43x34 {39}", 67, kWhiteMan},
      {"W:W32,38:BK27,24,33", "38x20 {33,24}", 66, kWhiteMan},
      {"W:W14:B9", "14x03 {9}", 193, kWhiteKing},
      {"W:W14:BK9", "14x03 {9}", 195, kWhiteKing},
      {"B:W32,42:B27", "27x47 {32,42}", 194, kBlackKing},
      {"W:W13:B7,8", "13x11 {8,7}", 66, kWhiteMan},      // passes square 2
      {"B:W41,42:B36", "36x38 {41,42}", 66, kBlackMan},  // passes square 47
      {"W:WK46,19:B37", "46x28 {37}", 65, kWhiteKing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position pos;
    auto game = test::game_at(c.fen, &pos);
    const int i = find_described(*game, pos.side, 2, c.move);
    if (i < 0) continue;
    const Move m = game->move_list(2)[i];
    const Summaries before = snapshot(*game);
    EXPECT_EQ(game->make_move_at(i, 2, pos.side), c.kind);
    EXPECT_EQ(game->terrain[m.to], c.placed);
    // This holds because no case here ends where it began; after a round trip such as 28x28 the
    // square would hold the moved piece.
    EXPECT_EQ(game->terrain[m.from], kEmpty);
    const uint8_t man = pos.side == kWhite ? kWhiteMan : kBlackMan;
    const int promoted = (c.kind & kKindPromotion) ? 1 : 0;
    // The king's code is the man's plus one, so a promotion moves one piece from the first count
    // to the next. Without promotion, as when a king moves, neither count changes.
    EXPECT_EQ(game->code_counts[man], before.code_counts[man] - promoted);
    EXPECT_EQ(game->code_counts[man + 1], before.code_counts[man + 1] + promoted);
    for (int n : test::captured_numbers(m)) EXPECT_EQ(game->terrain[sq(n)], kEmpty);
    game->unmake_move(m, 2, pos.side);
    EXPECT_EQ(snapshot(*game), before) << differences(snapshot(*game), before);
  }
}

TEST(CapturePath, RebuildsTheLandingSquares) {
  struct Case {
    const char* fen;
    const char* move;
    std::vector<int> path;  // square numbers, without the 255 end
  };
  // A quiet move gives just its two ends. The three captures of 37 and 29 share the turning square
  // 23 and differ only in where the king stops. In 28x28 the man comes back to its start, so that
  // square stands at both ends of the path. In the last case the man on 11 is not part of the
  // capture.
  const Case cases[] = {
      {"W:W32:B1", "32-28 {}", {32, 28}},
      {"W:W27:B22", "27x18 {22}", {27, 18}},
      {"W:W33:B28,17", "33x11 {28,17}", {33, 22, 11}},
      {"B:W41,42:B36", "36x38 {41,42}", {36, 47, 38}},
      {"W:WK46:B37,29", "46x34 {37,29}", {46, 23, 34}},
      {"W:WK46:B37,29", "46x40 {37,29}", {46, 23, 40}},
      {"W:WK46:B37,29", "46x45 {37,29}", {46, 23, 45}},
      // Two pieces on one line: the square just behind the first.
      {"W:WK46:B23,37", "46x05 {37,23}", {46, 32, 5}},
      {"W:W28:B12,13,22,23", "28x28 {23,13,12,22}", {28, 19, 8, 17, 28}},
      {"W:WK46:B11,20,28,34", "46x43 {28,20,34}", {46, 14, 25, 43}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    Position pos;
    auto game = test::game_at(c.fen, &pos);
    const int i = find_described(*game, pos.side, 0, c.move);
    if (i < 0) continue;
    uint8_t path[kPathSize];
    game->capture_path(game->move_list(0)[i], path);
    std::vector<int> got;
    // The path holds indices from 0, so 1 is added to get square numbers. The bound on k keeps the
    // loop inside the array should the end mark be missing.
    for (int k = 0; k < kPathSize && path[k] != kPathEnd; ++k) got.push_back(path[k] + 1);
    EXPECT_EQ(got, c.path);
    // Checked apart from the squares, because the loop also stops at kPathSize without having met
    // an end mark.
    EXPECT_EQ(path[c.path.size()], kPathEnd);
  }
}

TEST(MoveText, TwoDigitSquaresAndSeparator) {
  EXPECT_EQ(square_text(0), "01");
  EXPECT_EQ(square_text(9), "10");
  EXPECT_EQ(square_text(49), "50");
  Move quiet{};
  quiet.from = sq(35);
  quiet.to = sq(30);
  EXPECT_EQ(move_text(quiet), "35-30");
  quiet.from = sq(5);
  quiet.to = sq(10);
  EXPECT_EQ(move_text(quiet), "05-10");
  Move capture{};
  capture.from = sq(1);
  capture.to = sq(12);
  // One captured square is enough to turn the separator into an x; captured_value is left as
  // initialised.
  capture.captured[0] = sq(7);
  EXPECT_EQ(move_text(capture), "01x12");
}

TEST(FindMove, TakesTheFirstGeneratedMatch) {
  // 46x6 and 46x50 can each be played taking two different sets of men.
  auto game = test::game_at("W:W46:B11,12,13,14,21,22,23,24,31,32,33,34,41,42,43,44");
  for (int to : {6, 50}) {
    // The result is an index into the list of ply 0, which must be read before another generation
    // replaces it.
    const int i = game->find_move(kWhite, sq(46), sq(to));
    ASSERT_GE(i, 0) << to;
    EXPECT_EQ(game->ply, 0);
    const Move* list = game->move_list(0);
    EXPECT_EQ(list[i].from, sq(46));
    EXPECT_EQ(list[i].to, sq(to));
    bool other = false;
    for (int j = 0; j < game->move_count(0); ++j) {
      const bool ends = list[j].from == sq(46) && list[j].to == sq(to);
      if (j < i) {
        EXPECT_FALSE(ends) << "an earlier entry matches";
      }
      // Entries with the same ends count as a second choice only if their result differs. Without
      // such an entry, taking the first match or a later one would make no difference and the test
      // would show nothing.
      if (j > i && ends && !same_result(list[j], list[i])) other = true;
    }
    EXPECT_TRUE(other) << "the position should hold a second capture with the same ends";
  }
  EXPECT_EQ(game->find_move(kWhite, sq(46), sq(41)), -1);  // captures are compulsory
  // Square 46 holds a white man, so no move of Black can start there.
  EXPECT_EQ(game->find_move(kBlack, sq(46), sq(6)), -1);
}

// Keeps what record_move passes to list_move as texts, so that the tests can read the move number
// and the list line of each recorded move.
class RecordingAltai : public HeadlessAltai {
 public:
  void list_move(const Move& move, int side, int number, int line) override {
    listed.push_back(
        test::cat(move_text(move), " side ", side, " number ", number, " line ", line));
  }
  std::vector<std::string> listed;
};

// Plays the first generated move of side and records it; returns it.
Move play_first(RecordingAltai& game, int side) {
  // The moves are not taken back one by one, so ply 0 can be used again for each of them. The move
  // is copied out of the list before it is made, and it must be made and recorded with the same
  // side.
  game.ply = 0;
  EXPECT_GT(game.generate_moves(side), 0);
  const Move m = game.move_list(0)[0];
  game.make_move(m, side, 0);
  game.record_move(m, side);
  return m;
}

TEST(RecordMove, NumbersAndSteppingBack) {
  RecordingAltai game;
  const Position start = test::parse_fen("B:W31-50:B1-20");
  game.set_board(start.board);
  game.record.block.start_side = kBlack;
  game.record.block.cursor = 0;
  game.record.block.move_count = 0;
  const Move first = play_first(game, kBlack);  // 16-21
  play_first(game, kWhite);                     // 35-30
  play_first(game, kBlack);                     // 16 left free: 11-16
  EXPECT_EQ(game.record.block.move_count, 3);
  EXPECT_EQ(game.record.block.cursor, 3);
  EXPECT_EQ(game.game_plies, 3);
  // White's move opens a new number. When Black starts, his first move is number 1 alone, and
  // White's reply is already number 2, which Black's next move shares. Lines count single moves
  // from 0.
  EXPECT_EQ(game.listed, (std::vector<std::string>{"16-21 side 0 number 1 line 0",
                                                   "35-30 side 1 number 2 line 1",
                                                   "11-16 side 0 number 2 line 2"}));

  // Back to after Black's first move; a different White move replaces the rest.
  game.set_board(start.board);
  // The board and the cursor are set back separately and must agree: one move made, cursor at 1.
  game.make_move(first, kBlack, 0);
  game.record.block.cursor = 1;
  const int i = game.find_move(kWhite, sq(31), sq(26));
  ASSERT_GE(i, 0);
  const Move other = game.move_list(0)[i];
  game.make_move(other, kWhite, 0);
  game.record_move(other, kWhite);
  // Recording at cursor 1 cuts off the moves behind it, so three moves become two, not four, and
  // game_plies follows.
  EXPECT_EQ(game.record.block.move_count, 2);
  EXPECT_EQ(game.record.block.cursor, 2);
  EXPECT_EQ(game.game_plies, 2);
  EXPECT_TRUE(same_move(game.record.moves[0], first));
  EXPECT_TRUE(same_move(game.record.moves[1], other));
  EXPECT_EQ(game.listed.back(), "31-26 side 1 number 2 line 1");
}

TEST(RecordMove, WhiteStartNumbering) {
  RecordingAltai game;
  game.set_board(test::parse_fen("W:W31-50:B1-20").board);
  game.record.block.start_side = kWhite;
  game.record.block.cursor = 0;
  play_first(game, kWhite);
  play_first(game, kBlack);
  play_first(game, kWhite);
  ASSERT_EQ(game.listed.size(), 3u);
  EXPECT_NE(game.listed[0].find("number 1 line 0"), std::string::npos) << game.listed[0];
  EXPECT_NE(game.listed[1].find("number 1 line 1"), std::string::npos) << game.listed[1];
  EXPECT_NE(game.listed[2].find("number 2 line 2"), std::string::npos) << game.listed[2];
}

}  // namespace
}  // namespace altai
