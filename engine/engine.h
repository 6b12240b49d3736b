// The engine: on top of the position, everything a search needs (the
// evaluation, the transposition table, the endgame databases, the opening
// book, the search and its quiescence, the computer-move driver, pondering).
// What it needs of the game that drives it, it asks through the hooks below.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/endgame_databases.h"
#include "engine/fort.h"
#include "engine/opening_book.h"
#include "engine/search.h"
#include "engine/transposition_table.h"
#include "rules/board_state.h"
#include "support/settings.h"

namespace altai {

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

// The longest thinking time of a move, seconds.
inline constexpr int kMaxAllocation = 1000000;

// A bound the command line, the Hub and the settings share.
inline constexpr int kMaxSearchThreads = 64;

class SearchHelpers;

class Engine : public BoardState {
 public:
  // --- Hooks: what the engine asks of the game that drives it ---------------
  // Lets pending window events run; called every pump_interval searched
  // moves. Handlers may only set flags (user_stop, stop_requested, ...).
  virtual void pump_messages() {}
  // The seconds clock ("now"), whole seconds. Only differences of readings
  // are meaningful.
  virtual int64_t seconds_now() const = 0;
  // Milliseconds since search_start_tick: the steady clock's unless a driver
  // (a test) keeps a clock of its own.
  virtual int64_t search_milliseconds() const;
  // Thinking time for side's next move from the time control, whole seconds,
  // at least 1. A control that allows no computation reports the error and
  // gives 5 seconds.
  virtual int allocate_time(int side) = 0;
  // Charges seconds of thinking to side's clock and shows the clock.
  virtual void charge_time(int side, int seconds) = 0;
  // An iteration's figures with its line as text.
  virtual void report_search(const SearchReport& report, const std::string& line) = 0;
  // An error met while thinking.
  virtual void report_engine_error(int code, const std::string& text) = 0;
  // A message for the person.
  virtual void show_message(const std::string& caption, const std::string& text) = 0;
  // The moves played from the start of the game up to the game position;
  // returns their number and points moves at the first.
  virtual int played_moves(const Move*& moves) const = 0;
  // Plays the engine's chosen move for side in the game: recorded, shown,
  // made on terrain.
  virtual void play_engine_move(const Move& move, int side) = 0;
  // The game's result (0 Black wins, 1 draw, 2 White wins).
  virtual void announce_result(int result) = 0;
  // Posts a command deferred while the engine pondered.
  virtual void post_deferred(int code) = 0;

  // --- Sides and stop -----------------------------------------------------------
  // Half-moves of the game before the search root: the base of the table's
  // horizons.
  int32_t game_plies = 0;
  int32_t human_side = kWhite;
  int32_t engine_side = kBlack;
  volatile uint8_t user_stop = 0;  // the stop button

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
  using BoardState::load_square_tables;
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
  // The fort profile's table, MiB for both sides: a power of two from
  // kMinHashMib to kMaxHashMib. The standard profile keeps 2^kTtBits slots
  // a side whatever it is.
  int32_t hash_mib = kDefaultHashMib;
  // Sets hash_mib to the greatest power of two not above mib and sizes the
  // table (configure_table); false, nothing changed, outside
  // kMinHashMib..kMaxHashMib. note: configure_table's.
  bool set_hash(int mib, std::string& note);
  // Gives the table the size of the profile (fort: hash_mib), zeroed when
  // it changes. When memory is short a smaller table is taken, down to
  // kMinHashMib, and the text returned says so; empty when all is well.
  std::string configure_table();
  // Zeroes both tables and tt_hits.
  void tt_clear();
  // The entry of the current position (position_key) in the table of side,
  // or nullptr; a hit counts in tt_hits. The search may update the entry.
  // From a checked table the entry is a copy, tt_copies[at_ply], valid
  // until the next probe at that ply; updating it changes nothing.
  TtEntry* tt_probe(int side, int at_ply = 0);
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
  std::array<TtEntry, kPlies + 1> tt_copies{};  // [ply] entries read from a checked table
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
  // The book replies for the game position, reached along played_moves
  // from the initial list: the replies marked
  // for engine_side ('+' White, '-' Black) or '=', in book order, at most
  // kMaxBookCandidates. 0 when the position is not in the book.
  int book_candidates(BookCandidate out[kMaxBookCandidates]) const;
  // Chooses a book reply with the legal moves of the side to move already in
  // move_list(at_ply): true with index into that list and value 1 (marked
  // for the engine) or 0 ('='). Replies marked for the engine are preferred,
  // at random among equals; false when the book has no legal reply.
  bool book_move(int at_ply, int& index, int& value);
  // ==== end Opening book ====

  // ==== Search (engine/search.cpp) ====
  // Negascout over a branching budget: a node hands its children its budget
  // minus its number of moves, and a node whose budget is spent goes to the
  // quiescence search. depth is the nominal depth (table horizon, futility,
  // multi-cut, extensions); ply 1 is the root. Throws SearchAbort when the
  // time is up or a stop is asked for; the board is then left mid-line.
  int search(int ply, int depth, int alpha, int beta, int side, int last_kind, int budget,
             int kind, PvLine& line);
  // The "fort" profile's search (engine/fort_search.cpp): the same node as
  // search, with the table probed and stored from the second ply, late
  // quiet moves reduced (searched again in full when they fail high) and,
  // near the horizon, pruned; a node off the principal variation cut by a
  // shallow search far above beta.
  int fort_search(int ply, int depth, int alpha, int beta, int side, int last_kind, int budget,
                  int kind, PvLine& line);
  // The root call of every driver: fort_search in "fort", search otherwise.
  int profile_search(int ply, int depth, int alpha, int beta, int side, int last_kind,
                     int budget, int kind, PvLine& line) {
    return fort.fort() ? fort_search(ply, depth, alpha, beta, side, last_kind, budget, kind, line)
                       : search(ply, depth, alpha, beta, side, last_kind, budget, kind, line);
  }
  // Captures, promotions and men entering the last three rows only.
  int quiescence(int ply, int alpha, int beta, int side, PvLine& line);
  // The steps of search before its budget test; kNodeGoesOn when the node
  // goes on (a positive budget).
  static constexpr int kNodeGoesOn = -(1 << 30);
  int enter_node(int ply, int alpha, int beta, int side, int budget, PvLine& line);
  // The root's list at ply 1: generated and ordered at the first iteration,
  // reordered from that order in the later ones. True when the root has a
  // single move, then in line.
  bool root_list(int side, PvLine& line, int& n);
  // Material, runaways and squares for side, on the evaluation's scale: the
  // estimate futility and the reduction behind in captures compare.
  int material_estimate(int side);
  // search for a child: one without budget goes to the quiescence search
  // without entering search's frame.
  int descend(int ply, int depth, int alpha, int beta, int side, int last_kind, int budget,
              int kind, PvLine& line);
  // Scores the moves of list p (table move, hint on the principal variation,
  // killers, history) and sorts them. entry may be null.
  void order_moves(int p, const TtEntry* entry, int child_kind);
  // Sorts list p by its current ordering scores, highest first: a selection
  // sort swapping whole records, a later record taken only when its score is
  // strictly greater.
  void sort_moves(int p);
  // One step of the sort: the first greatest of entries i..n-1 swapped into
  // place i. True when i..n-1 was already in order, so that no later step
  // would change anything.
  bool select_move(int p, int i);
  // The ordering scores of order_moves (list p holding at least one move)
  // and the first step of its sort, select_move(p, 0), with its result.
  bool score_moves(int p, const TtEntry* entry, int child_kind);
  void store_killer(const Move& move, int p);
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
  // The pondering's seconds behind the nodes a computer move carries over
  // from it: reported with the move's own time, so that the speed is that
  // of those nodes.
  int64_t carried_seconds = 0;
  // Start of the search on the millisecond clock: whole seconds would
  // overestimate the rate of a search that ran 1.9 s as 1 s and pump too rarely.
  std::chrono::steady_clock::time_point search_start_tick{};
  int32_t time_allocated = 0;   // seconds
  uint8_t ponder_active = 0;    // the clock is ignored and stop_requested polled
  volatile uint8_t stop_requested = 0;  // stop request of a pondering search
  // Per ply 1..101 the last two different moves that cut off, newest first.
  std::array<std::array<Move, 2>, kPlies + 1> killer_moves{};
  // [origin][destination] quiet moves that cut off / were searched without,
  // and the ordering score they give: good * 30 / tried, or good when never
  // tried. Changed only through the functions below, which keep the score.
  std::array<std::array<uint32_t, 51>, 51> history_good{};
  std::array<std::array<uint32_t, 51>, 51> history_tried{};
  std::array<std::array<int32_t, 51>, 51> history_score{};
  void clear_history();
  void set_history(int from, int to, uint32_t good, uint32_t tried) {
    history_good[from][to] = good;
    history_tried[from][to] = tried;
    history_score[from][to] = static_cast<int32_t>(tried != 0 ? good * 30 / tried : good);
  }
  std::array<Move, kPlies> pv_hint{};        // [ply] line of the last iteration
  std::array<int32_t, kPlies> capture_depth{};  // [ply] longest_capture there
  std::array<Move, kMoveListCapacity> root_moves{};
  int32_t root_count = 0;
  uint8_t root_ready = 0;
  // Ordering score of each entry of each move list; rows longer than a list
  // by two cache lines, so that the rows of successive plies begin on
  // different cache sets.
  std::array<std::array<int32_t, kMoveListCapacity + 32>, kPlies> order_scores{};
  // The line each node hands to its children, by the children's ply.
  std::array<PvLine, kPlies + 1> child_lines{};
  // ==== end Search ====

  // ==== Parallel search (engine/parallel_search.cpp) ====
  // The "fort" profile searches with search_threads threads: this object
  // decides, helpers of its own search the same root at staggered depths
  // and share its table, then checked. The standard profile searches alone
  // whatever the number. The helpers' threads start when the number or the
  // profile changes and wait between searches.
  Engine();
  ~Engine() override;
  int32_t search_threads = 1;
  // 1..kMaxSearchThreads; false (nothing changed) for another number.
  bool set_threads(int threads);
  // Makes the helpers and the table's encoding agree with the profile and
  // search_threads; set_profile and set_threads call it.
  void configure_helpers();
  // The helpers, if any, start searching the position on terrain for side,
  // with the root list when root_ready. They stop at stop_helpers, or by
  // themselves at a decided score; stop_helpers waits until they have.
  void start_helpers(int side);
  void stop_helpers();
  // Nodes of the helpers in the current search (all of them once stopped).
  uint64_t helper_nodes() const;
  uint64_t total_nodes() const { return node_count + helper_nodes(); }
  int helper_count() const;
  std::unique_ptr<SearchHelpers> helpers;
  // ==== end Parallel search ====

  // ==== Computer move driver (engine/machine_move.cpp) ====
  // Plays one computer move for side in the game position: a book move, a
  // pondering result or the iterative-deepening search, then records it,
  // shows it and charges the time. search_line holds the line played; a side
  // without a legal move loses through game_over instead.
  // ==== Engine profile (engine/fort.cpp) ====
  // The standard engine reads nothing of fort. set_profile(kFort) switches
  // on the draw rules, the millisecond clock and the learned evaluation
  // with the weights of weights_file (the shipped "fort.wts" when empty,
  // none when fort::kNoWeights). It returns why the weights could not be
  // used (the standard evaluation then plays), empty when all is well.
  FortState fort;
  std::string set_profile(EngineProfile profile, const std::string& weights_file = {});
  // The learned evaluation, for side; the databases for three pieces or fewer.
  int fort_evaluate(int ply, int side);
  // Before a search: the keys of the game's positions the root may repeat.
  // Here rebuilt from terrain back along the king moves played (a man's
  // promotion cannot be told from a king's move there); the game replays
  // its record instead.
  virtual void fort_prepare_root();
  // True when the position at search ply at_ply repeats an earlier one with
  // the same side to move, on the search path or in the game.
  bool fort_repeated(int at_ply) const;
  // Whether the 25 king moves or the endgame class's count ends the game at
  // at_ply, counting the plies before the root.
  bool fort_count_draw(int at_ply) const;
  // The plies the move counts of the draw rules still allow from the node
  // at at_ply (side to move there): a line ending the game within them is
  // played out, a longer one is a draw. 0 when a count has already ended
  // the game there, kNoCountLimit when no count applies. Counted: the
  // endgame class's moves (from the capture or promotion that began the
  // class on the search path, else from the root's count) and, when every
  // piece is a king, the 25 king moves.
  static constexpr int kNoCountLimit = 1 << 20;
  int fort_plies_left(int at_ply, int side) const;
  // A database score (endgame_score's scale) for side to move at at_ply,
  // or 0 when the win it gives takes more plies to end the game than the
  // counts allow (fort_plies_left). No conversion on the way is taken to
  // start a count again: a win the counts may cut short counts as a draw.
  int fort_database_score(int at_ply, int side, int score) const;
  // Milliseconds since search_start_tick.
  int64_t fort_ms_elapsed() const;
  // The share of side's computer move on the millisecond clock from the
  // game's control; false when the game gives none (then the whole-second
  // allocation holds).
  virtual bool share_time_ms(int, TimeShare&) { return false; }
  // Charges a computer move's milliseconds; without a millisecond clock in
  // the game, whole seconds (at least one).
  virtual void charge_time_ms(int side, int64_t ms) {
    charge_time(side, static_cast<int>(ms < 500 ? 1 : (ms + 500) / 1000));
  }
  // ==== end Engine profile ====


  void machine_move(int side);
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

  SearchReport analysis_report{};

  // Endless analysis of the position on terrain for side, the side to move:
  // deepens from depth 2 with the computer move's aspiration window until
  // stop_requested, a forced move or a decided score, each iteration shown
  // as the computer's move shows it. engine_busy is set meanwhile, so that
  // commands stop it as they stop pondering; the clock is ignored; terrain
  // is restored, no pondering result is left and a command deferred
  // meanwhile is posted. human_side is side again at the end.
  void analyse_position(int side);
  // The last analyse_position was stopped for a deferred command.
  uint8_t analysis_interrupted = 0;

  // Interlock with the mailbox, beside stop_requested of the search.
  uint8_t engine_busy = 0;      // the engine thinks on the person's time
  int32_t pending_command = 0;  // command to post once that search stops, 0 none
  // ==== end Pondering ====
};

}  // namespace altai
