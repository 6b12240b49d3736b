// The Hub client.
#include "hub/hub_client.h"

#include <cstdio>
#include <cstdlib>

#include "game/altai.h"
#include "hub/hub_text.h"

namespace altai::hub {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Clamped at zero, so a deadline already past gives a wait of 0 ms and never a negative one.
milliseconds left_until(Clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

}  // namespace

// With idle set, the wait is cut into slices of at most 50 ms. With 120 ms left, and ignoring the
// time idle itself takes, the slices are 50, 50 and 20.
EngineProcess::Read HubClient::read(std::string& line, Clock::time_point deadline) {
  for (;;) {
    const milliseconds left = left_until(deadline);
    const milliseconds slice = idle ? std::min(left, milliseconds(50)) : left;
    const EngineProcess::Read r = process_.read_line(line, slice);
    // A timeout counts as final only when the slice covered all the time left. A shorter slice
    // that ran out just means it is idle's turn. Without idle the slice equals left, so the first
    // timeout is returned.
    if (r != EngineProcess::Read::Timeout || slice >= left) return r;
    idle();
  }
}

// Two waits frame the exchange: hub until wait, then init until ready. Settings must go between
// them, while the engine still takes parameters. Each failure after the process has started stops
// it before returning.
bool HubClient::start(const std::string& command, std::string& error,
                      const std::vector<std::pair<std::string, std::string>>& settings,
                      milliseconds timeout, const std::string& stderr_path) {
  std::vector<std::string> words;
  if (!split_command(command, words, error)) return false;
  if (!process_.start(words, error, stderr_path)) return false;
  // When the path has no slash, rfind gives npos and adding 1 wraps to 0, so the whole word is
  // kept. "/opt/x/eng" gives "eng". An id line may replace this name later.
  name = words[0].substr(words[0].rfind('/') + 1);
  // Fixed once, so both waits share the one timeout; a slow answer to hub leaves less time for
  // init.
  const auto deadline = Clock::now() + timeout;
  // Waits for the line whose command is wanted, taking id and param lines.
  const auto wait_for = [&](const std::string& wanted) {
    std::string text;
    for (;;) {
      switch (read(text, deadline)) {
        case EngineProcess::Read::Timeout:
          error = name + " did not answer \"" + wanted + "\" in time";
          return false;
        case EngineProcess::Read::Closed:
          error = name + " ended before \"" + wanted + "\"";
          return false;
        case EngineProcess::Read::Line: break;
      }
      Line line;
      std::string ignored;
      // A line that does not parse is skipped, so stray output from the program does not break the
      // start.
      if (!parse_line(text, line, ignored)) continue;
      if (line.command == wanted) return true;
      // An id line without name= leaves the program's file name in place for the error messages.
      if (line.command == "id") {
        if (const std::string* n = line.value("name")) name = *n;
      } else if (line.command == "param") {
        EngineParam p;
        if (const std::string* v = line.value("name")) p.name = *v;
        if (const std::string* v = line.value("value")) p.value = *v;
        if (const std::string* v = line.value("type")) p.type = *v;
        params.push_back(p);
      }
    }
  };
  // A program that has already ended shows as such in the wait: its output closes.
  send("hub");
  if (!wait_for("wait")) {
    process_.stop(milliseconds(200));
    return false;
  }
  // Replies to these lines are not awaited here; an error line from the engine is passed over by
  // the next wait_for.
  for (const auto& [n, v] : settings) send("set-param name=" + quote(n) + " value=" + quote(v));
  send("init");
  if (!wait_for("ready")) {
    process_.stop(milliseconds(200));
    return false;
  }
  return true;
}

// Each field is read on its own: a missing or unreadable one keeps its default and does not spoil
// the others. A line that does not parse still comes back with its raw text.
EngineInfo HubClient::parse_info(const std::string& text) {
  EngineInfo info;
  info.line = text;
  Line line;
  std::string ignored;
  if (!parse_line(text, line, ignored)) return info;
  long long n = 0;
  double s = 0;
  if (const std::string* v = line.value("depth"); v && read_count(*v, n)) info.depth = static_cast<int>(n);
  if (const std::string* v = line.value("nodes"); v && read_count(*v, n)) info.nodes = n;
  if (const std::string* v = line.value("time"); v && read_seconds(*v, s)) info.seconds = s;
  if (const std::string* v = line.value("score")) {
    const bool negative = !v->empty() && (*v)[0] == '-';
    // read_seconds takes no sign, so one leading sign is cut off first and put back after. "-0.35"
    // is read as 0.35 and stored as -0.35; "--1" fails and leaves has_score false.
    const std::string digits = negative || (!v->empty() && (*v)[0] == '+') ? v->substr(1) : *v;
    if (read_seconds(digits, s)) {
      info.has_score = true;
      info.score = negative ? -s : s;
    }
  }
  if (const std::string* v = line.value("pv")) info.pv = *v;
  return info;
}

// Sends the whole game and the limit anew for each search, then reads lines until done, a closed
// output or the second timeout. Info lines on the way update the score and depth in the result, so
// these may be filled even when the outcome is a failure.
HubClient::Result HubClient::think(ALTAI& rules, const Board& start, int start_side,
                                   const std::vector<Move>& moves, const HubLevel& level,
                                   milliseconds wait,
                                   const std::function<void(const EngineInfo&)>& on_info,
                                   const char* mode) {
  Result r;
  std::string list;
  for (const Move& m : moves) {
    if (!list.empty()) list += ' ';
    list += hub_move(m);
  }
  std::string pos = "pos pos=" + position_text(start, start_side);
  // Two or more moves hold blanks, so quote wraps them into one argument; a single "32-28" goes
  // out bare.
  if (!list.empty()) pos += " moves=" + quote(list);
  // The chain ends at the first line that cannot be sent, so go never follows a position or level
  // that failed to go out.
  if (!send(pos) || !send(level_line(level)) || !send(std::string("go ") + mode)) {
    r.outcome = Outcome::Crashed;
    r.error = name + " no longer reads its input";
    return r;
  }
  // Info lines do not extend this deadline; only sending stop sets a new one.
  auto deadline = Clock::now() + wait;
  bool stop_sent = false;
  std::string text;
  for (;;) {
    const EngineProcess::Read got = read(text, deadline);
    if (got == EngineProcess::Read::Closed) {
      r.outcome = Outcome::Crashed;
      r.error = name + " ended during its search";
      return r;
    }
    if (got == EngineProcess::Read::Timeout) {
      // The first timeout sends stop and grants one more second. A second timeout, with stop_sent
      // set, ends the wait as NoAnswer.
      if (stop_sent) {
        r.outcome = Outcome::NoAnswer;
        r.error = name + " gave no move in time";
        return r;
      }
      // Late: ask for the move, and allow a short grace.
      send("stop");
      stop_sent = true;
      deadline = Clock::now() + milliseconds(1000);
      continue;
    }
    Line line;
    std::string ignored;
    if (!parse_line(text, line, ignored)) continue;
    if (line.command == "info") {
      const EngineInfo info = parse_info(text);
      // An info line without a score keeps the last one seen rather than clearing it.
      if (info.has_score) {
        r.has_score = true;
        r.score = info.score;
      }
      if (info.depth > 0) r.depth = info.depth;
      if (on_info) on_info(info);
    } else if (line.command == "done") {
      const std::string* move = line.value("move");
      r.text = move != nullptr ? *move : "";
      if (const std::string* p = line.value("ponder")) r.ponder = *p;
      // The game is replayed on the scratch object because find_move generates moves from the
      // board held there. Sides alternate from start_side, so after three moves from White it is
      // Black's turn.
      rules.set_board(start);
      int side = start_side;
      for (const Move& m : moves) {
        rules.make_move(m, side, 0);
        side = 1 - side;
      }
      rules.set_board(rules.terrain);
      std::string error;
      // The null test comes first, so a done without move= never reaches find_move. In both bad
      // cases r.text keeps what the engine wrote, for the message.
      if (move == nullptr || !find_move(rules, side, r.text, r.move, error)) {
        r.outcome = Outcome::BadMove;
        r.error = name + " played " + (move == nullptr ? "no move" : "\"" + r.text + "\"") + ": " +
                  (move == nullptr ? "done without move=" : error);
        return r;
      }
      r.outcome = Outcome::Move;
      return r;
    } else if (line.command == "error") {
      const std::string* m = line.value("message");
      // An engine error does not end the search. The raw line is handed on as an EngineInfo with
      // its other fields at their defaults, and the loop keeps waiting for done.
      if (on_info) {
        EngineInfo info;
        info.line = text;
        (void)m;
        on_info(info);
      }
    }
  }
}

void HubClient::quit() {
  send("quit");
  process_.stop(milliseconds(1500));
}

}  // namespace altai::hub
