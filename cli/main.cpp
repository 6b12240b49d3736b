// altai-cli: the game object driven from the command line.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "engine/endgame_databases.h"
#include "engine/endgame_four.h"
#include "engine/fort.h"
#include "support/data_files.h"
#include "support/settings.h"

namespace {

// The first argument picks a command from a table, and the command's return value becomes the exit
// status. For the commands that take engine options, those options are first checked, stored in
// the globals of altai::cli and removed, so that the command sees only its own arguments.
// Combinations the chosen profile refuses stop the program next, then missing data files are
// reported, and the command runs last.
struct Command {
  const char* name;
  int (*run)(const altai::cli::Args&);
  const char* help;
};

// This table serves both the lookup in main and the help text. A new command needs a row here; if
// it takes engine options its name must also go into kProfiled, and if it needs the data files,
// into the list of playing commands further down.
const Command kCommands[] = {
    {"perft", altai::cli::perft_command, "perft DEPTH [FEN] [--raw] [--divide]  count move paths"},
    {"moves", altai::cli::moves_command, "moves FEN                             list the legal moves"},
    {"play", altai::cli::play_command,
     "play [--mode 1-4] [--moves N] [--time SECONDS] [--save FILE.gmz]\n"
     "                                                  play a game (persons' moves from stdin)"},
    {"gmz", altai::cli::gmz_command, "gmz FILE                              show a game file"},
    {"eval", altai::cli::eval_command, "eval FEN                              evaluate for the side to move"},
    {"search", altai::cli::search_command,
     "search [FEN] [--depth N | --time SECONDS] [--book FILE]\n"
     "                                                  search and play the side to move"},
    {"bench", altai::cli::bench_command, "bench [--depth N]                     search the bench positions"},
    {"pdn", altai::cli::pdn_command,
     "pdn FILE [--write OUT] [--list]       load every game of a PDN file (and append them to OUT),\n"
     "                                                  or only list them"},
    {"egdb", altai::cli::egdb_command,
     "egdb generate [DIR] [--four [--table NAME]...] [--threads N] | egdb probe FEN\n"
     "                                                  make the endgame databases (--four: the\n"
     "                                                  four-piece ones) / look a position up"},
    {"book", altai::cli::book_command,
     "book build OUT.BIB FILE.pdn... [--plies N] [--min-games K]\n"
     "                                                  make an opening book from PDN games\n"
     "                                                  (20 plies, 2 games a move unless told)\n"
     "  altai-cli book probe [MOVE...] [--book FILE]\n"
     "                                                  list the book replies after the moves"},
    {"dxp", altai::cli::dxp_command,
     "dxp --master HOST[:PORT] [--games N] [--minutes M] [--moves N] [--name NAME]\n"
     "  altai-cli dxp --slave [PORT] [--name NAME]  play a series over the DXP link"},
    {"suite", altai::cli::suite_command,
     "suite FILE [--minutes M] [--moves N]  run a file of test positions"},
    {"analyse", altai::cli::analyse_command,
     "analyse FILE.pdn [--game K] [--side white|black] [--time T] [--out DIR]\n"
     "                                                  analyse a game into analyse.html"},
    {"hub", altai::cli::hub_command,
     "hub [NAME=VALUE...]                   our engine on stdin/stdout, Hub protocol (book=false)"},
    {"match", altai::cli::match_command,
     "match PLAYER PLAYER [--games N] [--openings FILE] [--time M --moves K | --move-time S]\n"
     "      [--concurrency J] [--pdn FILE] [--draw-after N] [--win-after K [--win-score MEN]]\n"
     "                                                  games between altai[:NAME=VALUE,...],\n"
     "                                                  hub:'PROGRAM ARGS' and dxp:HOST:PORT"},
    {"train", altai::cli::train_command,
     "train [--games N] [--depth D] [--seed S] [--threads T] [--epochs E] [--lambda L]\n"
     "      [--l2 X] [--rate R] [--play standard|fort] [--weights FILE] [--out FILE]\n"
     "      [--save-data FILE | --data FILE]\n"
     "                                                  fit the learned evaluation on self-play games"},
};

void print_help() {
  std::printf("usage: altai-cli COMMAND [ARGUMENTS]\n");
  // The prefix is printed once per entry, so the further lines inside a help text carry their own
  // indentation and, where they show a second form, their own "altai-cli".
  for (const auto& c : kCommands) std::printf("  altai-cli %s\n", c.help);
  std::printf(
      "engine options of search, play, dxp, suite, analyse, eval and hub:\n"
      "  --profile standard|fort  --threads N  --hash MIB  --weights FILE   (fort: threads,\n"
      "  table size and learned weights; the standard profile searches alone, 64 MiB)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Without this test argv[1] would be a null pointer, and building name from it would be
  // undefined. It also keeps the range argv + 2 to argv + argc valid below; with just a command
  // name that range is empty.
  if (argc < 2) return altai::cli::usage_error("a command is needed (try altai-cli help)");
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    print_help();
    return 0;
  }
  altai::cli::Args args(argv + 2, argv + argc);
  // The commands that play take the engine profile.
  static const char* const kProfiled[] = {"search", "play", "dxp", "suite", "analyse", "hub", "eval"};
  bool profiled = false;
  // name is a std::string, so == compares the text and not the pointers. train is not in the list:
  // its --threads and --weights have their own meaning and must reach train_command untouched.
  for (const char* c : kProfiled) profiled |= name == c;
  for (size_t i = 0; profiled && i < args.size(); ++i) {
    if (args[i] != "--profile" && args[i] != "--weights" && args[i] != "--threads" &&
        args[i] != "--hash")
      continue;
    altai::EngineProfile p;
    // The next argument is taken as the value whatever it looks like: in "--profile --threads" the
    // second word is the value, and it is refused as a profile name.
    if (i + 1 >= args.size())
      return altai::cli::usage_error(name + ": " + args[i] + " needs a value");
    if (args[i] == "--profile") {
      // p is needed only for the check. The text itself is stored, and chosen_profile parses it
      // again when the profile is asked for.
      if (!altai::parse_profile(args[i + 1], p))
        return altai::cli::usage_error(name + ": --profile is standard or fort");
      altai::cli::profile_option = args[i + 1];
    } else if (args[i] == "--threads") {
      // The lower bound of 1 keeps 0 free to mean that the option was not given.
      if (!altai::cli::parse_int(args[i + 1], 1, altai::kMaxThreads, altai::cli::threads_option))
        return altai::cli::usage_error(name + ": --threads is a whole number from 1 to " +
                                       std::to_string(altai::kMaxThreads));
    } else if (args[i] == "--hash") {
      if (!altai::cli::parse_int(args[i + 1], altai::kMinHashMib, altai::kMaxHashMib,
                                 altai::cli::hash_option))
        return altai::cli::usage_error(name + ": --hash is a whole number of MiB from " +
                                       std::to_string(altai::kMinHashMib) + " to " +
                                       std::to_string(altai::kMaxHashMib));
    } else {
      // The file is not opened here; its name is handed to set_profile when apply_profile runs.
      altai::cli::weights_option = args[i + 1];
    }
    // Removes the option and its value, then steps back so that the loop's ++i lands on the
    // argument that moved into their place. With "FEN --threads 4 --depth" and i at 1, two items
    // go, i becomes 0 and then 1, which is now "--depth". At i = 0 the unsigned index wraps to its
    // maximum and ++i brings it back to 0.
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    --i;
  }
  // Asked after the loop because --profile may come after --threads or --hash: "--threads 4
  // --profile fort" must pass. For commands without engine options both values are still 0 and
  // nothing is refused.
  if (const std::string why = altai::cli::threads_refusal(); !why.empty())
    return altai::cli::usage_error(name + ": " + why);
  if (const std::string why = altai::cli::hash_refusal(); !why.empty())
    return altai::cli::usage_error(name + ": " + why);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    // The commands that play: without the book or a database the engine
    // still plays, weaker, so a missing file is a warning.
    for (const char* plays : {"play", "eval", "search", "bench", "dxp", "suite", "analyse"}) {
      if (name != plays) continue;
      std::vector<std::string> files = altai::engine_data_files();
      // The four-piece files are looked for only with the fort profile, so the standard profile
      // gives no warning about them.
      if (altai::cli::chosen_profile() == altai::EngineProfile::kFort)
        for (const std::string& f : altai::four_piece_data_files()) files.push_back(f);
      const std::string note =
          altai::missing_files_note(altai::missing_data_files(files), "looked for in");
      if (!note.empty()) std::fprintf(stderr, "altai-cli: missing data files: %s\n", note.c_str());
    }
    // Reached whether or not files were missing; args no longer holds the engine options.
    return c.run(args);
  }
  return altai::cli::usage_error("unknown command " + name + " (try altai-cli help)");
}
