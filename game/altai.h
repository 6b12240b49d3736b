// The game object: board, rules' working state, move lists, game record and
// the summaries the engine reads. One instance owns every table; nothing is
// allocated per move or during a search. It reaches whoever drives it only
// through its eleven virtual operations.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/endgame_databases.h"
#include "engine/opening_book.h"
#include "engine/search.h"
#include "engine/transposition_table.h"
#include "game/game_record.h"
#include "game/game_view.h"
#include "game/mailbox.h"
#include "game/time_control.h"
#include "rules/board.h"
#include "rules/move.h"
#include "rules/position_key.h"
#include "rules/summary_tables.h"

namespace altai {

inline constexpr int kPlies = 101;  // move lists and undo records per ply 0..100
// Entries per move list. Flying kings that reach one capture through many
// landing squares make long lists (433 entries in a known position with two
// kings taking 14 pieces); the recorder checks the bound so that no position,
// however odd, writes past a list, and sets list_overflow when it drops one.
inline constexpr int kMoveListCapacity = 1024;

// Per-ply record written by make_move and read by unmake_move.
struct UndoRecord {
  uint8_t captured_codes[kMaxCaptured + 1];  // codes of the captured pieces, then 0
  int32_t move_kind;
  int32_t saved_eval_sum;    // tempo_sum before the move
  int32_t saved_square_sum;  // square_sum before the move
  uint32_t saved_key[2];     // position_key before the move
};

// move_kind codes returned by make_move.
inline constexpr int kKindPromotion = 128;
inline constexpr int kKindCapture = 64;

// A search iteration's figures, as the window and the command line show them.
struct SearchReport {
  int depth = 0;
  int score = 0;
  double seconds = 0;
  uint64_t nodes = 0;
  uint64_t table_hits = 0;
  int phase = 0;
  int allocation = 0;
  char marker = ' ';
  int root_moves = 0;
  bool closing = false;  // machine_move's last report, just before its move is played
};

class ALTAI {
 public:
  ALTAI();
  virtual ~ALTAI();
  ALTAI(const ALTAI&) = delete;
  ALTAI& operator=(const ALTAI&) = delete;

  // --- The eleven virtual operations, in slot order -----------------------
  virtual void show_search_info(const SearchReport& report, const std::string& text) = 0;
  virtual void refresh_board() = 0;
  virtual void show_move(const Move& move, int side) = 0;
  virtual void game_over(int result) = 0;  // 0 Black wins, 1 draw, 2 White wins
  virtual void report_error(int code, const std::string& text) = 0;
  virtual void next_turn(int side) = 0;
  virtual void list_move(const Move& move, int side, int number, int line) = 0;
  virtual void show_clock(int side) = 0;
  virtual void start_clock(int side) = 0;
  virtual int stop_clock(int side) = 0;  // seconds the stopped clock ran
  virtual void post_command(int code) = 0;

  // --- Position -------------------------------------------------------------
  // Puts a board on terrain and rebuilds every summary (counts, sums, sets, key).
  void set_board(const Board& board);
  // Recomputes counts, zone counts, tempo_sum and piece_sets from terrain;
  // call it before generating moves on a board written by anything but make_move.
  void count_pieces();
  // Recomputes square_sum and position_key from terrain.
  void rebuild_summaries();
  void compute_key();
  // Fills square_table for a phase 0..3 and recomputes square_sum.
  void load_square_tables(int phase);

  // --- Move generation ------------------------------------------------------
  // Lists the legal moves of side into MoveList[ply]; returns their number.
  int generate_moves(int side);
  int man_captures_white(int pos, int excluded, int depth);
  int man_captures_black(int pos, int excluded, int depth);
  int king_captures_white(int depth, int pos, int excluded);
  int king_captures_black(int depth, int pos, int excluded);
  void quiet_moves(int side);
  // True when side has a capture in the current position.
  bool has_capture(int side) const;

  // --- Move execution ---------------------------------------------------------
  int make_move(const Move& move, int side, int at_ply);
  int make_move_at(int entry, int at_ply, int side);
  void unmake_move(const Move& move, int at_ply, int side);
  void record_move(const Move& move, int side);
  // The capture path of a move: squares visited, ending with 255.
  void capture_path(const Move& move, uint8_t path[kPathSize]) const;
  // First legal move of side from origin to destination (square indices), in
  // generation order, or -1; the list is MoveList[0].
  int find_move(int side, int origin, int destination);

  // --- Move lists -------------------------------------------------------------
  Move* move_list(int p) { return &move_lists_[static_cast<size_t>(p) * kMoveListCapacity]; }
  const Move* move_list(int p) const {
    return &move_lists_[static_cast<size_t>(p) * kMoveListCapacity];
  }
  int move_count(int p) const { return move_counts_[static_cast<size_t>(p)]; }

  // --- State ------------------------------------------------------------------
  Board terrain{};
  // Generation scratch.
  uint8_t captured_list[kMaxCaptured + 8]{};
  int32_t case_depart = 0;
  uint8_t captured_value = 0;
  int32_t ply = 0;
  int32_t longest_capture = 0;
  // The pieces of the side last generated for; piece_list() gives them in
  // the generator's scan order.
  uint64_t piece_list_set = 0;
  int32_t piece_list_side = kWhite;
  int piece_list(uint8_t out[kSquares]) const;
  uint8_t captures_flag = 0;
  bool list_overflow = false;  // set when a list would have exceeded its capacity

  // Counts and summaries kept by make/unmake.
  int32_t white_count = 0;
  int32_t black_count = 0;
  std::array<int32_t, 5> code_counts{};
  std::array<std::array<int32_t, 7>, 2> zone_counts{};  // [colour][zone 1..6]
  std::array<int32_t, 2> taken_count{};                // pieces taken by each side
  int32_t tempo_sum = 0;   // sum of tempo_table over all pieces
  int32_t square_sum = 0;  // sum of square_table over all pieces
  std::array<uint64_t, 5> piece_sets{};                // [code] bit i = square index i
  uint32_t position_key[2]{};                          // low half, high half

  TempoTable tempo_table{};
  SquareTable square_table{};
  int phase = 0;

  // Game record and mode.
  GameRecord record{};
  int32_t game_mode = 2;
  int32_t game_plies = 0;
  int32_t human_side = kWhite;
  int32_t engine_side = kBlack;
  volatile uint8_t user_stop = 0;

  Board sav_terrain{};
  std::array<UndoRecord, kPlies> undo{};

  // ==== Evaluation (engine/evaluation.cpp) ====
  // Before a search: load_tempo_tables, count_pieces, set_phase,
  // load_square_tables, reset_runaway_cache. phase, tempo_weight and the
  // tables then stay fixed for the whole search.

  // Score of the position for side (1 White, 0 Black), positive good for it;
  // ply is the distance from the search root (used by the databases only).
  int evaluate(int ply, int side);
  // The bonus of the men running free to promotion alone, for side.
  int runaway_score(int side);
  // Recounts the pieces and sets phase and tempo_weight from their number.
  void set_phase();
  void load_tempo_tables();
  // Fills square_table for the current phase and recomputes square_sum.
  void load_square_tables();
  // Clears runaway_cache, then primes it with the men near promotion.
  void reset_runaway_cache();
  // True when no enemy piece stands on the runaway path of square (an index).
  bool runaway_free(int square, int colour);
  // Safety of the man of colour on square (index 5..44), its owner's view.
  int man_safety(int square, int colour) const;
  // man_safety summed over the white men on squares 6-45 minus the same sum
  // for the black men, computed on the square sets at once.
  int man_safety_sum() const;
  // Fixed formations and the formation table, White's view.
  int formation_score() const;
  // The chain table, White's view (evaluate adds it only when both sides
  // have three men or more).
  int chain_score() const;

  int tempo_weight = 0;  // -4..3, multiplies tempo_sum
  // Per square the index of the enemy piece that blocked its runaway path
  // last time (-1 none); slot 50 holds the square under test.
  std::array<int32_t, 51> runaway_cache = [] {
    std::array<int32_t, 51> empty{};
    empty.fill(-1);
    return empty;
  }();
  // ==== end Evaluation ====

  // ==== Transposition table (engine/transposition_table.cpp) ====
  TtTables tt_tables;    // [side to move], allocated and zeroed with the object
  uint64_t tt_hits = 0;  // successful probes since the last tt_clear
  // Zeroes both tables and tt_hits.
  void tt_clear();
  // The entry of the current position (position_key) in the table of side,
  // or nullptr; a hit counts in tt_hits. The search may update the entry.
  TtEntry* tt_probe(int side);
  // Stores a result for the current position in the table of side: another
  // position in the slot is replaced whatever its horizon; the same position
  // only when its stored horizon is smaller than horizon. from/to are square
  // indices of the best or refuting move; bound is kBoundExact/Upper/Lower.
  void tt_store(int value, int from, int to, int horizon, int bound, int side);
  void tt_store(int value, const Move& move, int horizon, int bound, int side) {
    tt_store(value, move.from, move.to, horizon, bound, side);
  }
  // The store at the end of a search node: into found (the entry the node's
  // probe returned, or nullptr) in place when it still holds the current
  // position and its horizon is not greater than horizon; otherwise tt_store.
  void tt_store_node(TtEntry* found, int value, const Move& move, int horizon, int bound,
                     int side);
  // ==== end Transposition table ====

  // ==== Endgame databases (engine/endgame_databases.cpp) ====
  EndgameTables endgame_tables;  // filled from the nine files with the object
  // Reads the nine files again into endgame_tables (unknown where a file is
  // missing or short); returns the number of files read whole.
  int load_endgame_tables();
  // Looks the current position up: true, with score for side (the side to
  // move in the search; ply the distance from the root, root 1), when the
  // material has a table and the entry holds a result.
  bool endgame_probe(int side, int ply, int& score) const;
  // ==== end Endgame databases ====

  // ==== Opening book (engine/opening_book.cpp) ====
  OpeningBook book;  // "ALTAI.BIB", opened with the object; book.random picks
  // Reseeds the book's generator from the wall clock and reopens the file.
  void book_open();
  // The book replies for the game position, reached along the moves played
  // in the record (cursor of them) from the initial list: the replies marked
  // for engine_side ('+' White, '-' Black) or '=', in book order, at most
  // kMaxBookCandidates. 0 when the position is not in the book.
  int book_candidates(BookCandidate out[kMaxBookCandidates]) const;
  // Chooses a book reply with the legal moves of the side to move already in
  // move_list(at_ply): true with index into that list and value 1 (marked
  // for the engine) or 0 ('='). Replies marked for the engine are preferred,
  // at random among equals; false when the book has no legal reply.
  bool book_move(int at_ply, int& index, int& value);
  // ==== end Opening book ====

  // ==== Time control (game/time_control.cpp) ====
  // The control and the time each side used, whole seconds; index 0 Black,
  // 1 White.
  int32_t nb_minutes = kDefaultMinutes;  // minutes of the control
  int32_t nb_coups = kDefaultMoves;      // moves of the control
  int32_t systeme_Fischer = 0;           // 1: Fischer increment in use
  int32_t secondes_Fischer = 0;          // increment, seconds per move
  std::array<int32_t, 2> elapsed{};      // time used
  std::array<int32_t, 2> remaining{kBudgetSecondsPerMinute * kDefaultMinutes,
                                   kBudgetSecondsPerMinute * kDefaultMinutes};  // budget left
  // remaining := 55 x nb_minutes - elapsed once the record holds a move;
  // before the first move remaining := 55 x nb_minutes and elapsed := 0.
  void refresh_budget();
  // The seconds clock ("now"): whole seconds from seconds_source, the steady
  // clock when none is set. Only differences of readings are meaningful.
  int64_t seconds_now() const;
  SecondsSource seconds_source;
  // ==== end Time control ====

  // ==== Search (engine/search.cpp) ====
  // Negascout over a branching budget: a node hands its children its budget
  // minus its number of moves, and a node whose budget is spent goes to the
  // quiescence search. depth is the nominal depth (table horizon, futility,
  // multi-cut, extensions); ply 1 is the root. Throws SearchAbort when the
  // time is up or a stop is asked for; the board is then left mid-line.
  int search(int ply, int depth, int alpha, int beta, int side, int last_kind, int budget,
             int kind, PvLine& line);
  // Captures, promotions and men entering the last three rows only.
  int quiescence(int ply, int alpha, int beta, int side, PvLine& line);
  // Scores the moves of list p (table move, hint on the principal variation,
  // killers, history) and sorts them. entry may be null.
  void order_moves(int p, const TtEntry* entry, int child_kind);
  // Sorts list p by its current ordering scores, highest first: a selection
  // sort swapping whole records, a later record taken only when its score is
  // strictly greater.
  void sort_moves(int p);
  // The ordering scores of order_moves alone, and one step of the sort: the
  // first greatest of entries i..n-1 swapped into place i. True when i..n-1
  // was already in order, so that no later step would change anything.
  void score_moves(int p, const TtEntry* entry, int child_kind);
  bool select_move(int p, int i);
  void store_killer(const Move& move, int p);
  // Lets pending window events run; called every pump_interval searched
  // moves. Handlers may only set flags (user_stop, stop_requested, ...).
  virtual void pump_messages() {}
  // Empties the killers, both history tables, root_moves and the hints.
  void clear_search_tables();
  // Fills pv_hint from line (move k at ply k + 1), the rest empty.
  void set_pv_hint(const PvLine& line);
  // Arms the clock test for the node count and pump_interval in force.
  void arm_clock();
  // After a search: pump_interval := about an eighth of the nodes searched
  // per second (at least 15000), the rate measured from search_start_tick.
  void recalibrate_pump();
  // At or past the armed count: true when the clock is to be read at this
  // node; re-arms for the next one.
  bool clock_due();

  uint64_t node_count = 0;      // main and quiescence nodes of the current search
  uint32_t pump_count = 0;      // searched moves since the last pump
  uint32_t pump_interval = 15000;
  uint64_t next_clock_node = 0;  // next node count at which the clock is read
  uint8_t time_out = 0;
  int64_t search_start = 0;     // wall clock, whole seconds
  // Start of the search on the millisecond clock: whole seconds would
  // overestimate the rate of a search that ran 1.9 s as 1 s and pump too rarely.
  std::chrono::steady_clock::time_point search_start_tick{};
  int32_t time_allocated = 0;   // seconds
  uint8_t ponder_active = 0;    // the clock is ignored and stop_requested polled
  volatile uint8_t stop_requested = 0;  // stop request of a pondering search
  // Per ply 1..101 the last two different moves that cut off, newest first.
  std::array<std::array<Move, 2>, kPlies + 1> killer_moves{};
  // [origin][destination] quiet moves that cut off / were searched without.
  std::array<std::array<uint32_t, 51>, 51> history_good{};
  std::array<std::array<uint32_t, 51>, 51> history_tried{};
  std::array<Move, kPlies> pv_hint{};        // [ply] line of the last iteration
  std::array<int32_t, kPlies> capture_depth{};  // [ply] longest_capture there
  std::array<Move, kMoveListCapacity> root_moves{};
  int32_t root_count = 0;
  uint8_t root_ready = 0;
  // Ordering score of each entry of each move list.
  std::array<std::array<int32_t, kMoveListCapacity>, kPlies> order_scores{};
  // The line each node hands to its children, by the children's ply.
  std::array<PvLine, kPlies + 1> child_lines{};
  // ==== end Search ====

  // ==== Computer move driver (engine/machine_move.cpp) ====
  // Plays one computer move for side in the game position: a book move, a
  // pondering result or the iterative-deepening search, then records it,
  // shows it and charges the time. search_line holds the line played; a side
  // without a legal move loses through game_over instead.
  void machine_move(int side);
  // Thinking time for side's next move from the time control, whole seconds,
  // at least 1. A control that allows no computation reports the error and
  // gives 5 seconds.
  int allocate_time(int side);
  // The state every search of a computer move starts from: flags, tables,
  // the evaluation's preparation, the key, the clock (search_start now).
  void prepare_search(int side);
  // The moves of search_line as "32-28 19-23 ", cut after 66 moves; the
  // text stays valid until the next call.
  const char* line_text();
  // Fills depth, score, elapsed seconds and marker into report and shows it
  // with search_line.
  void report_with_marker(SearchReport& report, int score, char marker);

  PvLine search_line{};         // current iteration; at the end the line played
  PvLine last_line{};           // last finished iteration
  int32_t last_score = 0;       // its score
  int32_t search_depth = 0;     // nominal depth of the iteration under way
  SearchReport report{};        // the figures last shown
  Board search_board{};         // terrain before the first iteration
  int32_t max_depth_limit = 0;   // 0 none; else the deepening ends after this depth
  int32_t fixed_allocation = 0;  // 0 from the time control; else seconds per move
  uint8_t bib_ouvertures = 1;          // setting: ask the opening book
  uint8_t continuer_refl_tps_adv = 0;  // setting: search on after a pondering hit
  // The pondering result machine_move may carry on.
  Move expected_move{};         // the reply the pondering assumed
  Move opponent_move{};         // the move the opponent actually played
  PvLine ponder_line{};
  int32_t ponder_score = 0;
  int32_t ponder_time = 0;      // seconds
  char line_text_buffer[402]{};
  // ==== end Computer move driver ====

  // ==== Game flow (game/game_flow.cpp) ====
  // Set by whoever drives the game object: the view shows the lists, labels
  // and messages (nothing is shown while it is null); next_turn and
  // post_command post to the mailbox (nothing is posted while it is null).
  GameView* view = nullptr;
  BAL* mailbox = nullptr;
  GameView& ui();

  // Starts a new game of mode 1..4 from a position text, side to move first;
  // clears the lists, the report, the record and the clocks, then next_turn.
  void setup_position(int mode, int side, std::string_view text);
  // Navigation. Each rebuilds the position by replaying the record from its
  // start, sets cursor and sav_terrain, and returns the side to move reached;
  // go_back and go_forward return -1 and change nothing when there is
  // nowhere to go. Targets never pass the end of the record.
  int go_back();
  int go_forward();
  int go_start();
  int go_end(bool notify);
  // To the position before line's move of the move list for the person
  // playing person_side (line 0 is the first).
  int go_to_move(int line, int person_side);
  // Replays the record from its start, showing each move and pausing half of
  // replay_delay after it, until the end or user_stop; then next_turn.
  void replay_game();
  int32_t replay_delay = 0;  // milliseconds
  // Legal moves of side into MoveList[0] with their capture paths in the
  // entry table, entry allowed; no move: side loses (game_over).
  void prepare_human_turn(int side);
  // The same without the entry table; true when side has no move (the result
  // is then announced).
  bool check_moves_left(int side);
  // Plays MoveList[0][entry] for human_side as a completed person's move:
  // record, stop the clock and charge it, make, next_turn for the other side.
  // False (nothing done) when entry is not an allowed legal move.
  bool play_human_move(int entry);
  // LblTrait and LblNoCoup.
  void show_side_to_move(int side);
  uint8_t white_to_move_shown = 1;
  // Side to move once the first plies moves of the record are played.
  int side_after(int plies) const;
  // Waits half of ms, letting window events run.
  void wait(int ms);

  // The mouse entry's table: capture path of each move of MoveList[0].
  uint8_t entry_paths[kMoveListCapacity][kPathSize]{};
  int32_t entry_count = 0;
  int32_t entry_path_length = 0;  // squares of each path: the clicks a move needs
  int32_t entry_clicks = 0;
  uint8_t entry_allowed = 0;
  std::array<uint8_t, kSquares> entry_marks{};

  // What the virtual operations next_turn, game_over, list_move,
  // report_error and post_command do; the derived classes call these.
  void flow_next_turn(int side);
  void flow_game_over(int result);
  void flow_list_move(const Move& move, int side, int number, int line);
  void flow_report_error(int code, const std::string& text);
  void flow_post_command(int code);

  // Interlock (game/mailbox.cpp), beside stop_requested of the search.
  uint8_t engine_busy = 0;      // the engine thinks on the person's time
  int32_t pending_command = 0;  // command to post once that search stops, 0 none
  // Records code as the pending command and asks the running search to stop.
  void defer(int code);

  // Game file (game/game_file.cpp): the 84-byte block then 24 bytes a move.
  // Saving replaces the file only once the new one is written whole. Loading
  // refuses a file that is short, inconsistent or holds an illegal move, and
  // then leaves the game as it was. On failure file_error says why.
  bool save_game(const std::string& name);
  bool load_game(const std::string& name);
  bool load_game_bytes(const uint8_t* data, size_t size);
  // The file's bytes for the record as it stands (after save_game's copy of
  // the mode and clocks).
  std::string game_file_bytes() const;
  std::string file_error;
  // ==== end Game flow ====

  // ==== Pondering (engine/ponder.cpp) ====
  // Thinks on the person's time for side, the engine's side: plays the reply
  // it expects (expected_move) on terrain and deepens from depth 4 with a
  // +-30 window until stop_requested, a forced answer or a decided score.
  // engine_busy is set meanwhile; terrain is restored at the end, and a
  // command deferred meanwhile is posted. The last finished iteration is
  // left in ponder_line, ponder_score; ponder_active says a result exists.
  void ponder(int side);
  // The reply ponder expects from the person in the game position: the
  // second move of search_line when it is a legal move here, else the first
  // legal move with the ends of the first, then the second killer of ply 2,
  // else the first legal move. False when the person has no legal move.
  // Generates the person's moves into MoveList[0].
  bool choose_expected_move(Move& out);
  // Timed search of the position on terrain for side (1 White): mode 1 only
  // the move origin-destination (square indices), mode 0 every move. The
  // last finished iteration is left in analysis_report and search_line; the
  // time is charged to side's clock. A move not found in mode 1 is told in a
  // message and changes nothing.
  void analyse_move(int origin, int destination, int seconds, int side, int mode);

  uint8_t refl_tps_adv = 0;  // setting: ponder on the person's turn
  SearchReport analysis_report{};
  // ==== end Pondering ====

  // ==== Test suites (analysis/test_suite.cpp) ====
  // The results file of a running test suite, null otherwise. Every
  // show_search_info calls write_results_line, which appends the report's
  // line to that file while it is set.
  std::FILE* results_file = nullptr;
  void write_results_line(const SearchReport& report, const std::string& text);
  // ==== end Test suites ====

 private:
  template <int Side>
  friend struct Generator;

  std::unique_ptr<Move[]> move_lists_;
  std::array<int32_t, kPlies> move_counts_{};
};

// A game object that shows nothing: for the command line and the tests.
class HeadlessAltai : public ALTAI {
 public:
  void show_search_info(const SearchReport&, const std::string&) override {}
  void refresh_board() override {}
  void show_move(const Move&, int) override {}
  void game_over(int) override {}
  void report_error(int, const std::string& text) override;
  void next_turn(int) override {}
  void list_move(const Move&, int, int, int) override {}
  void show_clock(int) override {}
  void start_clock(int) override {}
  int stop_clock(int) override { return 0; }
  void post_command(int) override {}

  std::string last_error;
};

}  // namespace altai
