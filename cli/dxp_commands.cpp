// altai-cli dxp: a series of games against another program over the DXP
// link, the engine playing this program's colour.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "dxp/dxp_wire.h"
#include "dxp/headless_dxp.h"
#include "pdn/pdn_writer.h"
#include "support/language.h"
#include "support/settings.h"

namespace altai::cli {

namespace {

// Plays a series of games over a DXP connection, as the master that connects and invites or as the
// slave that waits for an invitation. The options are read and checked first, then laid over the
// values from the settings, and only then is the link opened. From there game->run drives the
// exchange until a condition on the link holds or the time limit passes, and on_game_end prints
// each finished game. Game records go to stdout, while status and errors go to stderr.
constexpr char kUsage[] =
    "usage: altai-cli dxp --master HOST[:PORT] | --slave [PORT] [OPTIONS] (see altai-cli help)";

}  // namespace

int dxp_command(const Args& args) {
  bool master = false, slave = false;
  std::string host, name;
  // Zero means "not given" for games, minutes, depth and port, whose accepted values start at 1.
  // Moves may be 0, so it uses -1 instead.
  int games = 0, minutes = 0, moves = -1, depth = 0, timeout = 300, port = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--master") {
      // An argument that starts with "--" is the next option, not a host, so "--master --games 4"
      // is refused instead of connecting to "--games".
      if (!has_value || args[i + 1].rfind("--", 0) == 0)
        return usage_error("dxp: --master needs the peer's HOST or HOST:PORT");
      master = true;
      host = args[++i];
    } else if (a == "--slave") {
      slave = true;
      // The port is optional: "--slave 5000" takes it, while "--slave --depth 8" leaves port at 0
      // and goes on with --depth.
      if (has_value && args[i + 1].rfind("--", 0) != 0 &&
          !parse_int(args[++i], 1, 65535, port))
        return usage_error("dxp: the slave's port must be a number from 1 to 65535");
    } else if (a == "--games" && has_value) {
      if (!parse_int(args[++i], 1, 1000, games))
        return usage_error("dxp: --games must be a whole number from 1 to 1000");
    } else if (a == "--minutes" && has_value) {
      if (!parse_int(args[++i], 1, 999, minutes))
        return usage_error("dxp: --minutes must be a whole number from 1 to 999");
    } else if (a == "--moves" && has_value) {
      if (!parse_int(args[++i], 0, 999, moves))
        return usage_error("dxp: --moves must be a whole number from 0 to 999");
    } else if (a == "--name" && has_value) {
      name = args[++i];
      if (name.empty() || name.size() > kDxpNameMax)
        return usage_error("dxp: --name must have 1 to 32 bytes");
    } else if (a == "--depth" && has_value) {
      if (!parse_int(args[++i], 1, 60, depth))
        return usage_error("dxp: --depth must be a whole number from 1 to 60");
    } else if (a == "--timeout" && has_value) {
      if (!parse_int(args[++i], 1, 86400, timeout))
        return usage_error("dxp: --timeout must be a whole number of seconds from 1 to 86400");
    } else {
      return usage_error(kUsage);
    }
  }
  if (master && slave) return usage_error("dxp: --master and --slave exclude each other");
  if (!master && !slave) return usage_error(kUsage);
  // Moves is compared with 0 because an explicit "--moves 0" must be refused as well.
  if (slave && (games || minutes || moves >= 0))
    return usage_error("dxp: --games, --minutes and --moves are the master's");
  if (master) {
    dxp::SocketAddress address;
    std::string error;
    // The address is parsed only to reject a bad one early; the link is later given the text as
    // typed.
    if (!dxp::parse_address(host, address, error)) return usage_error("dxp: --master: " + error);
    if (address.listen) return usage_error("dxp: --master: host 0 listens; the master connects");
  }

  // Settings from "altai.ini", then the options.
  auto game = std::make_unique<HeadlessDxpGame>();
  apply_profile(*game);
  const Settings s = read_settings();
  // The settings are copied first and the options applied afterwards; reversing the order would
  // let the settings file override the command line.
  game->nb_coups = s.nb_coups;
  game->nb_minutes = s.nb_minutes;
  game->systeme_Fischer = s.systeme_Fischer;
  game->secondes_Fischer = s.secondes_Fischer;
  game->bib_ouvertures = s.bib_ouvertures;
  // Must follow the copy of bib_ouvertures, which decides whether a book is opened.
  if (game->bib_ouvertures) game->book_open();
  DxpLink& link = game->link;
  link.dxp_name = s.dxp_name;
  link.nb_parties = s.nb_parties;
  link.ip = s.ip;
  link.port_com = s.port_com;
  if (master) link.ip = host;
  // Host 0 means listening, as in the --master check above, so port 5000 gives "0:5000". Without a
  // port, slave_host keeps its own default.
  if (port > 0) link.slave_host = "0:" + std::to_string(port);
  if (games > 0) link.nb_parties = games;
  if (minutes > 0) game->nb_minutes = minutes;
  if (moves >= 0) game->nb_coups = moves;
  if (!name.empty()) link.dxp_name = name;
  if (depth > 0) {
    game->max_depth_limit = depth;
    game->fixed_allocation = 1000000;  // the depth alone ends each search
  }

  // The game's messages go to stderr so that stdout holds only the game records.
  game->screen.echo = stderr;
  link.on_status = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  int played = 0;
  // Runs while game->run is working and refers to locals of this function, so those must live as
  // long as the link is in use. The names are ordered White first, according to dxp_white, and the
  // game index counts from 0.
  link.on_game_end = [&](int result, const std::string& pdn_file) {
    std::string moves_text;
    BuildPdnMoveText(*game, moves_text);
    const bool white = link.dxp_white != 0;
    std::printf("game %d: %s - %s\n%s\n%s %s\npdn %s\n", link.dxp_game_index + 1,
                white ? link.dxp_name.c_str() : link.dxp_opponent_name.c_str(),
                white ? link.dxp_opponent_name.c_str() : link.dxp_name.c_str(),
                moves_text.c_str(), pdn_result(result).c_str(),
                TranslateString(result_text(result)).c_str(), pdn_file.c_str());
    std::fflush(stdout);
    ++played;
  };

  // The library has to be loaded before the socket is connected.
  if (!link.load_dxp_library()) {
    std::fprintf(stderr, "altai-cli: dxp: cannot load %s\n", link.library_name.c_str());
    return 1;
  }
  if (!link.connect_socket(master)) return 1;
  const auto limit = std::chrono::seconds(timeout);
  if (master) {
    link.invite();
    // run returns false when the limit passes before the condition holds. A peer that leaves also
    // ends the wait, so finished alone does not mean that the series was completed.
    const bool finished = game->run([&] { return link.series_done || link.peer_disconnected; },
                                    limit);
    // The peer confirms the last game end before the connection closes.
    if (finished && link.awaiting_game_end)
      game->run([&] { return !link.awaiting_game_end || link.peer_disconnected; },
                std::chrono::seconds(3));
    // Disconnecting comes after the wait for the last confirmation; closing earlier could cut that
    // exchange short.
    link.disconnect();
    if (!finished) std::fprintf(stderr, "altai-cli: dxp: no answer from the peer for %d s\n", timeout);
    if (link.peer_disconnected) std::fprintf(stderr, "altai-cli: dxp: the peer left after %d games\n", played);
    if (link.refusal_code != 0)
      std::fprintf(stderr, "altai-cli: dxp: %s refused game %d (code %d) after %d game(s) played\n",
                   link.dxp_opponent_name.c_str(), link.dxp_game_index + 1, link.refusal_code,
                   played);
    // Success needs all four: no timeout, the whole series played, the peer still there at the end
    // and no refusal.
    return finished && link.series_done && !link.peer_disconnected && link.refusal_code == 0 ? 0
                                                                                          : 1;
  }
  link.wait_invitation();
  // The slave does not know when the series is over, so the master's leaving is the normal end
  // here and gives status 0; for the master the same event is a failure.
  const bool finished = game->run([&] { return link.peer_disconnected; }, limit);
  link.disconnect();
  if (!finished) std::fprintf(stderr, "altai-cli: dxp: no word from the master for %d s\n", timeout);
  return finished ? 0 : 1;
}

}  // namespace altai::cli
