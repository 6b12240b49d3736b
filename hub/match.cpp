// The match runner.
#include "hub/match.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "rules/fen.h"

namespace altai::hub {

namespace {

using Clock = std::chrono::steady_clock;

// The token marks the end of a game's moves; its score is not kept. It must be tested before move
// parsing, since "2-0" has the shape of a move.
bool is_result_token(const std::string& t) {
  return t == "2-0" || t == "0-2" || t == "1-1" || t == "0-0" || t == "*" || t == "1-0" ||
         t == "0-1" || t == "1/2-1/2";
}

// A PDN move: "32-28", "28x19", or a longer capture whose first and last
// squares are the ends ("28x19x10" lands on 10).
bool pdn_move(ALTAI& rules, int side, const std::string& token, Move& out) {
  std::string error;
  std::vector<int> squares;
  std::string number;
  // The appended '#' is a non-digit that flushes the last number: in "32-28#", 32 is stored at '-'
  // and 28 at '#'.
  for (char c : token + "#") {
    if (c >= '0' && c <= '9') {
      number += c;
    } else {
      if (!number.empty()) squares.push_back(std::stoi(number));
      number.clear();
    }
  }
  if (squares.size() < 2) return false;
  const bool capture = token.find('x') != std::string::npos;
  // The squares between the ends are dropped, so "28x19x10" is looked up as "28x10"; the 'x' is
  // kept to tell a capture from a quiet move.
  const std::string ends = std::to_string(squares.front()) + (capture ? "x" : "-") +
                           std::to_string(squares.back());
  return find_move(rules, side, ends, out, error);
}

}  // namespace

// Openings are collected in a local vector and moved to out at the very end, so a failure leaves
// the caller's vector as it was.
bool read_openings(const std::string& path, std::vector<Opening>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  auto rules = std::make_unique<HeadlessAltai>();
  std::vector<Opening> openings;
  bool in_game = false;  // inside a game's move text (or its header)
  Opening current;
  Board board{};
  int side = kWhite;
  // Resets the opening being built, the rules board and the side to move together; the moves that
  // follow are checked from that same position.
  const auto begin = [&](const Opening& o) {
    current = o;
    rules->set_board(o.start);
    side = o.start_side;
    board = o.start;
  };
  const Opening initial{initial_position().board, kWhite, {}, ""};
  const auto finish = [&] {
    // The in_game test makes repeated calls harmless: a game closed by its result is not stored
    // again when the next header or the end of the file calls finish. A header without moves still
    // counts as an opening.
    if (in_game) openings.push_back(current);
    in_game = false;
  };
  bool comment = false, last_was_tag = false;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto where = [&] { return path + ":" + std::to_string(line_number) + ": "; };
    size_t first = line.find_first_not_of(" \t");
    // A blank line ends the header but not the game, so move text below it still belongs to the
    // start the header gave.
    if (first == std::string::npos) {
      last_was_tag = false;
      continue;
    }
    const std::string text = line.substr(first);
    const auto read_start = [&](const std::string& fen, Position& p) {
      std::string e;
      if (read_fen(fen, p, e)) return true;
      error = where() + e;
      return false;
    };
    // Inside a comment that runs over several lines, a '[' at the start of a line is plain text.
    const bool tag = !comment && text[0] == '[';
    if (tag) {
      // The first tag of a header starts a game from the initial position;
      // a FEN tag in the header gives its start instead.
      if (!last_was_tag) {
        // A new header also closes a game whose move text had no result token.
        finish();
        begin(initial);
        in_game = true;
      }
      last_was_tag = true;
      if (text.rfind("[FEN", 0) == 0) {
        const size_t q1 = text.find('"'), q2 = text.rfind('"');
        Position p;
        if (q1 == std::string::npos || q2 <= q1) {
          error = where() + "a FEN tag without its quoted value";
          return false;
        }
        const std::string fen = text.substr(q1 + 1, q2 - q1 - 1);
        if (!read_start(fen, p)) return false;
        // Replaces the initial position set by the header's first tag. in_game is already true, so
        // the moves below are played from this position.
        begin(Opening{p.board, p.side, {}, fen});
      }
      continue;
    }
    last_was_tag = false;
    // A bare position is a complete opening with no moves. It first closes the game being read,
    // and whatever follows the position after a blank is ignored.
    if (!comment && (text.rfind("W:", 0) == 0 || text.rfind("B:", 0) == 0)) {
      const std::string fen = text.substr(0, text.find_first_of(" \t"));
      Position p;
      if (!read_start(fen, p)) return false;
      finish();
      openings.push_back(Opening{p.board, p.side, {}, fen});
      continue;
    }
    std::istringstream words(text);
    for (std::string t; words >> t;) {
      if (comment) {
        if (t.find('}') != std::string::npos) comment = false;
        continue;
      }
      if (t[0] == '{') {
        // A comment closed within its own word leaves the flag false; otherwise words are skipped,
        // across lines if need be, through the one holding '}'.
        comment = t.find('}') == std::string::npos;
        continue;
      }
      if (is_result_token(t)) {
        finish();
        continue;
      }
      // Move numbers ("12." or "12...") and moves glued to them.
      const size_t dot = t.find_last_of('.');
      // Text up to the last dot goes: "12.32-28" becomes "32-28", while "12." and "12..." become
      // empty and are skipped.
      if (dot != std::string::npos) t = t.substr(dot + 1);
      if (t.empty()) continue;
      // Move text without a header, or after an earlier game's result, starts a game from the
      // initial position.
      if (!in_game) {
        begin(initial);
        in_game = true;
      }
      Move m{};
      if (!pdn_move(*rules, side, t, m)) {
        error = where() + "\"" + t + "\" is not a legal move";
        return false;
      }
      // The move is played on the rules board so that the next token is matched against the
      // position it leads to, for the other side.
      rules->make_move(m, side, 0);
      rules->set_board(rules->terrain);
      current.moves.push_back(m);
      side = 1 - side;
    }
  }
  // The last game in the file may lack a result token.
  finish();
  if (openings.empty()) {
    error = path + ": no opening";
    return false;
  }
  out = std::move(openings);
  return true;
}

// A draw is worth half a point: 3 wins, 4 draws and 3 losses give (3 + 2) / 10 = 0.5. With no
// games the division is avoided and the score is 0.
double MatchResult::score() const {
  const int n = wins + draws + losses;
  return n == 0 ? 0 : (wins + 0.5 * draws) / n;
}

bool MatchResult::elo(double& difference, double& margin) const {
  const int n = wins + draws + losses;
  if (n == 0) return false;
  const double s = score();
  // Inverts the Elo expectation p = 1 / (1 + 10^(-d/400)). A score of 0.75 gives 1/p - 1 = 1/3 and
  // so about +191; 0.5 gives 0. At p = 0 or 1 the result is infinite, hence the test on s below.
  const auto elo_of = [](double p) { return -400 * std::log10(1 / p - 1); };
  if (s <= 0 || s >= 1) return false;
  // Spread of a single game's score around the mean s. For 3 wins, 4 draws and 3 losses it is (3 *
  // 0.25 + 0 + 3 * 0.25) / 10 = 0.15; dividing by n and taking the root gives the deviation of the
  // mean, about 0.122.
  const double variance =
      (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / n;
  const double deviation = std::sqrt(variance / n);
  // The interval is kept strictly inside 0 and 1, where elo_of is finite. Nine wins and a draw
  // give s = 0.95 and an upper end near 1.04, which is clamped.
  const double low = std::max(1e-6, s - 1.96 * deviation);
  const double high = std::min(1 - 1e-6, s + 1.96 * deviation);
  // Adding 0.0 turns a negative zero into a plain one: an even score gives -400 * 0, which would
  // print as -0.
  difference = elo_of(s) + 0.0;
  // The Elo curve is not linear, so the two sides of the interval differ in width; half the whole
  // width is reported. A score of 0.5 with deviation 0.122 spans about 0.26 to 0.74, a margin near
  // 182.
  margin = (elo_of(high) - elo_of(low)) / 2 + 0.0;
  return true;
}

std::string game_pdn(const GameRecordText& g) {
  // Indexed by White's result, where 0 is a loss, 1 a draw and 2 a win.
  static const char* kResults[] = {"0-2", "1-1", "2-0"};
  std::string t;
  const auto tag = [&](const char* name, const std::string& value) {
    t += std::string("[") + name + " \"" + value + "\"]\r\n";
  };
  tag("Event", "altai-cli match");
  tag("Round", std::to_string(g.number));
  tag("White", g.white);
  tag("Black", g.black);
  tag("Result", kResults[g.result]);
  // Without this tag read_openings takes the initial position, so the tag is written just for
  // openings that came with a FEN.
  if (!g.opening.fen.empty()) tag("FEN", g.opening.fen);
  tag("Termination", g.reason);
  std::string body;
  int side = g.opening.start_side;
  int number = 1;
  for (size_t i = 0; i < g.moves.size(); ++i) {
    // White's moves carry the number, which rises after each Black move: "1. a b 2. c". When Black
    // starts, the first move gets "1... " and White's reply is already number 2.
    if (side == kWhite) body += std::to_string(number) + ". ";
    else if (i == 0) body += std::to_string(number) + "... ";
    body += move_text(g.moves[i]) + " ";
    if (side == kBlack) ++number;
    side = 1 - side;
  }
  body += std::string("{") + g.reason + "} " + kResults[g.result];
  // Lines of at most 80 characters.
  std::string line;
  // Splitting at blanks and joining again lets the line break fall between any two words,
  // including those of the closing comment.
  std::istringstream words(body);
  for (std::string w; words >> w;) {
    // The 1 is the space that would join the word to the line.
    if (!line.empty() && line.size() + 1 + w.size() > 80) {
      t += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + w;
  }
  // The empty line separates this game from the next one in the file.
  t += line + "\r\n\r\n";
  return t;
}

namespace {

// The draw rules of the game and the match's adjudication, over the position
// after each move.
class Referee {
 public:
  // Keeps a reference to the options, so they must outlive the referee. One referee serves one
  // game, since its counters start from zero.
  Referee(const MatchOptions& o) : options_(o) {}

  // After a move: "" while the game goes on, else the reason and result.
  std::string after_move(ALTAI& board, int side_to_move, const Move& played, bool man_moved,
                         int plies, int& result) {
    // Repetition: the third time the same position arises with the same side to move.
    std::string key(board.terrain.begin(), board.terrain.end());
    // The same pieces with the other side to move are a different position, so the side is part of
    // the key.
    key += static_cast<char>(side_to_move);
    if (++seen_[key] >= 3) {
      result = 1;
      return "threefold repetition";
    }
    if (man_moved || is_capture(played)) seen_.clear();
    // Only kings moved, without capture, for 25 moves of each side.
    king_plies_ = man_moved || is_capture(played) ? 0 : king_plies_ + 1;
    // Counted in single moves of either side, so 50 is 25 for each.
    if (king_plies_ >= 50) {
      result = 1;
      return "25 king moves without capture";
    }
    // One king against at most three pieces, one of them a king: 16 moves
    // each; against at most two: 5 moves each.
    const int whites = board.white_count, blacks = board.black_count;
    const bool lone_white = whites == 1 && board.code_counts[kWhiteKing] == 1;
    const bool lone_black = blacks == 1 && board.code_counts[kBlackKing] == 1;
    // Number of pieces facing the lone king, or 0 when neither side has one. With a bare king on
    // both sides White is taken as the lone one, and other is 1.
    const int other = lone_white ? blacks : lone_black ? whites : 0;
    const bool other_king = lone_white ? board.code_counts[kBlackKing] > 0
                                       : board.code_counts[kWhiteKing] > 0;
    if ((lone_white || lone_black) && other_king && other <= 3) {
      const int limit = other == 3 ? 32 : 10;
      if (++endgame_plies_ >= limit) {
        result = 1;
        return other == 3 ? "16 moves with three pieces against a king"
                          : "5 moves with two pieces against a king";
      }
    } else {
      endgame_plies_ = 0;
    }
    // Plies count both sides' moves, hence the doubling: draw_after = 40 acts at ply 80. The
    // caller leaves the opening's moves out of plies. This test comes before the move limit, so
    // its reason is the one reported when both apply.
    if (options_.draw_after > 0 && plies >= 2 * options_.draw_after) {
      result = 1;
      return "adjudicated draw after " + std::to_string(options_.draw_after) + " moves";
    }
    if (plies >= 2 * options_.max_moves) {
      result = 1;
      return "move limit";
    }
    return "";
  }

  // Scores of each move, for the mover: a win is adjudicated when both
  // players' last win_after scores agree on the same side.
  std::string after_score(int mover, bool has_score, double score, int& result) {
    if (options_.win_after <= 0) return "";
    auto& run = runs_[static_cast<size_t>(mover)];
    // The side the mover says is winning, or -1.
    const int says = !has_score ? -1 : score >= options_.win_score ? mover
                     : score <= -options_.win_score ? 1 - mover : -1;
    // The run is reset before the new claim is counted, so a player that switches sides starts
    // again at 1 and one without a claim falls to 0.
    if (says < 0 || says != claim_[static_cast<size_t>(mover)]) run = 0;
    claim_[static_cast<size_t>(mover)] = says;
    if (says >= 0) ++run;
    // Both players must name the same side, each for win_after moves in a row. With win_after = 4,
    // four White scores of +3.2 and four Black scores of -3.1 give White the win.
    if (says >= 0 && claim_[0] == claim_[1] && runs_[0] >= options_.win_after &&
        runs_[1] >= options_.win_after) {
      result = says == kWhite ? 2 : 0;
      return "adjudicated win: both engines agree";
    }
    return "";
  }

 private:
  const MatchOptions& options_;
  std::map<std::string, int> seen_;
  int king_plies_ = 0, endgame_plies_ = 0;
  std::array<int, 2> runs_{};
  std::array<int, 2> claim_{-1, -1};
};

// One game between players (a, the first player, has colour a_colour).
GameRecordText play_game(const MatchOptions& o, Player& a, Player& b, int a_colour,
                         const Opening& opening, int number) {
  // The record is filled in as the game goes; the names, result and moves are added when it ends.
  GameRecordText g;
  g.number = number;
  g.first_colour = a_colour;
  g.opening = opening;
  Player* by_colour[2];
  by_colour[a_colour] = &a;
  by_colour[1 - a_colour] = &b;

  // The state holds the opening's start and all moves since, opening moves included. It is what
  // both players are given, so its moves must stay in step with the board here.
  GameState state{opening.start, opening.start_side, opening.moves};
  auto board = std::make_unique<HeadlessAltai>();
  board->set_board(opening.start);
  int side = opening.start_side;
  for (const Move& m : opening.moves) {
    board->make_move(m, side, 0);
    side = 1 - side;
  }
  board->set_board(board->terrain);

  // Every way out of the game goes through here, so both players hear of the end. The result is
  // White's, and names are read this late because a player may learn its name while starting.
  const auto end = [&](int result, const std::string& reason) {
    g.white = by_colour[kWhite]->name();
    g.black = by_colour[kBlack]->name();
    g.result = result;
    g.reason = reason;
    g.moves = state.moves;
    for (Player* p : by_colour) p->game_over(state, result);
    return g;
  };
  for (int c = 0; c < 2; ++c) {
    std::string error;
    // A player that cannot start loses the game to its opponent; the match goes on.
    if (!by_colour[c]->new_game(state, c, o.control, error))
      return end(c == kWhite ? 0 : 2, by_colour[c]->name() + " could not start the game: " + error);
  }
  Referee referee(o);
  // Clocks under a control of moves in time (repeating), seconds.
  std::array<double, 2> left{o.control.time, o.control.time};
  std::array<int, 2> made{};
  for (;;) {
    board->ply = 0;
    // A side without a legal move, whether blocked or out of pieces, has lost.
    if (board->generate_moves(side) == 0)
      return end(side == kWhite ? 0 : 2, (side == kWhite ? "White" : "Black") +
                                              std::string(" has no legal move"));
    HubLevel level = o.control;
    if (o.control.timed) {
      // The grace below can leave a clock slightly negative; the player is then told 0.
      level.time = std::max(0.0, left[static_cast<size_t>(side)]);
      // Moves left until the next time control. With 40 moves per control, 37 made leaves 3, and
      // 40 made gives 40 % 40 = 0 and so a full 40 again.
      if (o.control.moves > 0) level.moves = o.control.moves - made[static_cast<size_t>(side)] % o.control.moves;
    }
    const auto t0 = Clock::now();
    const Answer answer = by_colour[side]->play(state, level);
    const double spent = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::string who = by_colour[side]->name();
    // ended is the result from the mover's view, turned into White's: a Black player that resigns
    // gives 0, and 2 - 0 = 2 is a White win.
    if (!answer.moved && answer.ended >= 0)
      return end(side == kWhite ? answer.ended : 2 - answer.ended, answer.reason);
    if (!answer.moved) return end(side == kWhite ? 0 : 2, who + " lost: " + answer.reason);
    if (o.control.timed) {
      double& l = left[static_cast<size_t>(side)];
      l -= spent;
      // A second of grace for the pipes and the scheduler.
      if (l < -1.0) return end(side == kWhite ? 0 : 2, who + " lost on time");
      // The increment comes after the time check, so it cannot rescue a move that was already too
      // late.
      l += o.control.inc;
      // Unused time is kept: the period's time is added to what is left after every
      // o.control.moves moves of this side.
      if (o.control.moves > 0 && ++made[static_cast<size_t>(side)] % o.control.moves == 0)
        l += o.control.time;
    }
    // Read before the move is made, while the piece still stands on its starting square.
    const bool man_moved = is_man(board->terrain[answer.move.from]);
    board->make_move(answer.move, side, 0);
    board->set_board(board->terrain);
    state.moves.push_back(answer.move);
    int result = 1;
    // The score is judged first; the draw rules are consulted when it decides nothing. side
    // changes in between, because after_score wants the mover and after_move the side to move
    // next.
    std::string reason = referee.after_score(side, answer.has_score, answer.score, result);
    side = 1 - side;
    if (reason.empty())
      reason = referee.after_move(*board, side, answer.move, man_moved,
                                  static_cast<int>(state.moves.size() - opening.moves.size()), result);
    if (!reason.empty()) return end(result, reason);
  }
}

}  // namespace

bool run_match(const MatchOptions& o, MatchResult& result, std::FILE* progress,
               std::string& error) {
  // Players are made (and checked) once here; each worker then has its own pair.
  std::unique_ptr<Player> probe_a, probe_b;
  // Bad player texts are refused before the PDN file is opened, since opening it empties an
  // existing one.
  if (!make_player(o.first, probe_a, error) || !make_player(o.second, probe_b, error)) return false;
  const bool shared = probe_a->shares_connection() || probe_b->shares_connection();
  // A player tied to one connection can play one game at a time, so it forces a single worker.
  // Otherwise there are no more workers than games, and at least one.
  const int workers = shared ? 1 : std::max(1, std::min(o.concurrency, o.games));
  std::vector<Opening> openings = o.openings;
  // Keeps the list non-empty, which the modulo in the worker relies on.
  if (openings.empty()) openings.push_back(Opening{initial_position().board, kWhite, {}, ""});

  std::FILE* pdn = nullptr;
  if (!o.pdn_path.empty()) {
    pdn = std::fopen(o.pdn_path.c_str(), "wb");
    if (pdn == nullptr) {
      error = "cannot write " + o.pdn_path;
      return false;
    }
  }
  std::mutex mutex;
  std::atomic<int> next{0};
  std::string start_error;
  std::atomic<bool> failed{false};
  MatchResult totals;

  const auto worker = [&](std::unique_ptr<Player> a, std::unique_ptr<Player> b) {
    std::string e;
    bool started_a = false, started_b = false;
    for (;;) {
      // The atomic counter gives each game index to exactly one worker. After a failed start the
      // others finish their current game and stop here.
      const int i = next++;
      if (i >= o.games || failed) return;
      // Players are started before their first game and again after a crash.
      if (!started_a || !a->alive()) {
        // A dead player is replaced by a fresh object built from the same text before it is
        // started again.
        if (started_a) make_player(o.first, a, e);
        if (!a->start(e)) {
          std::lock_guard lock(mutex);
          start_error = e;
          failed = true;
          return;
        }
        started_a = true;
      }
      if (!started_b || !b->alive()) {
        if (started_b) make_player(o.second, b, e);
        if (!b->start(e)) {
          std::lock_guard lock(mutex);
          start_error = e;
          failed = true;
          return;
        }
        started_b = true;
      }
      // Games come in pairs on one opening, with colours swapped by the parity of i. With 3
      // openings, indexes 0 and 1 use the first, 4 and 5 the third, and 6 and 7 wrap to the first.
      const Opening& opening = openings[static_cast<size_t>(i / 2) % openings.size()];
      const int a_colour = i % 2 == 0 ? kWhite : kBlack;
      const GameRecordText g = play_game(o, *a, *b, a_colour, opening, i + 1);
      // Taken after the game is played, so games run side by side while totals, progress lines and
      // PDN records are written one at a time. Records follow the order in which games finish.
      std::lock_guard lock(mutex);
      // Turns White's result into the first player's: as Black, a White loss (0) becomes 2, a win.
      const int for_a = a_colour == kWhite ? g.result : 2 - g.result;
      if (for_a == 2) ++totals.wins;
      else if (for_a == 1) ++totals.draws;
      else ++totals.losses;
      static const char* kResults[] = {"0-2", "1-1", "2-0"};
      if (progress) {
        std::fprintf(progress, "game %d/%d: %s - %s %s (%s)  W %d D %d L %d\n", i + 1, o.games,
                     g.white.c_str(), g.black.c_str(), kResults[g.result], g.reason.c_str(),
                     totals.wins, totals.draws, totals.losses);
        std::fflush(progress);
      }
      if (pdn) {
        const std::string text = game_pdn(g);
        std::fwrite(text.data(), 1, text.size(), pdn);
        std::fflush(pdn);
      }
    }
  };

  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    std::unique_ptr<Player> a, b;
    // The checked pair is used by the first worker instead of being thrown away.
    if (w == 0) {
      a = std::move(probe_a);
      b = std::move(probe_b);
    } else {
      make_player(o.first, a, error);
      make_player(o.second, b, error);
    }
    threads.emplace_back(worker, std::move(a), std::move(b));
  }
  // The workers refer to locals of this function, so all must be joined before the file is closed
  // and the totals are read.
  for (auto& t : threads) t.join();
  if (pdn) std::fclose(pdn);
  // Games finished before a failed start are still reported.
  result = totals;
  if (failed) {
    error = start_error;
    return false;
  }
  return true;
}

}  // namespace altai::hub
