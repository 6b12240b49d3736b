// altai-cli book: building an opening book from PDN games and listing its
// replies along a line.
#include <cstdio>
#include <memory>

#include "book/book_builder.h"
#include "cli/commands.h"
#include "cli/file_checks.h"
#include "game/altai.h"
#include "pdn/pdn_reader.h"
#include "support/atomic_file.h"

namespace altai::cli {

namespace {

// Turns PDN games into an opening book file, or shows what a book answers after a line of moves.
// Building feeds the games of all input files into one BookBuilder, then filters the tree by the
// options and writes it in a single step. Probing replays the given moves on a board to check
// them, collects their codes and looks that path up with book_replies. Both take the arguments
// with the subcommand's name still in front, so their loops start at 1.
constexpr const char* kUsage =
    "usage: altai-cli book build OUT.BIB FILE.pdn... [--plies N] [--min-games K] | "
    "altai-cli book probe [MOVE...] [--book FILE]";

// Reads all the inputs before writing anything, so a file that cannot be read leaves no partial
// book. Returns 2 for bad arguments or inputs, and 1 when no move qualifies or the write fails.
int build(const Args& args) {
  BookBuildOptions options;
  std::string out;
  std::vector<std::string> inputs;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--plies") {
      if (!has_value || !parse_int(args[++i], 1, kMaxPdnMoves, options.plies))
        return usage_error("book build: --plies needs a whole number from 1 to " +
                           std::to_string(kMaxPdnMoves));
    } else if (a == "--min-games") {
      if (!has_value || !parse_int(args[++i], 1, 1000000000, options.min_games))
        return usage_error("book build: --min-games needs a whole number from 1");
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return usage_error("book build: unknown option " + a);
    } else if (out.empty()) {
      // The first plain argument is the output and those after it are inputs, so forgetting
      // OUT.BIB makes the first PDN file the output name.
      out = a;
    } else {
      inputs.push_back(a);
    }
  }
  if (out.empty() || inputs.empty()) return usage_error(kUsage);
  if (const std::string why = check_output_file(out); !why.empty())
    return usage_error("book build: " + why);
  for (const std::string& in : inputs)
    if (const std::string why = check_input_file(in); !why.empty())
      return usage_error("book build: " + why);

  // One game serves as the scratch board for all the files, while the builder and the report add
  // up across them.
  auto game = std::make_unique<HeadlessAltai>();
  BookBuilder builder;
  BookGamesReport report;
  for (const std::string& in : inputs) {
    std::string error;
    if (!builder.add_pdn_file(*game, in, options.plies, report, error))
      return usage_error("book build: " + error);
  }
  // The cut games are not part of the skipped sum, since their moves up to the illegal one were
  // used.
  std::printf(
      "games %d used %d skipped %d (no result %d, set-up position %d, no legal move %d, refused "
      "%d) cut at an illegal move %d\n",
      report.games, report.used, report.no_result + report.set_up + report.empty + report.refused,
      report.no_result, report.set_up, report.empty, report.refused, report.cut);
  const size_t moves = builder.book_moves(options);
  // With the default of 2 games, a collection of entirely different openings keeps no move.
  // Stopping here leaves a book already at that path untouched.
  if (moves == 0) {
    std::fprintf(
        stderr, "altai-cli: book build: no move was played by %d game(s) or more; %s not written\n",
        options.min_games, out.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = builder.book_bytes(options);
  std::string error;
  if (!write_file_atomically(
          out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          &error)) {
    std::fprintf(stderr, "altai-cli: book build: cannot write %s\n", error.c_str());
    return 1;
  }
  std::printf("book moves %zu plies %d min-games %d bytes %zu written to %s\n", moves,
              options.plies, options.min_games, bytes.size(), out.c_str());
  return 0;
}

// Checks each move against the rules before asking the book, so an illegal line is an error with
// status 2, while a legal line that the book does not know is a normal answer with status 0.
int probe(const Args& args) {
  std::string name = kBookFileName;
  std::vector<std::string> moves;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--book") {
      if (i + 1 >= args.size()) return usage_error("book probe: --book needs a file name");
      name = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-') {
      return usage_error("book probe: unknown option " + args[i]);
    } else {
      moves.push_back(args[i]);
    }
  }
  // Only a name given by the user is checked as a file; the default name is left to book.open, and
  // the is_open test below covers both.
  if (name != kBookFileName)
    if (const std::string why = check_input_file(name); !why.empty())
      return usage_error("book probe: --book: " + why);
  auto game = std::make_unique<HeadlessAltai>();
  game->book.open(name);
  if (!game->book.is_open()) return usage_error("book probe: cannot open the book " + name);
  // The line, played from the initial position.
  Board board;
  read_position_text(kInitialPositionText, board);
  game->set_board(board);
  int side = kWhite;
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < moves.size(); ++i) {
    int origin, destination;
    ParsePdnSquares(moves[i], origin, destination);
    // The squares are used only when IsPdnMove accepts the text. Malformed text gives -1 and so
    // gets the same refusal as a move the rules do not allow.
    const int entry = IsPdnMove(moves[i]) ? game->find_move(side, origin, destination) : -1;
    if (entry < 0)
      return usage_error("book probe: move " + std::to_string(i + 1) + " (" + moves[i] +
                         ") is not legal here");
    codes.push_back(static_cast<uint16_t>(book_code(origin, destination)));
    game->make_move(game->move_list(0)[entry], side, 0);
    // Relies on the two sides being numbered 0 and 1.
    side = 1 - side;
  }
  const std::vector<BookRecord> replies = book_replies(game->book, codes);
  // Empty both when the line leaves the book and when the book's line ends here.
  if (replies.empty()) {
    std::printf("no book reply\n");
    return 0;
  }
  // The moves are read back from list 0 below, so the ply is set to 0 before they are generated
  // for the side to move after the line.
  game->ply = 0;
  const int n = game->generate_moves(side);
  for (const BookRecord& r : replies) {
    // A code is origin times 100 plus destination, with squares numbered from 1: 3228 gives from
    // 31 and to 27, counted from 0 as in the move list.
    const int from = r.code / 100 - 1, to = r.code % 100 - 1;
    const Move* legal = nullptr;
    for (int k = 0; k < n && legal == nullptr; ++k)
      if (game->move_list(0)[k].from == from && game->move_list(0)[k].to == to)
        legal = &game->move_list(0)[k];
    char text[16];
    // The remainder keeps each square to two digits whatever the code holds. A record that matches
    // no legal move gets '-' because its kind is unknown, and is marked on the next line rather
    // than hidden.
    std::snprintf(text, sizeof text, "%02d%c%02d", (from + 1) % 100,
                  legal != nullptr && is_capture(*legal) ? 'x' : '-', (to + 1) % 100);
    std::printf("%s %c%s\n", text, r.mark, legal != nullptr ? "" : " (not legal here)");
  }
  return 0;
}

}  // namespace

int book_command(const Args& args) {
  if (!args.empty() && args[0] == "build") return build(args);
  if (!args.empty() && args[0] == "probe") return probe(args);
  return usage_error(kUsage);
}

}  // namespace altai::cli
