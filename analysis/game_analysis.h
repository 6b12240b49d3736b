// Game analysis: the game walked backwards, each move of one side scored
// and compared with the engine's best move, and the verdicts written as an
// HTML report ("analyse.html") with a picture of the board before each bad
// move. The window and the command line run the same walk; they differ only
// in the AnalysisView they hand it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/evaluation_graph.h"
#include "game/altai.h"
#include "pdn/pdn_writer.h"

namespace altai {

inline constexpr const char* kReportFileName = "analyse.html";
inline constexpr int kPictureSquare = 18;
inline constexpr int kPictureBorder = 2;
inline constexpr int kPictureSize = 2 * kPictureBorder + 10 * kPictureSquare;  // 184
// A better move by more than this many units is a bad move (marker 2).
inline constexpr int kSmallMistake = 100;

// What the walk shows and draws through.
class AnalysisView {
 public:
  virtual ~AnalysisView() = default;
  // Saves position as a kPictureSize-pixel square Windows bitmap drawn from
  // White's side; false when it could not be saved.
  virtual bool save_board_picture(const std::string& path, const Board& position) = 0;
  // The progress bar: its maximum (position 0), then one step a judged move.
  virtual void progress_start(int maximum) = 0;
  virtual void progress_step() = 0;
  virtual void message(const std::string& text) = 0;
  // Lets pending window events run (the stop button among them).
  virtual void pump() {}
};

struct AnalysisOptions {
  PdnHeader header;         // the game's circumstances for the report's header
  int side = kWhite;        // the side analysed
  std::string time_field;   // seconds per move as typed (digits; empty is 0)
  std::string folder;       // where the report and its pictures go
  // The analysis search, game.analyse_move when empty (tests put a fake
  // here that leaves chosen figures in analysis_report and search_line).
  std::function<void(ALTAI& game, int origin, int destination, int seconds, int side,
                     int mode)>
      search;
};

// Seconds for scoring the played move and for searching the best one, from
// the seconds per move T: T / 3 and 2T / 3, at least 1 and 2.
int scoring_seconds(int t);
int searching_seconds(int t);
// The seconds per move of a time field: its leading digits, 0 when none.
int time_field_seconds(const std::string& field);
// The progress bar's maximum for game's record: one step per move pair, plus
// one when Black moved first in a record of more than one move.
int progress_maximum(const ALTAI& game);

struct AnalysisOutcome {
  bool written = false;   // the report file was written
  bool stopped = false;   // the walk ended on user_stop
  int judged = 0;         // moves of the analysed side scored
  int pictures_failed = 0;  // pictures that could not be saved
  std::string report_path;
  // Per move of the record: 0 plain, 1 better move within kSmallMistake
  // units, 2 better move beyond.
  std::vector<int> markers;
  // The judged moves that were searched, in game order.
  std::vector<GraphPoint> graph;
};

// Runs the analysis of game's record (the window's steps after its dialogs):
// game mode 3, the walk from the end with two analyse_move searches per
// move of options.side, the report written into options.folder (replacing
// one there), then the mode restored and the game at its end again. The
// report holds the evaluation graph after its introduction when any move
// was searched.
// Failures are told through view.message; pondering is off meanwhile.
AnalysisOutcome analyse_game_record(ALTAI& game, const AnalysisOptions& options,
                                    AnalysisView& view);

// UTF-8 text as ISO-8859-1 bytes, the report's declared charset; a
// character outside it becomes a numeric character reference.
std::string to_latin1_html(const std::string& utf8);

}  // namespace altai
