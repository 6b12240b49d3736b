// Match players.
#include "hub/match_players.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "dxp/dxp_wire.h"
#include "hub/hub_client.h"

namespace altai::hub {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Time a player may take beyond its level before it counts as silent.
milliseconds patience(const HubLevel& level) {
  // An hour when no time is set; a clock overrides a time per move. Three seconds are added on
  // top: move_time 0.5 gives 3500 ms, and 300 s with a 2 s increment gives 305000 ms.
  double s = 3600;
  if (level.move_time > 0) s = level.move_time;
  if (level.timed) s = level.time + level.inc;
  return milliseconds(static_cast<long long>(s * 1000) + 3000);
}

// Plays with the engine inside this process. start must come before new_game and play, since it
// creates the engine they use.
class AltaiPlayer : public Player {
 public:
  explicit AltaiPlayer(const EngineOptions& options) : options_(options) {}
  bool start(std::string&) override {
    engine_ = std::make_unique<TimedEngine>(options_);
    return true;
  }
  std::string name() const override { return "ALTAI"; }
  bool new_game(const GameState&, int, const HubLevel&, std::string&) override {
    // Clears what the table kept from the previous game, so one game does not influence the next.
    engine_->tt_clear();
    return true;
  }
  Answer play(const GameState& game, const HubLevel& level) override {
    engine_->set_game(game.start, game.start_side, game.moves);
    SearchLimits limits;
    limits.depth = level.depth;
    limits.nodes = level.nodes;
    set_deadlines(level, limits, options_.fort);
    const SearchOutcome r = engine_->think(limits);
    Answer a;
    // moved stays false, which play_game counts as a loss.
    if (!r.has_move) {
      a.reason = "no legal move";
      return a;
    }
    a.moved = true;
    a.move = r.move;
    // Book moves and infinite scores carry no usable value, so the referee treats them as no
    // claim.
    a.has_score = !r.from_book && std::abs(r.score) < kInfinity;
    // The match compares scores in men, 600 engine units each: 1800 becomes 3.0, the default
    // win_score.
    a.score = r.score / 600.0;
    return a;
  }

 private:
  EngineOptions options_;
  std::unique_ptr<TimedEngine> engine_;
};

// Plays through a HubClient started from a command. dead_ is how a lost client reaches run_match:
// alive turns false, and the player is rebuilt before its next game.
class HubPlayer : public Player {
 public:
  explicit HubPlayer(std::string command) : command_(std::move(command)) {}
  bool start(std::string& error) override {
    client_ = std::make_unique<HubClient>();
    dead_ = !client_->start(command_, error);
    // Before a successful start the name is the placeholder "hub".
    if (!dead_) name_ = client_->name;
    return !dead_;
  }
  std::string name() const override { return name_; }
  bool new_game(const GameState&, int, const HubLevel&, std::string&) override {
    client_->new_game();
    return true;
  }
  Answer play(const GameState& game, const HubLevel& level) override {
    // The whole game is passed with each request, and patience bounds the wait so that a silent
    // engine cannot stall the match.
    const HubClient::Result r =
        client_->think(*rules_, game.start, game.start_side, game.moves, level, patience(level));
    Answer a;
    a.has_score = r.has_score;
    a.score = r.score;
    if (r.outcome == HubClient::Outcome::Move) {
      a.moved = true;
      a.move = r.move;
    } else {
      a.reason = r.error;
      // An illegal move loses the game but leaves the client usable. Any other outcome without a
      // move marks it dead, so it is replaced before the next game.
      if (r.outcome != HubClient::Outcome::BadMove) dead_ = true;
    }
    return a;
  }
  bool alive() const override { return !dead_; }
  ~HubPlayer() override {
    // client_ is null when the player was made but never started.
    if (client_) client_->quit();
  }

 private:
  std::string command_;
  std::string name_ = "hub";
  std::unique_ptr<HubClient> client_;
  std::unique_ptr<HeadlessAltai> rules_ = std::make_unique<HeadlessAltai>();
  bool dead_ = false;
};

// We are the initiator: each game starts with our GAMEREQ; the follower
// plays the colour it is given.
class DxpPlayer : public Player {
 public:
  DxpPlayer(std::string host, std::string port) : host_(std::move(host)), port_(std::move(port)) {}
  ~DxpPlayer() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool start(std::string& error) override {
    addrinfo hints{};
    // Either IPv4 or IPv6 addresses will do.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found); rc != 0) {
      error = "dxp: " + host_ + ": " + gai_strerror(rc);
      return false;
    }
    // A follower just started may not listen yet: a few seconds of retries.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
      // Tries each address until one connects; fd_ is set back to -1 after a failure so that the
      // loop goes on to the next.
      for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the connection from being inherited by programs this process
        // executes.
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ >= 0 && ::connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
          ::close(fd_);
          fd_ = -1;
        }
      }
      // Checked after a full pass over the addresses, so at least one attempt is made.
      if (fd_ >= 0 || Clock::now() >= deadline) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
    ::freeaddrinfo(found);
    if (fd_ < 0) {
      error = "dxp: cannot connect to " + host_ + ":" + port_;
      return false;
    }
    return true;
  }
  std::string name() const override { return name_; }
  // There is a single connection to the follower, so run_match must not play games in parallel.
  bool shares_connection() const override { return true; }
  bool alive() const override { return fd_ >= 0; }

  bool new_game(const GameState& game, int colour, const HubLevel& control,
                std::string& error) override {
    colour_ = colour;
    dxp::GameReqMsg req;
    req.name = "ALTAI";
    // colour is the one this player has, and this player is the follower at the other end.
    req.follower_colour = colour == kWhite ? 'W' : 'Z';
    if (control.timed) {
      // The request carries whole minutes, rounded up and kept in 1 to 999: 90 seconds become 2.
      req.minutes = std::clamp(static_cast<int>(std::ceil(control.time / 60)), 1, 999);
      req.moves = std::clamp(control.moves, 0, 999);
    } else {
      // A fixed time a move: the time of a hundred moves, no move count
      // (a follower may end the game once the count is played).
      req.minutes = std::clamp(static_cast<int>(std::ceil(control.move_time * 100 / 60)), 1, 999);
      req.moves = 0;
    }
    // The game starts for the follower where the opening's moves end.
    const Board start = position_after(game, side_);
    if (start != initial_position_board() || side_ != kWhite) {
      req.with_position = true;
      req.side_to_move = side_ == kWhite ? 'W' : 'Z';
      req.position.clear();
      for (int s = 0; s < kSquares; ++s) {
        const uint8_t c = start[s];
        // One letter for each square in board order: w and z for men, W and Z for kings, e for
        // empty.
        req.position += c == kWhiteMan ? 'w' : c == kWhiteKing ? 'W' : c == kBlackMan ? 'z'
                        : c == kBlackKing ? 'Z' : 'e';
      }
    }
    // The opening's moves are already contained in the position sent, so they count as told and
    // tell will not send them.
    told_ = game.moves.size();
    if (!send(req, error)) return false;
    dxp::Message reply;
    for (;;) {
      // Messages other than an acceptance are skipped, and each wait starts with a fresh 30
      // seconds.
      if (!receive(reply, milliseconds(30000), error)) return false;
      if (const auto* acc = std::get_if<dxp::GameAccMsg>(&reply)) {
        if (acc->code != 0) {
          error = "dxp: the follower refused the game (code " + std::to_string(acc->code) + ")";
          return false;
        }
        name_ = acc->name.empty() ? "dxp" : acc->name;
        return true;
      }
    }
  }

  Answer play(const GameState& game, const HubLevel& level) override {
    Answer a;
    std::string error;
    // The opponent's latest move must go out first, or the follower would not know it is its turn.
    if (!tell(game, error)) {
      a.reason = error;
      return a;
    }
    dxp::Message m;
    for (;;) {
      if (!receive(m, patience(level), error)) {
        a.reason = error;
        return a;
      }
      if (const auto* end = std::get_if<dxp::GameEndMsg>(&m)) {
        // It may say it lost or that the game is drawn; an end without a
        // result (such as its move count reached) or a claimed win that we
        // cannot check counts as a draw.
        a.ended = end->reason == 1 ? 0 : 1;
        a.reason = end->reason == 1   ? "the follower resigned"
                   : end->reason == 2 ? "the follower ended the game as a draw"
                                      : "the follower ended the game (reason " +
                                            std::to_string(end->reason) + ")";
        // Tells game_over that the end was already exchanged, so it sends no second one.
        ended_by_peer_ = true;
        // Confirmed, as the protocol asks.
        send(dxp::GameEndMsg{0, 0}, error);
        return a;
      }
      if (const auto* mv = std::get_if<dxp::MoveMsg>(&m)) {
        if (!find(game, *mv, a.move)) {
          a.reason = "the follower played an illegal move " + std::to_string(mv->from) +
                     (mv->count > 0 ? "x" : "-") + std::to_string(mv->to);
          return a;
        }
        // play_game will append this move to the game; counting it now keeps tell from sending it
        // back to its author.
        ++told_;  // its own move is known to it
        a.moved = true;
        return a;
      }
    }
  }

  void game_over(const GameState& game, int result) override {
    std::string error;
    if (ended_by_peer_) {
      ended_by_peer_ = false;
      return;
    }
    // The opponent's last move may have ended the game before the follower saw it, so it is sent
    // ahead of the end message.
    tell(game, error);
    // From our side's view: 1 we lose, 2 draw, 3 we win; the follower is the other side.
    const int ours = result == 1 ? 2 : ((result == 2) == (colour_ == kBlack) ? 3 : 1);
    if (!send(dxp::GameEndMsg{ours, 0}, error)) return;
    dxp::Message m;
    // Waits for the follower's confirming end. Without one the wait is given up and the recorded
    // result stands.
    const auto deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline) {
      if (!receive(m, milliseconds(5000), error)) return;
      if (std::holds_alternative<dxp::GameEndMsg>(m)) return;
    }
  }

 private:
  static Board initial_position_board() {
    Board b{};
    read_position_text(kInitialPositionText, b);
    return b;
  }

  // Sends the moves of the game the follower has not seen (the other side's).
  bool tell(const GameState& game, std::string& error) {
    // told_ advances after each successful send, so a move is sent once, and a failure leaves it
    // at the first unsent move.
    while (told_ < game.moves.size()) {
      const Move& mv = game.moves[told_];
      dxp::MoveMsg msg;
      // Squares count from 0 here and from 1 in the message: index 31 is sent as 32.
      msg.from = mv.from + 1;
      msg.to = mv.to + 1;
      msg.count = captured_count(mv);
      for (int i = 0; i < msg.count; ++i) msg.captured[static_cast<size_t>(i)] = mv.captured[i] + 1;
      if (!send(msg, error)) return false;
      ++told_;
    }
    return true;
  }

  // The position after the game's moves on rules_, and its side to move.
  Board position_after(const GameState& game, int& side) {
    // Replays the game from its start on each call, so the result does not depend on what rules_
    // held before.
    rules_->set_board(game.start);
    side = game.start_side;
    for (const Move& m : game.moves) {
      rules_->make_move(m, side, 0);
      side = 1 - side;
    }
    rules_->set_board(rules_->terrain);
    return rules_->terrain;
  }

  // The follower's move is accepted when it matches one generated by our own rules, and that
  // generated move is what gets returned.
  bool find(const GameState& game, const dxp::MoveMsg& mv, Move& out) {
    int side = kWhite;
    position_after(game, side);
    if (mv.from < 1 || mv.from > 50 || mv.to < 1 || mv.to > 50) return false;
    // Captured squares become a set of bits, square 22 being bit 21, so the order in which the
    // follower lists them does not matter. Captures with the same ends can take different pieces,
    // so the ends alone would not identify the move.
    uint64_t taken = 0;
    for (int i = 0; i < mv.count; ++i)
      if (mv.captured[static_cast<size_t>(i)] >= 1 && mv.captured[static_cast<size_t>(i)] <= 50)
        taken |= uint64_t{1} << (mv.captured[static_cast<size_t>(i)] - 1);
    // The moves are generated at ply 0 and read back from list 0.
    rules_->ply = 0;
    const int n = rules_->generate_moves(side);
    for (int k = 0; k < n; ++k) {
      const Move& m = rules_->move_list(0)[k];
      if (m.from == mv.from - 1 && m.to == mv.to - 1 &&
          (captured_set(m) == taken || (mv.count == 0 && !is_capture(m)))) {
        out = m;
        return true;
      }
    }
    return false;
  }

  bool send(const dxp::Message& message, std::string& error) {
    std::string text;
    if (!dxp::encode_message(message, text, error)) return false;
    const std::string framed = dxp::frame_message(text);
    size_t done = 0;
    // send may take just part of the data, so it is repeated from where it stopped. MSG_NOSIGNAL
    // makes a broken connection an error return instead of a SIGPIPE that would end the process.
    while (done < framed.size()) {
      const ssize_t n = ::send(fd_, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
      if (n <= 0) {
        error = "dxp: the connection broke";
        // Closing makes alive false, so the player is replaced before the next game.
        close();
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next valid message; chat and unreadable frames are passed over.
  bool receive(dxp::Message& out, milliseconds timeout, std::string& error) {
    // A fixed deadline for the whole call: skipped chat or bad frames do not extend the wait.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      dxp::Frame frame;
      // One read can bring several messages. Those left in reader_ are served by later calls
      // before the socket is touched, and also after it has closed.
      while (reader_.next(frame)) {
        std::string ignored;
        if (!frame.too_long() && dxp::decode_message(frame.text, out, ignored) &&
            !std::holds_alternative<dxp::ChatMsg>(out))
          return true;
      }
      if (fd_ < 0) {
        error = "dxp: the connection is closed";
        return false;
      }
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        error = "dxp: the follower did not answer in time";
        return false;
      }
      pollfd p{fd_, POLLIN, 0};
      // A poll that times out or is interrupted goes round again, where the deadline check
      // decides. The cap keeps the value within int.
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        close();
        // Goes back to use up buffered frames before the closed connection is reported.
        continue;
      }
      reader_.feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    // With -1 a second close does nothing and alive reports false.
    fd_ = -1;
  }

  std::string host_, port_;
  std::string name_ = "dxp";
  int fd_ = -1;
  int colour_ = kWhite;
  size_t told_ = 0;  // moves of the game the follower knows
  int side_ = kWhite;  // side to move where the follower's game starts
  bool ended_by_peer_ = false;
  dxp::FrameReader reader_;
  std::unique_ptr<HeadlessAltai> rules_ = std::make_unique<HeadlessAltai>();
};

}  // namespace

// Checks the text and builds the player without starting an engine or connecting; that is left to
// start. out is set on success alone.
bool make_player(const std::string& spec, std::unique_ptr<Player>& out, std::string& error) {
  if (spec == "altai" || spec.rfind("altai:", 0) == 0) {
    EngineOptions options;
    // "altai" and "altai:" both leave no options to read. Otherwise the text after the prefix is
    // split at commas, as in "hash=64,threads=2".
    std::string rest = spec.size() > 6 ? spec.substr(6) : "";
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string item = rest.substr(0, comma);
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
      const size_t eq = item.find('=');
      // A missing '=' or an empty name is refused here; an empty value is left to set_option.
      if (eq == std::string::npos || eq == 0) {
        error = "altai options are NAME=VALUE, not " + item;
        return false;
      }
      const std::string name = item.substr(0, eq);
      const OptionResult r = set_option(options, name, item.substr(eq + 1), error);
      // For an unknown name the message is set here; other refusals keep the one set_option was
      // given to fill.
      if (r == OptionResult::Unknown) error = "unknown engine option " + name;
      if (r != OptionResult::Set) return false;
    }
    // Tested after all options are read, so hash may come before or after profile=fort in the
    // text.
    if (options.hash != kDefaultHashMib && !options.fort) {
      error = "altai hash=" + std::to_string(options.hash) +
              " needs profile=fort: the standard profile's table has a fixed size";
      return false;
    }
    if (options.threads > 1 && !options.fort) {
      error = "altai threads=" + std::to_string(options.threads) +
              " needs profile=fort: the standard profile searches with one thread";
      return false;
    }
    out = std::make_unique<AltaiPlayer>(options);
    return true;
  }
  if (spec.rfind("hub:", 0) == 0) {
    std::vector<std::string> words;
    // The split is a check that the command can be parsed; the words are dropped and the player
    // gets the text itself.
    if (!split_command(spec.substr(4), words, error)) return false;
    out = std::make_unique<HubPlayer>(spec.substr(4));
    return true;
  }
  if (spec.rfind("dxp:", 0) == 0) {
    const std::string rest = spec.substr(4);
    // The last colon separates the port, so a host may contain colons: "::1:5000" gives host "::1"
    // and port "5000".
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size()) {
      error = "a DXP player is dxp:HOST:PORT, not " + spec;
      return false;
    }
    out = std::make_unique<DxpPlayer>(rest.substr(0, colon), rest.substr(colon + 1));
    return true;
  }
  error = "a player is altai, hub:PROGRAM [ARGS] or dxp:HOST:PORT, not " + spec;
  return false;
}

}  // namespace altai::hub
