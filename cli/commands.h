// Subcommands of altai-cli. Each takes the arguments after its name and
// returns the exit status: 0 done, 2 bad arguments.
#pragma once

#include <string>
#include <vector>

#include "engine/fort.h"

namespace altai {
class ALTAI;
}

namespace altai::cli {

using Args = std::vector<std::string>;

int perft_command(const Args& args);
int moves_command(const Args& args);
int play_command(const Args& args);
int gmz_command(const Args& args);
int eval_command(const Args& args);
int search_command(const Args& args);
int bench_command(const Args& args);
int pdn_command(const Args& args);
int egdb_command(const Args& args);
int book_command(const Args& args);
int dxp_command(const Args& args);
int suite_command(const Args& args);
int analyse_command(const Args& args);
int hub_command(const Args& args);
int match_command(const Args& args);
int train_command(const Args& args);

// The engine profile of the commands that play: "--profile NAME" taken out
// of their arguments by main (the name checked there), else the "moteur" key
// of "altai.ini".
extern std::string profile_option;
// "--weights FILE": the learned evaluation for the "fort" profile.
extern std::string weights_option;
// "--threads N": the threads of the "fort" profile's search, 0 when not
// given (then the "threads" key of "altai.ini").
extern int threads_option;
// Why --threads cannot be taken: more than one thread for the standard
// profile, which searches alone. Empty when it can.
std::string threads_refusal();
// "--hash N": MiB of the "fort" profile's table, 0 when not given (then the
// "hash" key of "altai.ini").
extern int hash_option;
// Why --hash cannot be taken: the standard profile's table has a fixed size.
std::string hash_refusal();
// The profile --profile names, else the "moteur" key of "altai.ini".
EngineProfile chosen_profile();
// Sets game's profile, its threads and its table size; a learned
// evaluation, a database file or a table size that cannot be used is told
// on stderr and the engine goes on without it.
void apply_profile(ALTAI& game);

// A whole number of at most nine digits from lo to hi; false (out unchanged) otherwise.
bool parse_int(const std::string& text, int lo, int hi, int& out);

// Prints "altai-cli: <message>" on stderr and returns 2.
int usage_error(const std::string& message);

}  // namespace altai::cli
