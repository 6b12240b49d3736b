// A game object whose clocks stand still, for the fuzz targets that search:
// a search's course (when it pumps, how it measures its speed) then depends
// on its input alone, not on how fast the machine runs it.
#pragma once

#include <cstdint>

#include "game/game_flow.h"

namespace altai::fuzz {

struct StillClockGame : HeadlessGame {
  StillClockGame() {
    seconds_source = [] { return int64_t{0}; };
  }
  int64_t search_milliseconds() const override { return 0; }
};

}  // namespace altai::fuzz
