// altai-cli hub: our engine on standard input and output.
#include <unistd.h>

#include <cstdio>

#include "cli/commands.h"
#include "hub/engine_search.h"
#include "hub/hub_engine.h"

namespace altai::cli {

// NAME=VALUE words into engine options; false with a message for a bad one.
bool read_engine_options(const std::vector<std::string>& words, hub::EngineOptions& options,
                         std::string& error) {
  for (const std::string& w : words) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "engine options are NAME=VALUE, not " + w;
      return false;
    }
    const std::string name = w.substr(0, eq);
    switch (hub::set_option(options, name, w.substr(eq + 1), error)) {
      case hub::OptionResult::Set: break;
      case hub::OptionResult::Unknown: error = "unknown engine option " + name; return false;
      case hub::OptionResult::BadValue: return false;
    }
  }
  return true;
}

int hub_command(const Args& args) {
  hub::EngineOptions options;
  std::string error;
  if (!read_engine_options(args, options, error)) return usage_error("hub: " + error);
  return hub::run_engine(STDIN_FILENO, stdout, options);
}

}  // namespace altai::cli
