// An engine program playing the game object's engine side over the Hub
// protocol, in place of our own search, for the window.
#pragma once

#include <memory>
#include <string>

#include "hub/hub_client.h"

namespace altai {
class ALTAI;
class HeadlessAltai;
}

namespace altai::hub {

class ExternalEngine {
 public:
  ExternalEngine();
  ~ExternalEngine();

  // The program's command line ("PROGRAM ARGS", split without a shell); ""
  // for none. A new command stops the program of the old one.
  void set_command(const std::string& command);
  const std::string& command() const { return command_; }
  bool active() const { return !command_.empty(); }

  // Plays side's move in the game position as machine_move does: recorded,
  // shown, made, its time charged; the engine's info lines go to
  // show_search_info. The program is started at its first move. While it
  // thinks, the game's pump_messages runs, and user_stop asks it for its
  // move at once. False, with error(), when it cannot start, ends, stays
  // silent or names an illegal move: the game is unchanged, and the program
  // is stopped (started again for the next move).
  bool play(ALTAI& game, int side);
  const std::string& error() const { return error_; }

 private:
  std::string command_;
  std::unique_ptr<HubClient> client_;
  std::unique_ptr<HeadlessAltai> rules_;
  std::string error_;
};

}  // namespace altai::hub
