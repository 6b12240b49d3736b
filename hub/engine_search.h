// Our engine driven by limits on the millisecond clock, for the Hub engine
// and the match runner: a game given as its start and its moves, a search
// that ends at a depth, a node count, a soft and a hard deadline or a stop
// asked for from the poll hook, and the best move with the reply expected.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/altai.h"
#include "hub/hub_text.h"

namespace altai::hub {

// The engine's settings that a Hub "param" or a match player's options set.
// A new setting is a field here, a case in set_option, a declaration in
// option_declarations and its effect in TimedEngine::apply.
struct EngineOptions {
  bool book = true;  // play from the opening book "ALTAI.BIB"
  bool fort = false;  // the "fort" engine profile
  int threads = 1;    // threads of fort's search, 1..kMaxSearchThreads; standard ignores it
  bool egdb4 = true;  // fort probes the four-piece databases (when their files were read)
  // fort's weights file: "" the shipped one, "none" the standard evaluation
  std::string weights;
  // MiB of fort's table, kMinHashMib..kMaxHashMib (rounded down to a power
  // of two); standard ignores it.
  int hash = kDefaultHashMib;
};

enum class OptionResult { Set, Unknown, BadValue };
// Sets the option called name from its text; error says what is wrong with a bad value.
OptionResult set_option(EngineOptions& options, const std::string& name, const std::string& value,
                        std::string& error);
// The Hub "param" lines declaring the options and their current values.
std::vector<std::string> option_declarations(const EngineOptions& options);

struct SearchLimits {
  int depth = 0;          // 0: none
  long long nodes = 0;    // 0: none
  double soft = 0;        // seconds: no new iteration once spent; 0 none
  double hard = 0;        // seconds: the search ends; 0 none
  bool use_book = true;   // the book may answer (and does only from the initial position)
};

// The deadlines a level gives for one move: a fixed move time, or a share
// of the time left for the moves to the control (35 under sudden death);
// fort takes the share its game flow takes.
void set_deadlines(const HubLevel& level, SearchLimits& limits, bool fort);

// One finished iteration.
struct SearchInfo {
  int depth = 0;
  int score = 0;  // engine units (a man is 600), for the side to move
  uint64_t nodes = 0;
  double seconds = 0;
  std::vector<Move> pv;
};

struct SearchOutcome {
  bool has_move = false;  // false: the side to move has no legal move
  Move move{};
  bool has_ponder = false;
  Move ponder{};          // the reply expected, legal after move
  int score = 0;
  int depth = 0;
  uint64_t nodes = 0;
  double seconds = 0;
  bool from_book = false;
};

class TimedEngine : public HeadlessAltai {
 public:
  explicit TimedEngine(const EngineOptions& options = {});

  void apply(const EngineOptions& options);
  const EngineOptions& options() const { return options_; }
  // Why the last profile change could not use its weights, empty when it could.
  const std::string& profile_message() const { return profile_message_; }

  // The game to search: a start position, the side to move there and the
  // moves played since (legal moves, in order). Its side to move is to_move().
  void set_game(const Board& start, int start_side, const std::vector<Move>& moves);
  int to_move() const { return side_; }
  const Board& position() const { return position_; }

  // Searches the game's position for its side to move. The poll hook runs
  // about every thousand searched moves and may call stop or arm.
  SearchOutcome think(const SearchLimits& limits);
  std::function<void(const SearchInfo&)> on_info;
  std::function<void()> on_poll;

  // Ends the running search soon with the best move found so far.
  void stop() { stop_now_ = true; }
  // Starts the clock of the running search now with these deadlines
  // (seconds from now; 0 none), as on a ponder hit.
  void arm(double soft, double hard);

  void pump_messages() override;
  void show_search_info(const SearchReport& report, const std::string& text) override;

 private:
  using Clock = std::chrono::steady_clock;
  double since(Clock::time_point t) const;

  EngineOptions options_;
  std::string profile_message_;
  Board start_{};
  int start_side_ = kWhite;
  std::vector<Move> moves_;
  Board position_{};
  int side_ = kWhite;

  bool stop_now_ = false;
  Clock::time_point started_{}, armed_{};
  double soft_ = 0, hard_ = 0;
  long long node_limit_ = 0;
};

}  // namespace altai::hub
