// The mailbox, the busy rule of the commands and the dispatcher table.
#include <algorithm>
#include <cstring>

#include "tests/game/flow_support.h"
#include "tests/rules/test_support.h"

namespace altai {
namespace {

using test::Flow;
using Queue = std::vector<std::pair<int, int>>;

// Follows commands from the mailbox to the game: the order in which they wait, which ones replace
// others, what each code does and what happens while the engine is busy. Recorder only notes what
// dispatch_one hands to handle, so the queue is tested without a game, while the other tests use a
// Flow whose mailbox drives a real one. When engine_busy is set, most game commands do not run:
// their code goes into pending_command and stop_requested is raised, and the code has to be posted
// again once the search has ended.
struct Recorder : BAL {
  Queue handled;
  void handle(int code, int32_t parameter) override { handled.emplace_back(code, parameter); }
};

TEST(Mailbox, RunsPostedCommandsInOrderOneAtATime) {
  Recorder box;
  int told = 0;
  // Called once for each post, which is how a window can learn that there is work waiting.
  box.on_post = [&] { ++told; };
  box.post(14);
  box.post(2, kBlack);
  box.post(0x10000 + 12, -7);  // only the low 16 bits travel
  EXPECT_EQ(told, 3);
  EXPECT_EQ(box.pending(), 3u);
  // One call runs one command and leaves the others waiting. The result tells whether there was
  // one, so the loop below ends on the empty queue.
  EXPECT_TRUE(box.dispatch_one());
  EXPECT_EQ(box.handled, (Queue{{14, 0}}));
  while (box.dispatch_one()) {
  }
  EXPECT_EQ(box.handled, (Queue{{14, 0}, {2, kBlack}, {12, -7}}));
  EXPECT_FALSE(box.dispatch_one());
  EXPECT_EQ(box.message, 1037);
}

TEST(Mailbox, PostLatestDropsTheWaitingCommandsOfItsCode) {
  Recorder box;
  box.post(1, kWhite);
  box.post(14);
  box.post(0x10000 + 1, kBlack);  // the same code in its low 16 bits
  // Both waiting commands of code 1 go, whatever their parameter. The new one joins the end,
  // behind 14, and does not take over the old place.
  box.post_latest(1, kWhite);
  while (box.dispatch_one()) {
  }
  EXPECT_EQ(box.handled, (Queue{{14, 0}, {1, kWhite}}));
}

// A game of four half-moves in mode 2, its person (White) to move.
void four_moves_in_mode_two(Flow& f) {
  f.new_game(3);
  f.person_plays_first(4);
  // The moves are entered in mode 3 so that none is the engine's. Mode 2 is set before the run,
  // which then prepares White's turn for the person and leaves the queue empty.
  f.game->game_mode = 2;
  f.run();
}

TEST(Dispatcher, CodesOutsideTheTableChangeNothing) {
  Flow f;
  four_moves_in_mode_two(f);
  const GameRecord record = f.game->record;
  const Board board = f.game->terrain;
  const auto lines = f.game->screen.lines;
  for (const int code : {0, 4, 6, 7, 8, 9, 29, 98, 100, 1037, 0xFFFF}) f.mailbox.post(code, 1);
  // Unknown codes are taken from the queue and counted like the others, so none can block the
  // commands behind it.
  EXPECT_EQ(f.run(), 11);
  EXPECT_EQ(0, std::memcmp(&record, &f.game->record, sizeof record));
  EXPECT_EQ(f.game->terrain, board);
  EXPECT_EQ(f.game->screen.lines, lines);
  EXPECT_EQ(f.game->game_mode, 2);
  EXPECT_TRUE(f.game->screen.messages.empty());
  EXPECT_TRUE(f.game->screen.actions.empty());
  EXPECT_TRUE(f.mailbox.empty());
}

TEST(Dispatcher, WindowActionsRunOrWaitForTheEngine) {
  struct Case {
    int code;
    const char* action;
    bool deferred_when_busy;
  };
  // Only the two actions marked false, the board click of the replay and the board picture, may
  // run while the engine thinks.
  const Case cases[] = {
      {5, "replay_board_click", false},      {18, "engine_configuration", true},
      {19, "show_setup_page", true},         {20, "copy_board_picture", false},
      {22, "load_pdn_game", true},           {23, "save_pdn_game", true},
      {25, "analyse_game", true},
  };
  for (const Case& c : cases) {
    Flow f;
    f.mailbox.post(c.code);
    f.run();
    EXPECT_EQ(f.game->screen.actions, std::vector<std::string>{c.action}) << c.code;

    f.game->screen.actions.clear();
    // Set by hand in place of a real search. The action list was emptied just before, so an entry
    // in it can only come from this second post.
    f.game->engine_busy = 1;
    f.mailbox.post(c.code);
    f.run();
    if (c.deferred_when_busy) {
      EXPECT_TRUE(f.game->screen.actions.empty()) << c.code;
      EXPECT_EQ(f.game->pending_command, c.code);
      EXPECT_EQ(f.game->stop_requested, 1);
    } else {
      EXPECT_EQ(f.game->screen.actions.size(), 1u) << c.code;
      EXPECT_EQ(f.game->pending_command, 0);
    }
  }
}

TEST(Dispatcher, MessagesOfCommandsThreeAndNinetyNine) {
  Flow f;
  f.mailbox.post(kCmdResult, 1);
  f.mailbox.post(kCmdTest99);
  f.mailbox.post(kCmdResult, 7);  // not a result: nothing shown
  f.run();
  // Three commands ran but two messages are shown, in the order of posting.
  ASSERT_EQ(f.game->screen.messages.size(), 2u);
  EXPECT_EQ(f.game->screen.messages[0].caption, "Fin de la partie");
  EXPECT_EQ(f.game->screen.messages[0].text, "Match Nul");
  EXPECT_EQ(f.game->screen.messages[1].caption, "réception message");
  EXPECT_EQ(f.game->screen.messages[1].text, "Message 99 OK");
}

TEST(Dispatcher, FirstGameIsPersonAgainstEngineWithWhiteToMove) {
  Flow f;
  // A different mode is left in the mailbox to show that the first game does not use it and starts
  // in mode 2.
  f.mailbox.new_game_mode = 4;
  f.mailbox.post(kCmdFirstGame);
  // The limit of one command leaves the turn that it posts in the queue, where it can be checked
  // before it runs.
  EXPECT_EQ(f.run(1), 1);
  EXPECT_EQ(f.game->screen.actions, std::vector<std::string>{"select_first_game_type"});
  EXPECT_EQ(f.game->game_mode, 2);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}}));
  // Command 2: the person's turn is prepared on the displayed board.
  f.game->sav_terrain.fill(kEmpty);
  f.run(1);
  EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblTrait), "Trait aux Blancs");
  EXPECT_EQ(f.game->human_side, kWhite);
  EXPECT_EQ(f.game->entry_allowed, 1);
  // From the initial position only the men on 31 to 35 can move: two squares each for 31 to 34 and
  // one for 35, 4 * 2 + 1 = 9.
  EXPECT_EQ(f.game->entry_count, 9);
  EXPECT_TRUE(f.game->clock_running);
  EXPECT_EQ(f.game->clock_side, kWhite);
}

TEST(Dispatcher, NavigationCommands) {
  struct Case {
    int code;
    bool from_start;
    int cursor;
    Queue posted;
  };
  const Case cases[] = {
      {kCmdStartOfGame, false, 0, {{kCmdHumanTurn, kWhite}}},
      {kCmdEndOfGame, true, 4, {}},  // the end is shown without handing the move over
      {kCmdBack, false, 2, {{kCmdHumanTurn, kWhite}}},
      {kCmdForward, true, 2, {{kCmdHumanTurn, kWhite}}},
  };
  for (const Case& c : cases) {
    Flow f;
    four_moves_in_mode_two(f);
    // The end and forward commands need moves ahead of the cursor, so these cases begin at 0 and
    // not at 4. The turn posted by go_start is then cleared to leave only what the command posts.
    if (c.from_start) f.game->go_start();
    f.mailbox.clear();
    f.mailbox.post(c.code);
    f.run(1);
    EXPECT_EQ(f.game->record.block.cursor, c.cursor) << c.code;
    EXPECT_EQ(f.game->terrain, f.boards[static_cast<size_t>(c.cursor)]);
    EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
    EXPECT_EQ(f.queued(), c.posted) << c.code;
  }
}

TEST(Dispatcher, EngineMoveLetsPostedCommandsRunBetweenPumps) {
  Flow f;
  f.new_game(2);
  ASSERT_TRUE(f.person_plays("32-28"));
  ASSERT_EQ(f.queued(), (Queue{{kCmdEngineMove, kBlack}}));
  f.game->fixed_allocation = 1;
  f.game->max_depth_limit = 3;
  f.game->bib_ouvertures = 0;
  // A short interval makes sure that the hook is called even in so small a search.
  f.game->pump_interval = 1;
  // The window's event loop during the search: a command posted there runs
  // at once, the engine thinking on its own time is not busy.
  int pumps = 0, cursor_then = -1;
  f.game->on_pump = [&] {
    // Every call is counted, but only the first one posts the message.
    if (pumps++ > 0) return;
    f.mailbox.post(kCmdTest99);
    EXPECT_EQ(f.game->engine_busy, 0);
    // Dispatched from within the engine's own command, which is why run(1) below is enough for
    // both commands.
    f.mailbox.dispatch_one();
    cursor_then = f.game->record.block.cursor;
  };
  f.run(1);
  EXPECT_GT(pumps, 0);
  ASSERT_EQ(f.game->screen.messages.size(), 1u);
  EXPECT_EQ(f.game->screen.messages[0].text, "Message 99 OK");
  EXPECT_EQ(cursor_then, 1);  // before the engine's move was recorded
  EXPECT_EQ(f.game->record.block.cursor, 2);
  EXPECT_EQ(f.game->engine_side, kBlack);
  // The label still names Black, because White's turn waits in the queue and the label changes
  // only when that command runs.
  EXPECT_EQ(f.game->screen.label(ViewLabel::LblTrait), "Trait aux Noirs");
  EXPECT_EQ(f.game->screen.lines[0], "  1 - 32-28  " + f.recorded(1));
  EXPECT_EQ(f.game->sav_terrain, f.game->terrain);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}}));
}

TEST(Busy, TwoCommandsDeferredDuringPonderingOnlyTheSecondRuns) {
  // The second game gets the same moves and the same step back without any waiting, and serves as
  // the model for the first.
  Flow f, idle;
  four_moves_in_mode_two(f);
  four_moves_in_mode_two(idle);

  // The engine thinks on the person's time: "Nouvelle Partie" (Joueur /
  // Joueur), then "Reculer".
  f.game->engine_busy = 1;
  f.mailbox.new_game(3);
  f.mailbox.step_back();
  // There is one place for a waiting command, so the code of the step back has replaced that of
  // the new game.
  EXPECT_EQ(f.game->pending_command, kCmdBack);
  EXPECT_EQ(f.game->stop_requested, 1);
  EXPECT_EQ(f.game->record.block.cursor, 4);
  EXPECT_TRUE(f.mailbox.empty());
  // The search sees the stop request and, once ended, posts the command.
  f.game->engine_busy = 0;
  f.game->post_command(f.game->pending_command);
  f.run();

  // Exactly as "Reculer" with the engine idle, and no new game.
  idle.mailbox.step_back();
  idle.run();
  // Mode 2 goes back two half-moves, 4 - 2 = 2, and keeps all four in the record.
  EXPECT_EQ(f.game->record.block.cursor, 2);
  EXPECT_EQ(f.game->record.block.move_count, 4);
  EXPECT_EQ(f.game->game_mode, 2);
  EXPECT_EQ(0, std::memcmp(&f.game->record, &idle.game->record, sizeof f.game->record));
  EXPECT_EQ(f.game->terrain, idle.game->terrain);
  EXPECT_EQ(f.game->sav_terrain, idle.game->sav_terrain);
  EXPECT_EQ(f.game->entry_count, idle.game->entry_count);
  EXPECT_EQ(f.game->screen.lines, idle.game->screen.lines);
  // The new game's mode was kept for a later command 11.
  EXPECT_EQ(f.mailbox.new_game_mode, 3);
}

TEST(Busy, EveryGameCommandDefersItsOwnCode) {
  struct Case {
    void (D_BAL::*command)();
    int code;
    // Loading, replaying and going to a line also reset ponder_active when they are deferred; the
    // other commands leave it as it was.
    bool clears_ponder;
  };
  const Case cases[] = {
      {&D_BAL::start_of_game, kCmdStartOfGame, false},
      {&D_BAL::end_of_game, kCmdEndOfGame, false},
      {&D_BAL::step_back, kCmdBack, false},
      {&D_BAL::step_forward, kCmdForward, false},
      {&D_BAL::save_game_file, kCmdSaveGame, false},
      {&D_BAL::load_game_file, kCmdLoadGame, true},
      {&D_BAL::machine_plays, kCmdMachinePlays, false},
      {&D_BAL::replay, kCmdReplay, true},
      {&D_BAL::move_list_double_click, kCmdGoToLine, true},
      {&D_BAL::analysis_on, kCmdAnalysisOn, false},
      {&D_BAL::analysis_off, kCmdAnalysisOff, false},
  };
  for (const Case& c : cases) {
    Flow f;
    four_moves_in_mode_two(f);
    // A selected line and file names are supplied, so that a command cannot appear to wait merely
    // because it had nothing to work on.
    f.game->screen.selected = 0;
    f.game->screen.open_file = f.game->screen.save_file = "/nonexistent/x.gmz";
    const GameRecord record = f.game->record;
    f.game->engine_busy = 1;
    f.game->ponder_active = 1;
    (f.mailbox.*c.command)();
    EXPECT_EQ(f.game->pending_command, c.code);
    EXPECT_EQ(f.game->ponder_active, c.clears_ponder ? 0 : 1) << c.code;
    EXPECT_EQ(0, std::memcmp(&record, &f.game->record, sizeof record)) << c.code;
    EXPECT_EQ(f.game->game_mode, 2) << c.code;
    EXPECT_TRUE(f.mailbox.empty()) << c.code;
    EXPECT_TRUE(f.game->screen.messages.empty()) << c.code;
  }
}

// "Analyse continue" on Black's move of a game against the engine: the game
// goes between persons and Black's position is searched, deeper and deeper,
// without a move; switched off from inside the search (as the window does),
// the search stops, the game is against the engine again and the engine,
// Black, plays from there.
TEST(ContinuousAnalysis, SearchesTheSideToMoveThenHandsTheMoveBack) {
  Flow f;
  f.new_game(3);
  ASSERT_TRUE(f.person_plays("32-28"));
  f.run();
  // Changed only after Black's turn has been prepared between persons, so the engine is not asked
  // to reply before the analysis begins.
  f.game->game_mode = kModeEngineBlack;
  f.game->fixed_allocation = 1;
  // This limit holds for the engine's ordinary move. The analysis goes past it, as the reports up
  // to depth 6 show.
  f.game->max_depth_limit = 3;
  f.game->bib_ouvertures = 0;
  std::vector<int> depths;
  std::vector<std::string> first_moves;
  f.game->on_search_info = [&](const SearchReport& r, const std::string& text) {
    // The engine's own move after the analysis also sends reports; the flag is 0 by then, which
    // keeps them out of the lists.
    if (!f.game->continuous_analysis) return;
    depths.push_back(r.depth);
    // Keeps the first move of the line; a text without a space is taken whole.
    first_moves.push_back(text.substr(0, text.find(' ')));
    if (r.depth >= 6) f.mailbox.analysis_off();
  };
  f.mailbox.analysis_on();
  // The mode changes at once, before any queued command has run; the search itself starts in the
  // run that follows.
  EXPECT_EQ(f.game->game_mode, kModeTwoPersons);
  f.run();

  // Depths 2 to 6 make at least five reports. The sort check allows a depth to be reported more
  // than once but never a return to a smaller one.
  ASSERT_GE(depths.size(), 5u);
  EXPECT_EQ(depths.front(), 2);
  EXPECT_TRUE(std::is_sorted(depths.begin(), depths.end()));
  // A separate game after the same first move supplies Black's legal moves, so the check does not
  // depend on the game that was searched.
  Flow referee;
  referee.new_game(3);
  ASSERT_TRUE(referee.person_plays("32-28"));
  referee.run();
  std::vector<std::string> black_moves;
  for (int i = 0; i < referee.game->entry_count; ++i)
    black_moves.push_back(move_text(referee.game->move_list(0)[i]));
  for (const std::string& m : first_moves)
    EXPECT_NE(std::find(black_moves.begin(), black_moves.end(), m), black_moves.end()) << m;
  // Then the engine's move for Black, and White's turn for the person.
  EXPECT_EQ(f.game->continuous_analysis, 0);
  EXPECT_EQ(f.game->game_mode, kModeEngineBlack);
  // The opening 32-28 and the engine's single reply; the analysis itself recorded nothing.
  EXPECT_EQ(f.game->record.block.cursor, 2);
  EXPECT_EQ(f.game->human_side, kWhite);
  EXPECT_EQ(f.game->engine_busy, 0);
  EXPECT_TRUE(f.mailbox.empty());
}

TEST(MachinePlays, TakesTheSideToMoveExceptInTheDemonstration) {
  struct Case {
    int mode, side_shown, new_mode;
    Queue posted;
  };
  // The engine takes the side to move and the person gets the other: White to move turns mode 2
  // into mode 1, Black to move turns mode 1 into mode 2. Mode 3 stays and asks for just one engine
  // move, and in mode 4 the command does nothing.
  const Case cases[] = {
      {2, kWhite, 1, {{kCmdEngineMove, kWhite}}},
      {1, kBlack, 2, {{kCmdEngineMove, kBlack}}},
      {3, kBlack, 3, {{kCmdEngineMove, kBlack}}},
      {4, kWhite, 4, {}},
  };
  for (const Case& c : cases) {
    Flow f;
    f.new_game(3);
    f.mailbox.clear();
    f.game->game_mode = c.mode;
    // The record is empty, so by the record White would be to move. The cases with Black show that
    // the command goes by the side last displayed.
    f.game->show_side_to_move(c.side_shown);
    f.mailbox.post(kCmdMachinePlays);
    f.run(1);
    EXPECT_EQ(f.game->game_mode, c.new_mode);
    EXPECT_EQ(f.queued(), c.posted) << "mode " << c.mode;
  }
}

TEST(MoveListDoubleClick, GoesToTheSelectedLineOrDoesNothing) {
  Flow f;
  four_moves_in_mode_two(f);
  // With no line selected, the command leaves the cursor alone and posts nothing.
  f.game->screen.selected = -1;
  f.mailbox.clear();
  f.mailbox.post(kCmdGoToLine);
  f.run(1);
  EXPECT_EQ(f.game->record.block.cursor, 4);
  EXPECT_TRUE(f.mailbox.empty());

  // Lines count from 0, so this is the second one: 2 * 1 = 2 half-moves come before it.
  f.game->screen.selected = 1;
  f.mailbox.post(kCmdGoToLine);
  f.run(1);
  EXPECT_EQ(f.game->record.block.cursor, 2);  // before White's move of line 2
  EXPECT_EQ(f.game->terrain, f.boards[2]);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}}));
}

TEST(NewGame, MenuModeOrTheMailboxModeFromTheInitialPosition) {
  Flow f;
  four_moves_in_mode_two(f);
  // The menu passes the mode as an argument and the game starts at once, without a dispatch. The
  // posted command further down carries no mode and takes the one stored in the mailbox.
  f.mailbox.new_game(1);
  EXPECT_EQ(f.game->game_mode, 1);
  EXPECT_EQ(f.game->record.block.move_count, 0);
  EXPECT_EQ(write_position_text(f.game->terrain), kInitialPositionText);
  EXPECT_EQ(f.queued().back(), (std::pair<int, int>{kCmdEngineMove, kWhite}));
  f.mailbox.clear();
  f.mailbox.new_game_mode = 3;
  f.mailbox.post(kCmdNewGame);
  f.run(1);
  EXPECT_EQ(f.game->game_mode, 3);
  EXPECT_EQ(f.queued(), (Queue{{kCmdHumanTurn, kWhite}}));
}

}  // namespace
}  // namespace altai
