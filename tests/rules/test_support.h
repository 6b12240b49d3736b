// Helpers shared by the rules tests: loading positions, reading the reference
// files beside the checkout, writing moves for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/altai.h"
#include "rules/fen.h"

namespace altai::test {

// Square index of a square number.
constexpr uint8_t sq(int number) { return static_cast<uint8_t>(number - 1); }

inline Position parse_fen(std::string_view fen) {
  Position p;
  std::string error;
  EXPECT_TRUE(read_fen(fen, p, error)) << fen << ": " << error;
  return p;
}

// A fresh game object holding the position of fen.
inline std::unique_ptr<HeadlessAltai> game_at(std::string_view fen, Position* pos = nullptr) {
  const Position p = parse_fen(fen);
  auto game = std::make_unique<HeadlessAltai>();
  game->set_board(p.board);
  if (pos) *pos = p;
  return game;
}

// The generated list of side at ply, copied out.
inline std::vector<Move> generate(ALTAI& game, int side, int at_ply = 0) {
  game.ply = at_ply;
  const int n = game.generate_moves(side);
  const Move* list = game.move_list(at_ply);
  return std::vector<Move>(list, list + n);
}

// The parts written one after the other.
template <typename... T>
std::string cat(const T&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

inline std::vector<int> captured_numbers(const Move& m) {
  std::vector<int> out;
  for (int i = 0; i <= kMaxCaptured && m.captured[i] != 0; ++i) out.push_back(m.captured[i] + 1);
  return out;
}

// "46x19 {37,23}" or "32-28 {}": move text, captured squares in capture order.
inline std::string describe(const Move& m) {
  std::string s = move_text(m) + " {";
  const auto c = captured_numbers(m);
  for (size_t i = 0; i < c.size(); ++i) s += cat(i ? "," : "", c[i]);
  return s + "}";
}

inline std::string describe(const std::vector<Move>& list) {
  std::string s;
  for (const Move& m : list) s += describe(m) + "\n";
  return s;
}

// Folder of the reference files, or empty when it is not there.
inline std::string reference_dir() {
#ifdef ALTAI_SHARED_DIR
  const std::filesystem::path dir = std::filesystem::path(ALTAI_SHARED_DIR) / "reference";
  if (std::filesystem::is_directory(dir)) return dir.string();
#endif
  return {};
}

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Positions met along seeded random games from start: each position of the
// game is handed to visit(game, side, ply) before the next random move.
template <typename Visit>
void random_game(ALTAI& game, int side, std::mt19937& rng, int max_plies, Visit visit) {
  for (int p = 1; p <= max_plies && p < kPlies; ++p) {
    visit(game, side, p);
    game.ply = p;
    const int n = game.generate_moves(side);
    if (n == 0) return;
    const int pick = std::uniform_int_distribution<int>(0, n - 1)(rng);
    game.make_move(game.move_list(p)[pick], side, p);
    side = 1 - side;
  }
}

// Checks that path, the capture path of m on board (side to move: side),
// walks the capture on the board: straight diagonal segments, each passing
// over exactly one piece, the next captured one, an opposing piece not taken
// before, and landing on an empty square; a man jumps only adjacent pieces.
// Returns an empty string when it does, else what is wrong.
inline std::string check_capture_path(const Board& board, int side, const Move& m,
                                      const uint8_t* path) {
  const auto n = static_cast<int>(test::captured_numbers(m).size());
  if (path[0] != m.from) return "path does not start at the origin";
  if (n == 0) return path[1] == m.to && path[2] == kPathEnd ? "" : "quiet move path";
  if (path[n] != m.to || path[n + 1] != kPathEnd) return "path does not end at the destination";
  Board b = board;
  const bool man = is_man(b[m.from]);
  b[m.from] = kEmpty;
  for (int i = 0; i < n; ++i) {
    const int target = m.captured[i];
    bool reached = false;
    for (int d = 0; d < 4 && !reached; ++d) {
      int s = path[i], over = -1, steps = 0;
      for (int next = neighbour[d][s]; next != s; next = neighbour[d][s]) {
        s = next;
        ++steps;
        if (s == path[i + 1]) {
          reached = true;
          break;
        }
        if (b[s] != kEmpty) {
          if (over >= 0) break;  // a second piece in the way
          over = s;
        }
      }
      if (!reached) continue;
      const std::string at = cat("segment ", i + 1, ": ");
      if (over != target) return at + "does not pass over exactly the captured piece";
      if (b[over] == kTaken) return at + "jumps a piece twice";
      if (!(side == kWhite ? is_black(b[over]) : is_white(b[over])))
        return at + "captured square holds no opposing piece";
      if (b[path[i + 1]] != kEmpty) return at + "lands on an occupied square";
      if (man && steps != 2) return at + "a man jumps only an adjacent piece";
      b[over] = kTaken;
    }
    if (!reached) return cat("segment ", i + 1, " is not on a diagonal");
  }
  return "";
}

}  // namespace altai::test
