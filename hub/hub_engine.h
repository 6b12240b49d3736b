// Our engine as a Hub engine: the protocol read from a file descriptor by a
// thread of its own (so that stop, ping and ponder-hit reach a running
// search) and answered on a stream.
#pragma once

#include <cstdio>

#include "hub/engine_search.h"

namespace altai::hub {

// Serves the protocol until "quit" or the end of the input; returns 0.
int run_engine(int input_fd, std::FILE* output, const EngineOptions& options);

}  // namespace altai::hub
