// The game flow: turns by mode, the person's turn, navigation through the
// record, the replay, the move list, the labels and the end of the game.
#include <cstring>

#include "support/language.h"
#include "tests/game/flow_support.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::Flow;
using Queue = std::vector<std::pair<int, int>>;

// Passes a whole game through Flow, which holds the game and its mailbox, and checks what each
// step leaves in the queue, the record, the board and the screen. Turns are handed over by posting
// commands, not by playing at once, so the tests usually clear the mailbox after set-up, act, and
// read the queue before anything runs it. f.run() dispatches the waiting commands where their
// effect is wanted. Navigation and replay are compared with f.boards[n], the position after n
// half-moves.
TEST(NextTurn, PostsTheCommandOfTheMode) {
  struct Case {
    int mode, side;
    Queue expected;
  };
  const Case cases[] = {
      {1, kWhite, {{kCmdEngineMove, kWhite}}}, {1, kBlack, {{kCmdHumanTurn, kBlack}}},
      {2, kWhite, {{kCmdHumanTurn, kWhite}}},  {2, kBlack, {{kCmdEngineMove, kBlack}}},
      {3, kWhite, {{kCmdHumanTurn, kWhite}}},  {3, kBlack, {{kCmdHumanTurn, kBlack}}},
      {4, kWhite, {{kCmdEngineMove, kWhite}}}, {4, kBlack, {{kCmdEngineMove, kBlack}}},
      {0, kWhite, {}},                         {5, kBlack, {}},
  };
  Flow f;
  // One Flow serves all cases: new_game resets the game and posts a first turn, which is cleared
  // so that the queue holds only what next_turn adds. Modes 0 and 5 lie outside the four known
  // ones and must post nothing.
  for (const Case& c : cases) {
    f.new_game(3);
    f.mailbox.clear();
    f.game->game_mode = c.mode;
    f.game->next_turn(c.side);
    EXPECT_EQ(f.queued(), c.expected) << "mode " << c.mode << " side " << c.side;
  }
}

TEST(NextTurn, DemoStopsSilentlyAt298MovesAndWhenTheSideCannotMove) {
  Flow f;
  f.new_game(4);
  f.mailbox.clear();
  // Only the cursor is moved, to reach the limit without playing. At 297 the engine is still asked
  // for a move; at 298 the turn ends with no command, no message and no game over counted.
  f.game->record.block.cursor = 297;
  f.game->next_turn(kWhite);
  EXPECT_EQ(f.queued(), (Queue{{kCmdEngineMove, kWhite}}));
  f.mailbox.clear();
  f.game->record.block.cursor = 298;
  f.game->next_turn(kWhite);
  EXPECT_TRUE(f.queued().empty());
  EXPECT_TRUE(f.game->screen.messages.empty());
  EXPECT_EQ(f.game->game_over_count, 0);

  // Black has no piece: it loses, announced once, and nothing is posted.
  f.game->setup_position(4, kBlack, "wwwwweeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
  // setup_position passes the turn itself, so the loss shows without a call to next_turn. Result 2
  // is a win for White.
  EXPECT_TRUE(f.queued().empty());
  EXPECT_EQ(f.game->last_result, 2);
  ASSERT_EQ(f.game->screen.messages.size(), 1u);
  EXPECT_EQ(f.game->screen.messages[0].caption, "Fin de la partie");
  EXPECT_EQ(f.game->screen.messages[0].text, "Blancs gagnent");
}

// A new game in mode whose engine answers at once, the mailbox empty.
void quick_engine_game(Flow& f, int mode) {
  f.new_game(mode);
  f.game->fixed_allocation = 1;
  f.game->max_depth_limit = 2;
  f.game->bib_ouvertures = 0;
  // Cleared last, because new_game has already posted the first turn.
  f.mailbox.clear();
}

// Engine requests left waiting by a navigation or a new game during a move,
// one for each side, would each be valid in its turn and play on together.
TEST(EngineRequests, TheNewestReplacesTheWaitingOnesAndTheDemonstrationStopsAt298) {
  Flow f;
  quick_engine_game(f, 4);
  // A request for each side waits with a person's turn between them. next_turn must remove both
  // engine requests, whatever their side, keep the person's turn in its place and add its own
  // request at the end.
  f.mailbox.post(kCmdEngineMove, kBlack);
  f.mailbox.post(kCmdHumanTurn, kWhite);
  f.mailbox.post(kCmdEngineMove, kWhite);
  f.game->next_turn(kWhite);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}, {kCmdEngineMove, kWhite}}));

  // Two moves before the demonstration's end, White to move.
  f.mailbox.clear();
  // Both counters jump together so that the cursor stands at the end of the record. The board is
  // not touched and stays at the start of the game, which is why it is saved below as the
  // referee's starting point.
  f.game->record.block.cursor = f.game->record.block.move_count = kDemoMoveLimit - 2;
  ASSERT_EQ(f.game->side_after(kDemoMoveLimit - 2), kWhite);
  const Board before = f.game->terrain;
  // If one of these three survived next_turn, it would be played beside the fresh request. With a
  // single request left, White moves, Black answers, the limit is reached and the queue runs dry.
  f.mailbox.post(kCmdEngineMove, kBlack);
  f.mailbox.post(kCmdEngineMove, kWhite);
  f.mailbox.post(kCmdEngineMove, kBlack);
  f.game->next_turn(kWhite);
  f.run();
  EXPECT_EQ(f.game->record.block.cursor, kDemoMoveLimit);
  EXPECT_EQ(f.game->record.block.move_count, kDemoMoveLimit);
  // The board is the record's: the two recorded moves from where it stood.
  HeadlessGame referee;
  referee.set_board(before);
  // Entry n of the record is the half-move that takes the cursor from n to n + 1, so the entries
  // at limit - 2 and limit - 1 are the two just played, White's first.
  referee.make_move(f.game->record.moves[kDemoMoveLimit - 2], kWhite, 0);
  referee.make_move(f.game->record.moves[kDemoMoveLimit - 1], kBlack, 0);
  EXPECT_EQ(f.game->terrain, referee.terrain);
  EXPECT_TRUE(f.mailbox.empty());
}

TEST(EngineRequests, AFullRecordTakesNoMoreMoves) {
  Flow f;
  quick_engine_game(f, 1);
  f.game->record.block.cursor = f.game->record.block.move_count = kMaxGameMoves;
  const Board before = f.game->terrain;
  // The request is made for the side really to move, so that the full record is the only ground
  // for ignoring it.
  const int side = f.game->side_after(kMaxGameMoves);
  f.mailbox.post(kCmdEngineMove, side);
  f.run();
  EXPECT_EQ(f.game->terrain, before);
  EXPECT_EQ(f.game->record.block.cursor, kMaxGameMoves);
}

TEST(NextTurn, AFullRecordEndsAPersonsGameWithAMessage) {
  Flow f;
  f.new_game(3);
  f.mailbox.clear();
  // In mode 3 reaching the end of the record is reported with an error message, whereas the
  // demonstration stops at its own limit without one.
  f.game->record.block.cursor = kMaxGameMoves;
  f.game->next_turn(kWhite);
  EXPECT_TRUE(f.queued().empty());
  ASSERT_EQ(f.game->screen.messages.size(), 1u);
  EXPECT_EQ(f.game->screen.messages[0].icon, MessageIcon::Error);
}

TEST(SetupPosition, StartsAnEmptyRecordWithSidesByMode) {
  struct Case {
    int mode, human, engine;
  };
  // The sides are set even where one kind of player has both: mode 3 gets the same pair as mode 2,
  // and mode 4 the same as mode 1.
  for (const Case c : {Case{1, kBlack, kWhite}, Case{2, kWhite, kBlack}, Case{3, kWhite, kBlack},
                       Case{4, kBlack, kWhite}}) {
    Flow f;
    // A game in progress first, so that the reset shows.
    f.new_game(3);
    f.person_plays_first(3);
    f.game->elapsed = {40, 50};
    f.game->screen.set_label(ViewLabel::Lbl_Note, "+0.50");
    f.mailbox.clear();

    // With 19 white men instead of 20, this board differs from the initial one, so a board left
    // over from the earlier game could not pass the checks below.
    const char* text = "zzzzzzzzzzzzzzzzzzzzeeeeeeeeeewwwwwwwwwwwwwwwwwwwe";
    f.game->setup_position(c.mode, kBlack, text);
    const GameRecordBlock& b = f.game->record.block;
    EXPECT_EQ(b.move_count, 0);
    EXPECT_EQ(b.cursor, 0);
    EXPECT_EQ(b.start_side, kBlack);
    // The OR is zero only if both squares are zero, which shows that the first move of the earlier
    // game was wiped and not just hidden by move_count.
    EXPECT_EQ(f.game->record.moves[0].from | f.game->record.moves[0].to, 0);
    EXPECT_EQ(write_position_text(f.game->terrain), text);
    EXPECT_EQ(0, std::memcmp(b.start_position, f.game->terrain.data(), kSquares));
    EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
    EXPECT_EQ(f.game->game_mode, c.mode);
    EXPECT_EQ(f.game->human_side, c.human);
    EXPECT_EQ(f.game->engine_side, c.engine);
    EXPECT_EQ(f.game->elapsed, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(f.game->remaining[kWhite], 55 * f.game->nb_minutes);
    EXPECT_TRUE(f.game->screen.lines.empty());
    EXPECT_EQ(f.game->screen.label(ViewLabel::Lbl_Note), "");
    EXPECT_EQ(f.game->white_count, 19);
    // Black is to move, so modes 2 and 4 pass its turn to the engine, and modes 1 and 3 to a
    // person.
    const int black_cmd = c.mode == 2 || c.mode == 4 ? kCmdEngineMove : kCmdHumanTurn;
    EXPECT_EQ(f.queued(), (Queue{{black_cmd, kBlack}})) << "mode " << c.mode;
  }
}

TEST(HumanTurn, EntryTableHoldsTheCapturePathOfEveryMove) {
  // White man on 33 takes 28 and 17 (landing on 22, then 11); the other
  // white man on 48 cannot take, so the capture is the only move.
  Flow f;
  Board b{};
  b[test::sq(33)] = kWhiteMan;
  b[test::sq(48)] = kWhiteMan;
  b[test::sq(28)] = kBlackMan;
  b[test::sq(17)] = kBlackMan;
  b[test::sq(1)] = kBlackMan;
  f.new_game(3, kWhite, write_position_text(b));
  // new_game only posts the person's turn; the entry table is filled when that command runs.
  f.run();
  ASSERT_EQ(f.game->entry_count, 1);
  EXPECT_EQ(f.game->entry_allowed, 1);
  // The length counts the starting square and the two landings, 33, 22 and 11. The end mark that
  // follows them in the table is not counted, and the captured squares 28 and 17 do not appear.
  EXPECT_EQ(f.game->entry_path_length, 3);
  const uint8_t expected[] = {test::sq(33), test::sq(22), test::sq(11), kPathEnd};
  EXPECT_EQ(0, std::memcmp(f.game->entry_paths[0], expected, sizeof expected));
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblTrait), "Trait aux Blancs");
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblNoCoup), "Coup n° 1");

  // A side without a move loses when its turn is prepared.
  f.new_game(3, kBlack, "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeew");
  f.run();
  // No entry is opened for the side that has just lost.
  EXPECT_EQ(f.game->entry_allowed, 0);
  EXPECT_EQ(f.game->last_result, 2);
}

TEST(SideToMove, LabelsPassThroughTheLanguageLookup) {
  Flow f;
  f.new_game(3);
  f.person_plays_first(4);
  // The language lines outlive a Flow, so they are cleared before use and again once the labels
  // are written, or the French labels expected by other tests would come out translated.
  ClearLanguageLines();
  AddLanguageLine("trait aux noirs=Black to move");
  AddLanguageLine("Coup=Move");
  AddLanguageLine("n°=no.");
  f.game->show_side_to_move(kBlack);
  ClearLanguageLines();
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblTrait), "Black to move");
  // "Coup" and "n°" are looked up separately, and the number is added: after four half-moves the
  // next one belongs to move 4 / 2 + 1 = 3. The lower-case key for the other label also shows that
  // the lookup ignores case.
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblNoCoup), "Move no. 3");
  EXPECT_EQ(f.game->white_to_move_shown, 0);
}

TEST(Navigation, BackInModeTwoReturnsToThePersonsMoveInModeThreeTakesOneBack) {
  for (const int mode : {2, 3}) {
    Flow f;
    f.new_game(3);
    f.person_plays_first(2);  // White's first move and Black's reply
    // The moves are entered in mode 3, where a person plays both sides and no engine is needed.
    // The mode under test is set only afterwards.
    f.game->game_mode = mode;
    f.mailbox.clear();
    const int side = f.game->go_back();
    // From cursor 2, mode 2 steps over the engine's reply as well, 2 - 2 = 0 with White to move,
    // while mode 3 goes to 2 - 1 = 1 with Black to move. The later moves stay in the record, so
    // move_count remains 2.
    const int back = mode == 2 ? 0 : 1;
    EXPECT_EQ(side, mode == 2 ? kWhite : kBlack) << "mode " << mode;
    EXPECT_EQ(f.game->record.block.cursor, back);
    EXPECT_EQ(f.game->record.block.move_count, 2);
    EXPECT_EQ(f.game->terrain, f.boards[back]);
    EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
    EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, side}}));
  }
}

TEST(Navigation, NowhereToGoChangesNothing) {
  Flow f;
  f.new_game(3);
  f.person_plays_first(3);
  f.game->game_mode = 2;
  f.game->go_back();  // cursor 1
  f.mailbox.clear();
  // Taken at cursor 1 of a record of three half-moves, to be compared once the cursor has gone to
  // the end and come back.
  const GameRecord before = f.game->record;
  const Board board = f.game->terrain;
  EXPECT_EQ(f.game->go_back(), -1);  // 1 - 2 < 0
  f.game->go_end(false);
  EXPECT_EQ(f.game->go_forward(), -1);  // already at the end
  EXPECT_EQ(f.game->record.block.cursor, 3);
  // Neither the two refused steps nor go_end(false) hands the turn to anyone.
  EXPECT_TRUE(f.queued().empty());
  // The first call goes from 3 to 1 and the second is refused, so the board must be the one saved
  // at cursor 1.
  f.game->go_back();
  f.game->go_back();
  EXPECT_EQ(0, std::memcmp(&before.moves, &f.game->record.moves, sizeof before.moves));
  EXPECT_EQ(f.game->terrain, board);
}

TEST(Navigation, StartInModeOneKeepsTheEnginesFirstMove) {
  Flow f;
  f.new_game(3);
  f.person_plays_first(4);
  f.game->game_mode = 1;
  f.mailbox.clear();
  // In mode 1 the engine has White, so the earliest position in which the person moves comes after
  // one half-move. In mode 2 below the person has White and the start is cursor 0.
  EXPECT_EQ(f.game->go_start(), kBlack);
  EXPECT_EQ(f.game->record.block.cursor, 1);
  EXPECT_EQ(f.game->terrain, f.boards[1]);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kBlack}}));

  f.game->game_mode = 2;
  f.mailbox.clear();
  EXPECT_EQ(f.game->go_start(), kWhite);
  EXPECT_EQ(f.game->terrain, f.boards[0]);
  // The end, without handing the move over.
  f.mailbox.clear();
  // The side to move is still returned, although with false no turn is posted for it.
  EXPECT_EQ(f.game->go_end(false), kWhite);
  EXPECT_EQ(f.game->terrain, f.boards[4]);
  EXPECT_TRUE(f.queued().empty());
  // Forward in mode 2 from the start goes two half-moves.
  f.game->go_start();
  EXPECT_EQ(f.game->go_forward(), kWhite);
  EXPECT_EQ(f.game->terrain, f.boards[2]);
}

TEST(Navigation, GoToMoveStopsBeforeTheChosenLinesMoveForThePerson) {
  struct Case {
    int start_side, person, line, target;
  };
  const Case cases[] = {
      {kWhite, kWhite, 1, 2},  // the position before White's move of line 2
      {kWhite, kBlack, 1, 3},  // before Black's reply on line 2
      {kWhite, kWhite, 9, 5},  // past the end: the end of the record
      {kWhite, kWhite, -3, 0},
      {kBlack, kBlack, 0, 0},
      {kBlack, kWhite, 1, 3},
  };
  for (const Case& c : cases) {
    Flow f;
    f.new_game(3, c.start_side);
    f.person_plays_first(5);
    f.mailbox.clear();
    const int side = f.game->go_to_move(c.line, c.person);
    EXPECT_EQ(f.game->record.block.cursor, c.target) << "line " << c.line;
    EXPECT_EQ(f.game->terrain, f.boards[static_cast<size_t>(c.target)]);
    // After an even number of half-moves the starting side is to move again; after an odd number
    // it is the other, which 1 - side gives.
    EXPECT_EQ(side, c.target % 2 == 0 ? c.start_side : 1 - c.start_side);
    EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, side}}));
  }
}

TEST(Replay, StopButtonAfterKMovesLeavesThatPosition) {
  for (const int k : {1, 4, 6}) {
    Flow f;
    f.new_game(3);
    f.person_plays_first(6);
    int shown = 0;
    f.game->on_show_move = [&](const Move&, int) {
      // The stop is set from inside the replay, while the k-th move is being shown. The replay
      // must notice it before the next move, so shown stays at k; for k = 6 the stop falls on the
      // last move.
      if (++shown == k) f.game->user_stop = 1;
    };
    f.game->replay_delay = 2;
    f.mailbox.clear();
    f.game->replay_game();
    EXPECT_EQ(shown, k);
    EXPECT_EQ(f.game->record.block.cursor, k);
    // Stopping leaves the rest of the record in place, so the person may still go forward.
    EXPECT_EQ(f.game->record.block.move_count, 6);
    EXPECT_EQ(f.game->terrain, f.boards[static_cast<size_t>(k)]);
    EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
    EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, k % 2 == 0 ? kWhite : kBlack}}));
  }
}

TEST(Replay, CommandRunsTheWholeGameFromTheStart) {
  Flow f;
  f.new_game(2);
  // Mode 3 lasts only while the four half-moves are entered by hand for both sides; mode 2 is the
  // one that the replay has to keep.
  f.game->game_mode = 3;
  f.person_plays_first(4);
  f.game->game_mode = 2;
  // Leaves the cursor at 2, so the four sides seen below prove that the replay first returns to
  // the start.
  f.game->go_back();
  f.game->user_stop = 1;  // cleared by the replay
  std::vector<int> sides;
  f.game->on_show_move = [&](const Move&, int side) { sides.push_back(side); };
  f.mailbox.clear();
  f.mailbox.replay();
  EXPECT_EQ(sides, (std::vector<int>{kWhite, kBlack, kWhite, kBlack}));
  EXPECT_EQ(f.game->game_mode, 2);
  EXPECT_EQ(f.game->terrain, f.boards[4]);
  // Going to the start hands the move to nobody but the person (mode 3
  // meanwhile); the end of the replay hands White's move to the person.
  EXPECT_EQ(f.queued().back(), (std::pair<int, int>{kCmdHumanTurn, kWhite}));
}

TEST(MoveList, LinesHoldWhiteThenBlackAndANewMoveCutsTheRest) {
  // Back to White's second move from four and from five half-moves, and
  // another move played there: the record and the list end with it.
  for (const int played : {4, 5}) {
    Flow f;
    f.new_game(3);
    f.person_plays_first(played);
    // A reference, so the later checks see the list as it stands after the cut.
    const auto& lines = f.game->screen.lines;
    // Two half-moves share a line, rounded up: four fill 5 / 2 = 2 lines and five need 6 / 2 = 3.
    ASSERT_EQ(lines.size(), static_cast<size_t>((played + 1) / 2));
    EXPECT_EQ(lines[0], "  1 - " + f.recorded(0) + "  " + f.recorded(1));
    // White's last move has no reply yet, and blanks fill the space of the separator and of
    // Black's move.
    if (played == 5) {
      EXPECT_EQ(lines[2], "  3 - " + f.recorded(4) + "       ");
    }
    EXPECT_EQ(f.game->screen.selected, static_cast<int>(lines.size()) - 1);

    while (f.game->record.block.cursor > 2) f.game->go_back();  // mode 3: one half-move each
    f.mailbox.clear();
    f.game->prepare_human_turn(kWhite);
    ASSERT_GT(f.game->entry_count, 1);
    // The last entry is taken to get a move other than the recorded one, and the assertion below
    // confirms it. With the same move, the comparison with other could not tell a new entry from
    // the old.
    const Move other = f.game->move_list(0)[f.game->entry_count - 1];
    ASSERT_FALSE(same_move(other, f.game->record.moves[2]));
    f.person_plays(f.game->entry_count - 1);
    // The new move goes in at index 2 and becomes the end of the record, whether one or two
    // half-moves lay beyond the cursor.
    EXPECT_EQ(f.game->record.block.move_count, 3);
    EXPECT_TRUE(same_move(f.game->record.moves[2], other));
    ASSERT_EQ(lines.size(), 2u) << played;
    EXPECT_EQ(lines[1], "  2 - " + move_text(other) + "       ") << played;
    EXPECT_EQ(f.game->screen.selected, 1);
    // Black's reply completes that line.
    f.person_plays(0);
    EXPECT_EQ(lines[1], "  2 - " + move_text(other) + "  " + f.recorded(3));
    EXPECT_EQ(lines.size(), 2u);
  }
}

TEST(MoveList, BlackFirstRecordKeepsThePlaceholderInTheWhiteColumns) {
  Flow f;
  f.new_game(3, kBlack);
  f.person_plays_first(3);
  const auto& lines = f.game->screen.lines;
  ASSERT_EQ(lines.size(), 2u);
  // The placeholder takes White's column, so each later move shifts by one: three half-moves make
  // two lines, the second holding entries 1 and 2.
  EXPECT_EQ(lines[0], "  1 - ..-..  " + f.recorded(0));
  EXPECT_EQ(lines[1], "  2 - " + f.recorded(1) + "  " + f.recorded(2));
  EXPECT_EQ(move_list_template(123), "123 - ..-..       ");
}

TEST(GameOver, AnnouncesTheResultTextsAndStopsTheClock) {
  struct Case {
    int result;
    const char* text;
    const char* pdn;
  };
  const Case cases[] = {{0, "Noirs gagnent", "0-1"},
                        {1, "Match Nul", "1/2-1/2"},
                        {2, "Blancs gagnent", "1-0"},
                        {3, "", ""}};
  // The clock is started first so that its stopping shows. It stops for result 3 too, although
  // that code has no text and brings up no message.
  for (const Case& c : cases) {
    Flow f;
    f.new_game(3);
    f.game->start_clock(kWhite);
    f.game->game_over(c.result);
    EXPECT_FALSE(f.game->clock_running);
    EXPECT_EQ(pdn_result(c.result), c.pdn);
    if (*c.text == 0) {
      EXPECT_TRUE(f.game->screen.messages.empty());
      continue;
    }
    ASSERT_EQ(f.game->screen.messages.size(), 1u);
    EXPECT_EQ(f.game->screen.messages[0].caption, "Fin de la partie");
    EXPECT_EQ(f.game->screen.messages[0].text, c.text);
  }
}

TEST(HumanMove, ChargesTheClockAndHandsOver) {
  Flow f;
  int64_t now = 1000;
  // The clock reads this variable, so seven seconds can pass without waiting. The source is in
  // place before the first turn starts the clock.
  f.game->seconds_source = [&] { return now; };
  f.new_game(3);
  f.run();  // command 2: White's clock starts
  now += 7;
  // Valid entries run from 0 to entry_count - 1. Refusing the index on either side of that range
  // must leave the entry open, since entry 0 is accepted next.
  EXPECT_FALSE(f.game->play_human_move(-1));
  EXPECT_FALSE(f.game->play_human_move(f.game->entry_count));
  ASSERT_TRUE(f.game->play_human_move(0));
  EXPECT_FALSE(f.game->play_human_move(0));  // entry closed until the next turn
  EXPECT_EQ(f.game->elapsed[kWhite], 7);
  EXPECT_EQ(f.game->record.block.cursor, 1);
  EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kBlack}}));
}

}  // namespace
}  // namespace altai
