// Board pictures for altai-cli: the painter of the window program when the
// build has it (ALTAI_CLI_PICTURES), none otherwise.
#include "cli/analysis_pictures.h"

#include "analysis/game_analysis.h"

#ifdef ALTAI_CLI_PICTURES
#include <QString>

#include "app/board_painter.h"
#endif

namespace altai::cli {

#ifdef ALTAI_CLI_PICTURES
bool analysis_pictures_available() { return true; }
bool save_analysis_picture(const std::string& path, const Board& position) {
  return SaveBoardBitmap(QString::fromStdString(path), position, kPictureSquare, kPictureBorder);
}
#else
bool analysis_pictures_available() { return false; }
bool save_analysis_picture(const std::string&, const Board&) { return false; }
#endif

}  // namespace altai::cli
