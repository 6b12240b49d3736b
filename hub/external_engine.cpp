// The external engine's moves for the game object.
#include "hub/external_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "game/altai.h"

namespace altai::hub {

namespace {

// "28x19x23 19-14" as "28x19 19-14": origin and destination of each move.
std::string short_line(const std::string& pv) {
  std::string out;
  size_t i = 0;
  while (i < pv.size()) {
    while (i < pv.size() && pv[i] == ' ') ++i;
    size_t j = i;
    while (j < pv.size() && pv[j] != ' ') ++j;
    const std::string word = pv.substr(i, j - i);
    i = j;
    const size_t sep = word.find_first_of("-x");
    // Words without a separator, such as a bare number, are no moves.
    if (word.empty() || sep == std::string::npos) continue;
    // A second separator starts the captured squares: in "28x19x23" it stands at 5, so the
    // destination is cut to "19".
    const size_t end = word.find_first_of("-x", sep + 1);
    const int from = std::atoi(word.substr(0, sep).c_str());
    const int to = std::atoi(word.substr(sep + 1, end == std::string::npos ? end : end - sep - 1).c_str());
    // atoi gives 0 for text that is no number, so such words fall out here too.
    if (from < 1 || from > 50 || to < 1 || to > 50) continue;
    if (!out.empty()) out += ' ';
    out += square_text(from - 1);
    out += word[sep];
    out += square_text(to - 1);
  }
  return out;
}

}  // namespace

ExternalEngine::ExternalEngine() : rules_(std::make_unique<HeadlessAltai>()) {}

ExternalEngine::~ExternalEngine() {
  if (client_) client_->quit();
}

void ExternalEngine::set_command(const std::string& command) {
  // The same command again keeps the running engine; a new one is started by the next play.
  if (command == command_) return;
  if (client_) client_->quit();
  client_.reset();
  command_ = command;
}

bool ExternalEngine::play(ALTAI& game, int side) {
  error_.clear();
  if (command_.empty()) {
    error_ = "no external engine";
    return false;
  }
  // Keeps idle, which runs repeatedly, from sending stop more than once in a call.
  bool stop_sent = false;
  const auto idle = [&] {
    game.pump_messages();
    if (game.user_stop && client_ && !stop_sent) {
      client_->send("stop");
      stop_sent = true;
    }
  };
  if (!client_) {
    client_ = std::make_unique<HubClient>();
    client_->idle = idle;
    if (!client_->start(command_, error_, {}, std::chrono::seconds(10))) {
      client_.reset();
      return false;
    }
    client_->new_game();
  }
  // A client kept from an earlier call still holds that call's idle, whose references to its
  // locals are no longer valid.
  client_->idle = idle;

  // The game from its start: the record's start position and moves.
  const GameRecordBlock& b = game.record.block;
  Board start{};
  for (int s = 0; s < kSquares; ++s) start[s] = b.start_position[s] <= kBlackKing ? b.start_position[s] : uint8_t{kEmpty};
  // Moves after the cursor, left when the person stepped back, are not part of the game sent; the
  // bounds keep the copy inside the array.
  const int played = std::clamp(b.cursor, 0, kMaxGameMoves);
  const std::vector<Move> moves(game.record.moves, game.record.moves + played);

  // The report shows the line as the engine's own moves would be shown.
  game.engine_side = side;
  game.human_side = 1 - side;
  HubLevel level;
  // A fixed allocation goes before the share of the clock.
  level.move_time = game.fixed_allocation > 0 ? game.fixed_allocation : game.allocate_time(side);
  const auto started = std::chrono::steady_clock::now();
  game.user_stop = 0;
  // The wait is 10 seconds longer than the move time: 5 seconds give 15000 ms.
  const HubClient::Result r = client_->think(
      *rules_, start, b.start_side, moves, level,
      std::chrono::milliseconds(static_cast<long long>(level.move_time * 1000) + 10000),
      [&](const EngineInfo& info) {
        if (info.depth <= 0 && !info.has_score) return;
        SearchReport report;
        report.depth = info.depth;
        // The engine's score is in men, and a man is 600 here: 0.25 becomes 150.
        report.score = static_cast<int>(std::lround(info.score * 600));
        report.seconds = info.seconds;
        report.nodes = static_cast<uint64_t>(info.nodes);
        game.show_search_info(report, short_line(info.pv));
      });
  if (r.outcome != HubClient::Outcome::Move) {
    error_ = r.error;
    // A client that failed is dropped, so the next play starts a fresh one.
    client_->quit();
    client_.reset();
    return false;
  }
  const auto spent = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::now() - started);
  // Whole seconds, rounded down but at least one: 0.4 is charged as 1, 3.9 as 3.
  game.elapsed[static_cast<size_t>(side)] += std::max<int32_t>(1, static_cast<int32_t>(spent.count()));
  game.show_clock(side);
  game.record_move(r.move, side);
  game.show_move(r.move, side);
  game.make_move(r.move, side, 1);
  return true;
}

}  // namespace altai::hub
