/*
 * Runs the perft and moves commands and supplies the number parsing and usage error for command
 * arguments. Both commands read a FEN into a Position, load its board into a BoardState and
 * generate moves at ply 0; the side to move is passed separately to each call. Results go to
 * stdout, errors and the overflow warning to stderr.
 */
#include <chrono>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "rules/fen.h"
#include "rules/perft.h"

namespace altai::cli {

namespace {

// The first 0 entry ends the captured squares, so a move without captures adds nothing.
std::string move_line(const Move& m) {
  std::string line = move_text(m);
  for (int i = 0; i <= kMaxCaptured && m.captured[i] != 0; ++i)
    line += ' ' + std::to_string(square_number(m.captured[i]));
  return line;
}

void warn_overflow() {
  std::fprintf(stderr, "altai-cli: warning: a move list was longer than %d entries; the rest were dropped\n",
               kMoveListCapacity);
}

void load(BoardState& game, const Position& p) {
  game.set_board(p.board);
}

}  // namespace

bool parse_int(const std::string& text, int lo, int hi, int& out) {
  // Nine digits reach 999999999 at most, which fits a 32-bit int. Signs and spaces are refused,
  // and out is unchanged on failure.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "altai-cli: %s\n", message.c_str());
  return 2;
}

int perft_command(const Args& args) {
  bool raw = false, divide = false;
  std::vector<std::string> rest;
  for (const auto& a : args) {
    if (a == "--raw")
      raw = true;
    else if (a == "--divide")
      divide = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-')
      return usage_error("perft: unknown option " + a);
    else
      rest.push_back(a);
  }
  if (rest.empty() || rest.size() > 2)
    return usage_error("usage: altai-cli perft DEPTH [FEN] [--raw] [--divide]");
  int depth = 0;
  if (!parse_int(rest[0], 1, kPlies - 1, depth))
    return usage_error("perft: DEPTH must be a whole number from 1 to " + std::to_string(kPlies - 1));
  Position pos = initial_position();
  std::string error;
  if (rest.size() == 2 && !read_fen(rest[1], pos, error)) return usage_error(error);

  auto game = std::make_unique<BoardState>();
  load(*game, pos);
  using Clock = std::chrono::steady_clock;
  for (int d = 1; d <= depth; ++d) {
    const auto start = Clock::now();
    const uint64_t nodes = perft(*game, d, pos.side, raw);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double nps = seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0;
    std::printf("perft %d %llu %.3f %.0f\n", d, static_cast<unsigned long long>(nodes), seconds, nps);
    // Flushed so that each finished depth shows while the next one runs.
    std::fflush(stdout);
  }
  if (game->list_overflow) warn_overflow();
  if (divide) {
    game->ply = 0;
    const int n = game->generate_moves(pos.side);
    // Unless --raw is given, a capture that repeats an earlier entry is skipped below; lists whose
    // longest capture is under 2 are not searched.
    const bool check = !raw && game->captures_flag && game->longest_capture >= 2;
    const Move* list = game->move_list(0);
    for (int i = 0; i < n; ++i) {
      if (check && earlier_duplicate(*game, 0, i) >= 0) continue;
      game->make_move(list[i], pos.side, 0);
      // The root move uses one ply: with DEPTH 5 each line holds perft 4 for the other side.
      const uint64_t nodes = perft(*game, depth - 1, 1 - pos.side, raw);
      game->unmake_move(list[i], 0, pos.side);
      std::printf("%s: %llu\n", move_line(list[i]).c_str(), static_cast<unsigned long long>(nodes));
    }
  }
  return 0;
}

int moves_command(const Args& args) {
  if (args.size() != 1) return usage_error("usage: altai-cli moves FEN");
  Position pos;
  std::string error;
  if (!read_fen(args[0], pos, error)) return usage_error(error);
  auto game = std::make_unique<BoardState>();
  load(*game, pos);
  game->ply = 0;
  const int n = game->generate_moves(pos.side);
  // Unlike --divide, this prints duplicates too; a side without a move prints nothing and still
  // returns 0.
  for (int i = 0; i < n; ++i) std::printf("%s\n", move_line(game->move_list(0)[i]).c_str());
  if (game->list_overflow) warn_overflow();
  return 0;
}

}  // namespace altai::cli
