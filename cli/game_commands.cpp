// Game subcommands of altai-cli: a whole game through the posted commands,
// and the contents of a game file.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/file_checks.h"
#include "game/game_flow.h"
#include "rules/fen.h"
#include "support/language.h"

namespace altai::cli {

namespace {

// A person's move typed as "32-28", "28x19" or "28x19x10" (squares 1-50
// joined by '-' or 'x'): the legal move with its first and last squares,
// first generated; -1 when the text is not a move or no legal move fits.
int read_person_move(ALTAI& game, const std::string& line) {
  size_t a = line.find_first_not_of(" \t\r");
  size_t b = line.find_last_not_of(" \t\r");
  if (a == std::string::npos) return -1;
  const std::string text = line.substr(a, b - a + 1);
  std::vector<int> squares;
  size_t i = 0;
  for (;;) {
    int n = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      n = n * 10 + (text[i++] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 2 || n < 1 || n > 50) return -1;
    squares.push_back(n);
    if (i == text.size()) break;
    if (text[i] != '-' && text[i] != 'x') return -1;
    ++i;
  }
  if (squares.size() < 2) return -1;
  const Move* list = game.move_list(0);
  for (int k = 0; k < game.entry_count; ++k)
    if (list[k].from == square_index(squares.front()) && list[k].to == square_index(squares.back()))
      return k;
  return -1;
}

}  // namespace

int play_command(const Args& args) {
  int mode = kModeDemo, moves = kMaxGameMoves, seconds = 0;
  std::string save;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--mode" && has_value) {
      if (!parse_int(args[++i], 1, 4, mode))
        return usage_error("play: --mode must be 1 (engine White), 2 (engine Black), "
                           "3 (two persons) or 4 (engine both sides)");
    } else if (a == "--moves" && has_value) {
      if (!parse_int(args[++i], 0, kMaxGameMoves, moves))
        return usage_error("play: --moves must be a whole number from 0 to 300");
    } else if (a == "--time" && has_value) {
      if (!parse_int(args[++i], 1, 3600, seconds))
        return usage_error("play: --time must be a whole number of seconds from 1 to 3600");
    } else if (a == "--save" && has_value) {
      save = args[++i];
    } else {
      return usage_error("usage: altai-cli play [--mode 1-4] [--moves N] [--time SECONDS] "
                         "[--save FILE.gmz]");
    }
  }

  // The game is not played for a file that cannot be written.
  if (!save.empty())
    if (const std::string why = check_output_file(save); !why.empty())
      return usage_error("play: --save: " + why);

  auto game = std::make_unique<HeadlessGame>();
  apply_profile(*game);
  D_BAL mailbox(*game);
  game->screen.echo = stderr;
  game->fixed_allocation = seconds;
  game->on_record = [](const Move& m, int side, int number) {
    if (side == kWhite)
      std::printf("%d. %s\n", number, move_text(m).c_str());
    else
      std::printf("... %s\n", move_text(m).c_str());
    std::fflush(stdout);
  };

  mailbox.new_game_mode = mode;
  mailbox.post(kCmdNewGame);
  // The new game is set up before the move limit is looked at, so that a game
  // of no moves is saved with its start position, side and mode.
  mailbox.dispatch_one();
  // The event loop: one command at a time; on a person's turn (nothing
  // posted, entry allowed) a move is read from the standard input.
  for (;;) {
    if (game->game_over_count > 0 || game->record.block.cursor >= moves) break;
    if (mailbox.dispatch_one()) continue;
    if (game->entry_allowed == 0) break;  // nobody is to move
    std::string line;
    if (!std::getline(std::cin, line)) break;
    const int entry = read_person_move(*game, line);
    if (entry < 0) {
      std::fprintf(stderr, "altai-cli: play: %s is not a legal move here\n", line.c_str());
      continue;
    }
    game->play_human_move(entry);
  }
  if (game->last_result >= 0) std::printf("%s\n", TranslateString(result_text(game->last_result)).c_str());

  if (!save.empty() && !game->save_game(save)) {
    std::fprintf(stderr, "altai-cli: play: %s\n", game->file_error.c_str());
    return 1;
  }
  return 0;
}

int gmz_command(const Args& args) {
  if (args.size() != 1) return usage_error("usage: altai-cli gmz FILE");
  auto game = std::make_unique<HeadlessGame>();
  if (!game->load_game(args[0])) return usage_error("gmz: " + game->file_error);
  const GameRecordBlock& b = game->record.block;
  Position start;
  std::memcpy(start.board.data(), b.start_position, kSquares);
  start.side = b.start_side;
  std::printf("position %s\n", write_fen(start).c_str());
  std::printf("side %s\n", b.start_side == kWhite ? "White" : "Black");
  std::printf("mode %d\n", b.saved_mode);
  std::printf("clocks White %s Black %s\n", format_clock(b.white_time).c_str(),
              format_clock(b.black_time).c_str());
  std::printf("moves %d\n", b.move_count);
  for (const std::string& line : game->screen.lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace altai::cli
