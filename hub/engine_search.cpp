// Our engine under limits on the millisecond clock.
#include "hub/engine_search.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/fort_time.h"
#include "rules/fen.h"

namespace altai::hub {

OptionResult set_option(EngineOptions& options, const std::string& name, const std::string& value,
                        std::string& error) {
  // A bad value leaves the field as it was and only fills error.
  const auto read_bool = [&](bool& field) {
    if (value == "true" || value == "false") {
      field = value == "true";
      return OptionResult::Set;
    }
    error = name + " is true or false, not \"" + value + "\"";
    return OptionResult::BadValue;
  };
  if (name == "book") return read_bool(options.book);
  if (name == "egdb4") return read_bool(options.egdb4);
  if (name == "profile") {
    EngineProfile p;
    if (!parse_profile(value, p)) {
      error = "profile is standard or fort, not \"" + value + "\"";
      return OptionResult::BadValue;
    }
    options.fort = p == EngineProfile::kFort;
    return OptionResult::Set;
  }
  // A whole number from lo to hi into field.
  const auto read_int = [&](int& field, int lo, int hi, const char* unit) {
    int n = 0;
    // Only digits pass, so signs and blanks are refused, and at most four of them, so stoi cannot
    // overflow: "0008" is 8, "00008" is a bad value.
    const bool digits = !value.empty() && value.size() <= 4 &&
                        std::all_of(value.begin(), value.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (digits) n = std::stoi(value);
    if (!digits || n < lo || n > hi) {
      error = name + " is a whole number" + unit + " from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ", not \"" + value + "\"";
      return OptionResult::BadValue;
    }
    field = n;
    return OptionResult::Set;
  };
  if (name == "threads") return read_int(options.threads, 1, kMaxSearchThreads, "");
  if (name == "hash") return read_int(options.hash, kMinHashMib, kMaxHashMib, " of MiB");
  if (name == "weights") {
    // Loaded only to prove the file usable before its name is stored; apply hands the name to
    // set_profile later. The empty name and kNoWeights need no such test.
    fort::Weights w;
    if (!value.empty() && value != fort::kNoWeights && !fort::load_weights(value, w, error))
      return OptionResult::BadValue;
    options.weights = value;
    return OptionResult::Set;
  }
  return OptionResult::Unknown;
}

std::vector<std::string> option_declarations(const EngineOptions& options) {
  return {
      std::string("param name=book value=") + (options.book ? "true" : "false") + " type=bool",
      std::string("param name=profile value=") + (options.fort ? "fort" : "standard") +
          " type=enum values=\"standard fort\"",
      "param name=threads value=" + std::to_string(options.threads) + " type=int min=1 max=" +
          std::to_string(kMaxSearchThreads),
      std::string("param name=egdb4 value=") + (options.egdb4 ? "true" : "false") + " type=bool",
      "param name=weights value=" + options.weights + " type=string",
      "param name=hash value=" + std::to_string(options.hash) + " type=int min=" +
          std::to_string(kMinHashMib) + " max=" + std::to_string(kMaxHashMib)};
}

void set_deadlines(const HubLevel& level, SearchLimits& limits, bool fort) {
  constexpr int kSuddenDeathMoves = 35;
  // A level with neither a move time nor a clock keeps these zeros, which mean no deadline.
  limits.soft = limits.hard = 0;
  if (level.move_time > 0) {
    // With a move time of 5 seconds no iteration starts after 3, and the search ends at 5.
    limits.soft = 0.6 * level.move_time;
    limits.hard = level.move_time;
  } else if (level.timed && fort) {
    // The game's share on the millisecond clock; the deepening stops once
    // half of it is spent.
    const TimeShare t = fort_time_share_left(std::llround(1000 * level.time), level.moves,
                                             std::llround(1000 * level.inc));
    limits.soft = 0.5e-3 * static_cast<double>(t.target_ms);
    limits.hard = 1e-3 * static_cast<double>(t.limit_ms);
  } else if (level.timed) {
    // With 60 seconds, no increment and no move count, base is 60 / 35 = 1.71, hard is 4 * base =
    // 6.86 and soft is 0.7 * base = 1.2 seconds.
    const double left = level.moves > 0 ? level.moves : kSuddenDeathMoves;
    const double base = level.time / left + level.inc;
    const double reserve = std::max(0.0, level.time + level.inc - 0.05);
    // Half of the time caps the hard limit when few moves are left: 10 seconds for one move give
    // 5, not 40, and soft is cut from 7 to 5 with it. The reserve is the smaller cap only below a
    // tenth of a second, and 0.01 is the floor.
    limits.hard = std::max(0.01, std::min({4 * base, 0.5 * (level.time + level.inc), reserve}));
    limits.soft = std::min(0.7 * base, limits.hard);
  }
}

TimedEngine::TimedEngine(const EngineOptions& options) {
  apply(options);
  set_game(initial_position().board, kWhite, {});
}

void TimedEngine::apply(const EngineOptions& options) {
  // Compared before options_ is overwritten, since the old weights name is needed. The profile is
  // set again only on a change.
  const bool changed = options.fort != fort.fort() || options.weights != options_.weights;
  options_ = options;
  if (options_.book && !book.is_open()) book_open();
  if (changed)
    profile_message_ =
        set_profile(options_.fort ? EngineProfile::kFort : EngineProfile::kStandard, options_.weights);
  // After the profile: a table that memory made smaller is tried again.
  std::string note;
  set_hash(options_.hash, note);
  if (!note.empty() && profile_message_.find(note) == std::string::npos)
    profile_message_ += (profile_message_.empty() ? "" : "; ") + note;
  if (search_threads != options_.threads) set_threads(options_.threads);
  if (fort.fort()) {
    const FourPieceDatabases& four = shared_four_piece_databases();
    // A null pointer is how the probing is switched off, both by the option and when no database
    // was loaded.
    fort.four_pieces = options_.egdb4 && four.loaded() > 0 ? &four : nullptr;
  }
}

void TimedEngine::set_game(const Board& start, int start_side, const std::vector<Move>& moves) {
  // think passes these same members back in, so the arguments may be the members themselves:
  // clearing moves_ before the assignment would lose the game.
  start_ = start;
  start_side_ = start_side;
  moves_ = moves;
  set_board(start);
  GameRecordBlock& b = record.block;
  // Starts from an empty record, so that no move or cursor of the previous game remains.
  b = GameRecordBlock{};
  for (int s = 0; s < kSquares; ++s) b.start_position[s] = start[s];
  b.start_side = start_side;
  game_plies = 0;
  int side = start_side;
  for (const Move& m : moves) {
    record_move(m, side);
    make_move(m, side, 0);
    side = 1 - side;
  }
  // The searches play on terrain; this copy keeps the position to be searched for position().
  position_ = terrain;
  side_ = side;
  set_board(position_);
}

double TimedEngine::since(Clock::time_point t) const {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void TimedEngine::arm(double soft, double hard) {
  // Only the clock of the deadlines restarts. started_ stays, so the seconds reported still count
  // from the start of think.
  armed_ = Clock::now();
  soft_ = soft;
  hard_ = hard;
}

SearchOutcome TimedEngine::think(const SearchLimits& limits) {
  SearchOutcome out;
  // Rebuilds board and record from the stored game, whatever the last use left on them.
  set_game(start_, start_side_, moves_);
  ply = 1;
  if (generate_moves(side_) == 0) return out;

  // The book walks the record from the initial position only.
  const bool from_start = start_ == initial_position().board && start_side_ == kWhite;
  bib_ouvertures = options_.book && limits.use_book && from_start ? 1 : 0;
  max_depth_limit = limits.depth;
  fixed_allocation = 1000000;  // the deadlines below end the search
  ponder_active = 0;
  // Cleared on entry, so stop works only on a search already running; one called before think has
  // no effect.
  stop_now_ = false;
  node_limit_ = limits.nodes;
  started_ = Clock::now();
  arm(limits.soft, limits.hard);
  // Polls and deadline checks about every thousand searched moves.
  pump_interval = 1000;

  machine_move(side_);

  out.seconds = since(started_);
  out.has_move = search_line.count > 0;
  if (!out.has_move) return out;
  out.move = search_line.moves[0];
  out.score = report.score;
  out.depth = report.depth;
  out.nodes = total_nodes();
  // A move that came without any search depth while the book was allowed is taken as the book's.
  out.from_book = report.depth == 0 && bib_ouvertures;
  // machine_move played the move on terrain: the reply must be legal there.
  if (search_line.count > 1) {
    // The replies are generated at ply 0 because the list read below is that of ply 0. The move
    // given out is the generated one that matches the line, so an expected reply that is not legal
    // is dropped.
    ply = 0;
    const int n = generate_moves(1 - side_);
    for (int k = 0; k < n; ++k)
      if (same_move(move_list(0)[k], search_line.moves[1])) {
        out.has_ponder = true;
        out.ponder = move_list(0)[k];
        break;
      }
  }
  // machine_move has played on the board and the record; this puts the game back for the next
  // think.
  set_game(start_, start_side_, moves_);
  return out;
}

void TimedEngine::pump_messages() {
  if (on_poll) on_poll();
  // The hook above runs first, so a stop or arm it calls counts in this same poll. The soft
  // deadline is not tested here: an iteration under way may run on to the hard one.
  const double spent = since(armed_);
  if (stop_now_ || (hard_ > 0 && spent >= hard_) ||
      (node_limit_ > 0 && static_cast<long long>(total_nodes()) >= node_limit_))
    time_out = 1;
}

void TimedEngine::show_search_info(const SearchReport& r, const std::string&) {
  // Only plain reports of an iteration go on; those with a marker or the closing one are no new
  // iteration.
  if (r.marker != ' ' || r.closing) return;
  if (on_info) {
    SearchInfo info;
    info.depth = r.depth;
    info.score = r.score;
    info.nodes = r.nodes;
    info.seconds = since(started_);
    info.pv.assign(search_line.moves, search_line.moves + search_line.count);
    on_info(info);
  }
  // Between iterations: the stop flags and the soft deadline end the deepening.
  pump_messages();
  // While soft_ is 0, as in pondering without deadlines, the deepening goes on until arm sets one.
  if (time_out || (soft_ > 0 && since(armed_) >= soft_)) user_stop = 1;
}

}  // namespace altai::hub
