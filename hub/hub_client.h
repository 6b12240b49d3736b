// Our side of the Hub protocol: another engine started as a process,
// initialised, given positions and limits, its info lines read and its move
// read as a legal move of our generator. Every wait has a time limit, so a
// silent or dead engine ends in an error, never a hang.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hub/engine_process.h"
#include "hub/hub_text.h"
#include "rules/board.h"
#include "rules/move.h"

namespace altai {
class ALTAI;
}

namespace altai::hub {

struct EngineParam {
  std::string name, value, type;
};

// An "info" line's fields that we show; missing ones stay empty or 0.
struct EngineInfo {
  int depth = 0;
  bool has_score = false;
  double score = 0;  // men, for the side to move
  long long nodes = 0;
  double seconds = 0;
  std::string pv;
  std::string line;  // the line as received
};


class HubClient {
 public:
  // Starts the program (split like a shell command, never run by one) and
  // runs the initialisation: hub, its id and params until wait, the
  // set-param lines for settings (name, value), init, until ready. False,
  // with error, when it cannot be started or does not answer in time.
  bool start(const std::string& command, std::string& error,
             const std::vector<std::pair<std::string, std::string>>& settings = {},
             std::chrono::milliseconds timeout = std::chrono::seconds(30),
             const std::string& stderr_path = "");

  // Runs about every 50 ms while the client waits for the engine (a window
  // lets its events run there); none: the waits block.
  std::function<void()> idle;

  std::string name;     // from id, or the program's name
  std::vector<EngineParam> params;

  enum class Outcome { Move, NoAnswer, Crashed, BadMove };
  struct Result {
    Outcome outcome = Outcome::NoAnswer;
    Move move{};              // Outcome::Move: a legal move of the position
    std::string text;         // the move as the engine wrote it
    std::string ponder;       // the reply it expects, as written ("" none)
    std::string error;        // what went wrong otherwise
    bool has_score = false;
    double score = 0;         // the last info score, men
    int depth = 0;
  };

  // One search of a game: its start, the moves since (legal moves) and the
  // limit. rules is a scratch game object for checking the engine's move.
  // The search is given wait beyond the limit to answer; then stop is sent
  // and, after a grace, the engine is counted silent.
  Result think(ALTAI& rules, const Board& start, int start_side, const std::vector<Move>& moves,
               const HubLevel& level, std::chrono::milliseconds wait,
               const std::function<void(const EngineInfo&)>& on_info = {}, const char* mode = "think");

  bool send(const std::string& line) { return process_.send(line); }
  void new_game() { send("new-game"); }
  // quit, then the process is reaped (killed after a grace).
  void quit();

  // Parses an info line's fields (also used by the window).
  static EngineInfo parse_info(const std::string& line);

 private:
  // read_line up to deadline, running idle between slices.
  EngineProcess::Read read(std::string& line, std::chrono::steady_clock::time_point deadline);

  EngineProcess process_;
};

}  // namespace altai::hub
