// The Hub engine: initialisation, position, level, searches and the
// commands a running search answers.
#include "hub/hub_engine.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "hub/hub_text.h"
#include "hub/line_queue.h"
#include "rules/fen.h"

namespace altai::hub {

namespace {

// One protocol session. run takes a line, parses it and passes it to command; go blocks there
// inside engine_->think. During that search the engine's callbacks come back into this object:
// send_info writes progress and poll_during_search reads new input. Lines that cannot be handled
// in mid-search go to deferred_, which run empties before it reads fresh input.
class Session {
 public:
  Session(int fd, std::FILE* out, const EngineOptions& options)
      : input_(fd), out_(out), options_(options),
        engine_(std::make_unique<TimedEngine>(options)) {
    // Both callbacks hold this, so the session has to stay at one address for as long as the
    // engine may call them.
    engine_->on_info = [this](const SearchInfo& info) { send_info(info); };
    engine_->on_poll = [this] { poll_during_search(); };
  }

  int run() {
    for (;;) {
      std::string text;
      // Deferred lines arrived before anything still in the queue, so taking them first keeps the
      // order in which they were sent.
      if (!deferred_.empty()) {
        text = std::move(deferred_.front());
        deferred_.pop_front();
      } else if (input_.next(text, std::chrono::hours(1)) == LineQueue::Status::End) {
        // An hour without input is not an end: text stays empty and the loop waits again. A blank
        // line takes the same way round.
        return 0;
      } else if (text.empty()) {
        continue;
      }
      if (quit_) return 0;
      Line line;
      std::string error;
      if (!parse_line(text, line, error)) {
        send_error(error);
        continue;
      }
      if (!command(line)) return 0;
      // A quit seen in mid-search is noticed here once go has returned; lines still deferred are
      // then dropped.
      if (quit_) return 0;
    }
  }

 private:
  void send(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    // The other side waits for each answer, so a line must not sit in the stream's buffer.
    std::fflush(out_);
  }
  void send_error(const std::string& message) { send("error message=" + quote(message)); }

  // False on quit.
  bool command(const Line& line) {
    const std::string& c = line.command;
    if (c.empty()) return true;
    if (c == "hub") {
      send("id name=ALTAI version=1.0");
      for (const std::string& p : option_declarations(options_)) send(p);
      send("wait");
    } else if (c == "set-param") {
      // Only options_ changes here; the engine receives the options when init calls apply.
      set_param(line);
    } else if (c == "init") {
      engine_->apply(options_);
      if (!engine_->profile_message().empty()) send_error(engine_->profile_message());
      send("ready");
    } else if (c == "pos") {
      set_position(line);
    } else if (c == "level") {
      set_level(line);
    } else if (c == "go") {
      go(line);
    } else if (c == "ping") {
      send("pong");
    } else if (c == "new-game") {
      // Clears the table only. The position and the level stay until new pos and level lines
      // replace them.
      engine_->tt_clear();
    } else if (c == "quit") {
      return false;
    }
    // stop and ponder-hit outside a search, and anything unknown: ignored.
    return true;
  }

  void set_param(const Line& line) {
    const std::string* name = line.value("name");
    const std::string* value = line.value("value");
    if (name == nullptr || value == nullptr) {
      send_error("set-param needs name= and value=");
      return;
    }
    // Changes go to a copy, so a bad value leaves the current options as they were.
    EngineOptions next = options_;
    std::string error;
    if (set_option(next, *name, *value, error) == OptionResult::BadValue) {
      send_error(error);
      return;
    }
    options_ = next;
  }

  // The new position is stored only at the end, after the board and every move have passed. An
  // error on the way leaves start_, start_side_ and moves_ as they were.
  void set_position(const Line& line) {
    const std::string* text = line.value("pos");
    if (text == nullptr) {
      send_error("pos needs pos=");
      return;
    }
    Board board{};
    int side = kWhite;
    std::string error;
    if (!read_position(*text, board, side, error)) {
      send_error(error);
      return;
    }
    // The moves are checked on a scratch replay; the position changes only
    // when every one is legal.
    std::vector<Move> moves;
    if (const std::string* list = line.value("moves")) {
      Line words;
      // The leading "m " serves as the command word, so each move becomes a flag argument: "32-28
      // 19-23" gives two args with those names and empty values.
      parse_line("m " + *list, words, error);
      // The engine itself serves as the scratch board, since find_move needs a game object to
      // generate from. That is why an illegal move must put the stored game back before returning.
      engine_->set_game(board, side, {});
      int to_move = side;
      for (const auto& [word, unused] : words.args) {
        Move m{};
        if (!find_move(*engine_, to_move, word, m, error)) {
          send_error(error);
          engine_->set_game(start_, start_side_, moves_);
          return;
        }
        moves.push_back(m);
        engine_->make_move(m, to_move, 0);
        to_move = 1 - to_move;
      }
    }
    start_ = board;
    start_side_ = side;
    moves_ = std::move(moves);
    // The replay above moved the engine's board on, so the game is set again from its start with
    // the full move list.
    engine_->set_game(start_, start_side_, moves_);
  }

  void set_level(const Line& line) {
    // Starts from the defaults, so a level line replaces the former limits as a whole: after
    // "level depth=10", "level move-time=5" has no depth limit. One bad value rejects the entire
    // line and level_ stays. Unknown names are passed over.
    HubLevel next;
    for (const auto& [name, value] : line.args) {
      long long count = 0;
      double seconds = 0;
      bool ok = true;
      if (name == "depth") {
        // The bounds are tested only after read_count succeeds. The upper one ties the depth to
        // kPlies and must follow it if that changes.
        ok = read_count(value, count) && count >= 1 && count <= kPlies - 2;
        next.depth = static_cast<int>(count);
      } else if (name == "nodes") {
        ok = read_count(value, count) && count >= 1;
        next.nodes = count;
      } else if (name == "move-time") {
        ok = read_seconds(value, seconds) && seconds > 0;
        next.move_time = seconds;
      } else if (name == "moves") {
        ok = read_count(value, count) && count >= 1 && count <= 10000;
        next.moves = static_cast<int>(count);
      } else if (name == "time") {
        // Zero is accepted here, unlike for move-time: a clock may have run out. Only time= sets
        // timed; moves= and inc= alone do not.
        ok = read_seconds(value, seconds);
        next.time = seconds;
        next.timed = true;
      } else if (name == "infinite") {
        next.infinite = true;
      } else if (name == "inc") {
        ok = read_seconds(value, seconds);
        next.inc = seconds;
      }
      if (!ok) {
        send_error("level: bad value for " + name + ": \"" + value + "\"");
        return;
      }
    }
    level_ = next;
  }

  void go(const Line& line) {
    const bool think = line.has("think"), ponder = line.has("ponder"),
               analyze = line.has("analyze");
    // The flags add up as 0 or 1, so none of them and two at once are both refused.
    if (think + ponder + analyze != 1) {
      send_error("go needs one of think, ponder, analyze");
      return;
    }
    SearchLimits limits;
    limits.depth = level_.depth;
    limits.nodes = level_.nodes;
    // Analysis is to search the position itself, so it does without the book.
    limits.use_book = !analyze;
    set_deadlines(level_, limits, options_.fort);
    pondering_ = ponder;
    if (ponder) {
      // The clock starts at the hit.
      hit_soft_ = limits.soft;
      hit_hard_ = limits.hard;
      // The computed deadlines are set aside and the search starts with none. With soft 2 and hard
      // 5, think gets 0 and 0, and ponder-hit later arms 2 and 5. Depth and node limits still hold
      // while pondering.
      limits.soft = limits.hard = 0;
    }
    searching_ = true;
    // Blocks until the search ends. After a stop or a quit it returns too, and a move found is
    // still reported with done.
    const SearchOutcome result = engine_->think(limits);
    searching_ = false;
    pondering_ = false;
    if (!result.has_move) {
      send_error("no legal move in this position");
      return;
    }
    std::string done = "done move=" + hub_move(result.move);
    if (result.has_ponder) done += " ponder=" + hub_move(result.ponder);
    send(done);
  }

  // The internal score counts 600 to a man. A score of 354 becomes 59 hundredths, sent as 0.59; -2
  // rounds to minus zero, which adding 0.0 turns into plain zero.
  void send_info(const SearchInfo& info) {
    std::string pv;
    for (const Move& m : info.pv) {
      if (!pv.empty()) pv += ' ';
      pv += hub_move(m);
    }
    // Hundredths of a man, never "-0.00".
    const double men = std::round(info.score / 6.0) / 100.0 + 0.0;
    char figures[160];
    // In millions of nodes per second: 3,000,000 nodes in 2 seconds give 1.50. A time of zero
    // would divide by zero, so it gives 0.
    const double mnps = info.seconds > 0 ? static_cast<double>(info.nodes) / info.seconds / 1e6 : 0;
    std::snprintf(figures, sizeof figures, "info depth=%d score=%.2f nodes=%llu time=%.3f nps=%.2f",
                  info.depth, men, static_cast<unsigned long long>(info.nodes),
                  info.seconds, mnps);
    // The line of play has no fixed length, so it is appended as a string and not printed into
    // figures.
    send(std::string(figures) + " pv=" + quote(pv));
  }

  // Lines that arrive while a search runs: ping, stop and ponder-hit are
  // answered at once; the end of the input or quit ends the search and the
  // session; anything else waits for the search's end.
  void poll_during_search() {
    std::string text;
    while (input_.poll(text)) {
      Line line;
      std::string error;
      if (!parse_line(text, line, error)) {
        send_error(error);
        continue;
      }
      if (line.command == "ping") {
        send("pong");
      } else if (line.command == "stop") {
        engine_->stop();
      } else if (line.command == "ponder-hit") {
        // Clearing the flag makes a second ponder-hit do nothing, so the clock is not started
        // anew. A hit during an ordinary search is ignored as well.
        if (pondering_) {
          pondering_ = false;
          engine_->arm(hit_soft_, hit_hard_);
        }
      } else if (line.command == "quit") {
        quit_ = true;
        engine_->stop();
      } else if (!line.command.empty()) {
        // Kept as raw text, because run parses it again like any other line. A pos line, for one,
        // must not change the board under a running search.
        deferred_.push_back(text);
      }
    }
    // With the input gone nobody can send stop, so a search without a limit would run on for ever.
    if (input_.finished()) {
      quit_ = true;
      engine_->stop();
    }
  }

  LineQueue input_;
  std::FILE* out_;
  EngineOptions options_;
  std::unique_ptr<TimedEngine> engine_;
  // start_, start_side_ and moves_ hold the last accepted game, from which set_position restores
  // the engine after a bad move list.
  Board start_ = initial_position().board;
  int start_side_ = kWhite;
  std::vector<Move> moves_;
  HubLevel level_;
  std::deque<std::string> deferred_;
  bool searching_ = false, pondering_ = false, quit_ = false;
  // Set by go for a ponder search and read only while pondering_ is true.
  double hit_soft_ = 0, hit_hard_ = 0;
};

}  // namespace

int run_engine(int input_fd, std::FILE* output, const EngineOptions& options) {
  auto session = std::make_unique<Session>(input_fd, output, options);
  return session->run();
}

}  // namespace altai::hub
