// The analysis report's board pictures from the command line: drawn with
// the window program's painter when altai-cli is built with it.
#pragma once

#include <string>

#include "rules/board.h"

namespace altai::cli {

bool analysis_pictures_available();
// Saves position as the report's 184-pixel bitmap; false when it cannot.
bool save_analysis_picture(const std::string& path, const Board& position);

}  // namespace altai::cli
