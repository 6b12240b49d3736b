// The test-suite runner and the results file it writes.
#include "analysis/test_suite.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "game/time_control.h"
#include "support/language.h"
#include "support/text_decoding.h"

namespace altai {

namespace {

constexpr size_t kMaxPiece = 399;      // longest line piece read at once
constexpr size_t kMaxResultsName = 260;
constexpr int kDashes = 70;
// Offsets after the colon.
constexpr size_t kSquaresAt = 1;
// Squares take offsets 1 to 50, the side 52 and the move 54 to 58. Offsets 0, 51 and 53 are
// separators whose content is not checked.
constexpr size_t kSideAt = 52;
constexpr size_t kMoveAt = 54;
constexpr size_t kMoveLength = 5;

// Writes text to f, each "\n" as CR LF.
void put(std::FILE* f, std::string_view text) {
  // A null file is accepted and nothing is written.
  if (f == nullptr) return;
  for (char c : text) {
    if (c == '\n') std::fputc('\r', f);
    std::fputc(c, f);
  }
}

// The result holds at most 511 bytes; snprintf cuts longer text and still terminates it.
template <typename... A>
std::string format(const char* fmt, A... a) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, fmt, a...);
  return buffer;
}

double percentage(int found, int tests) { return tests > 0 ? 100.0 * found / tests : 0.0; }

// The positions file's text cut as a 400-byte line buffer reads it: up to
// and including a line end, at most 399 bytes a piece. Line ends become "\n".
void read_pieces(const std::string& text, std::vector<std::string>& pieces) {
  std::string piece;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is taken as one line end; a CR or an LF alone counts as one too.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      piece += '\n';
      pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is emptied before it is filled again.
      piece.clear();
      continue;
    }
    piece += c;
    // A line of exactly 399 bytes is pushed here, and its line end then forms a piece of its own.
    if (piece.size() == kMaxPiece) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  // Keeps a last line that has no line end.
  if (!piece.empty()) pieces.push_back(std::move(piece));
}

// 10 rows of 5 squares, " x" each; odd rows start one column further right.
std::string board_rows(const std::string& chars) {
  std::string out;
  for (int row = 0; row < 10; ++row) {
    out += row % 2 == 0 ? "\n " : "\n";
    for (int col = 0; col < 5; ++col) {
      // chars must hold at least 50 characters; decode_suite_line fills position_chars with
      // exactly that many.
      out += chars[static_cast<size_t>(row * 5 + col)];
      out += ' ';
    }
  }
  return out;
}

std::string local_time_text(std::time_t now, const char* fmt) {
  std::tm tm{};
  localtime_r(&now, &tm);
  // Large enough for the two formats used here, the longer giving 19 characters. strftime leaves
  // the buffer unspecified when a result does not fit.
  char buffer[64];
  std::strftime(buffer, sizeof buffer, fmt, &tm);
  return buffer;
}

}  // namespace

bool decode_suite_line(std::string_view line, SuiteTest& test) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view fields = line.substr(colon + 1);
  // Line ends go first so that they cannot count towards the length test below, which asks for at
  // least 59 characters after the colon. A line that fails leaves test untouched.
  while (!fields.empty() && (fields.back() == '\n' || fields.back() == '\r'))
    fields.remove_suffix(1);
  if (fields.size() < kMoveAt + kMoveLength) return false;
  Board initial;
  read_position_text(kInitialPositionText, initial);
  test.position_chars.assign(fields.substr(kSquaresAt, kSquares));
  for (int i = 0; i < kSquares; ++i) {
    // A character other than the five below keeps the piece the initial position has on that
    // square.
    uint8_t code = initial[static_cast<size_t>(i)];
    switch (test.position_chars[static_cast<size_t>(i)]) {
      case '.': code = kEmpty; break;
      case 'b': code = kWhiteMan; break;
      case 'B': code = kWhiteKing; break;
      case 'n': code = kBlackMan; break;
      case 'N': code = kBlackKing; break;
      default: break;
    }
    test.position[static_cast<size_t>(i)] = code;
  }
  // An upper-case 'B' means White; every other character gives Black.
  test.side = fields[kSideAt] == 'B' ? kWhite : kBlack;
  test.expected.assign(fields.substr(kMoveAt, kMoveLength));
  return true;
}

// The values are written out here and not read from the engine, so they do not follow a change of
// its settings.
std::string engine_options_text() {
  std::string text = "* Altai Révision : ";
  text += "V 3.X.4";
  text += "\n";
  text += ". Tri History\n";
  text += format(". Extented Futility Pruning : niveau_test = %d, fen = %d\n", 2, 600);
  text += ". Quiescence Search\n";
  text += ". Elagage Tact 3 Sans prises\n";
  return text;
}

std::string results_file_name(const std::string& positions, const std::string& date,
                              const std::function<bool(const std::string&)>& exists) {
  std::string name = positions + "." + date + ".txt";
  // For a file "p" the names tried are p.<date>.txt, p.<date>.1.txt, p.<date>.2.txt and so on.
  // Once a candidate reaches 260 characters the search gives up and returns an empty name, which
  // the caller treats as a file that cannot be opened.
  for (int n = 1; name.size() < kMaxResultsName; ++n) {
    if (!exists(name)) return name;
    name = positions + "." + date + "." + std::to_string(n) + ".txt";
  }
  return {};
}

void ALTAI::write_results_line(const SearchReport& r, const std::string& text) {
  // results_file is set while run_test_suite is running; without it the call does nothing.
  if (results_file == nullptr) return;
  // Whole seconds, at least 1, because the speed divides by it: 500000 nodes in 2.7 seconds count
  // as 2 seconds and show 250000 n/s.
  const long elapsed = static_cast<long>(r.seconds) > 0 ? static_cast<long>(r.seconds) : 1;
  const double hit_rate = r.nodes > 0 ? 100.0 * static_cast<double>(r.table_hits) /
                                            static_cast<double>(r.nodes)
                                      : 0.0;
  std::string line = format("%2d - %s %+7ld %9ld %7ld %5.2lf%% %7ld n/s : ", r.depth,
                            format_clock(static_cast<int>(elapsed)).c_str(),
                            static_cast<long>(r.score), static_cast<long>(r.nodes),
                            static_cast<long>(r.table_hits), hit_rate,
                            static_cast<long>(r.nodes) / elapsed);
  line += text;  // each move followed by a space
  line += "\n";
  put(results_file, line);
}

SuiteOutcome run_test_suite(ALTAI& game, const std::string& positions_path,
                            const SuiteView& view, std::time_t now) {
  SuiteOutcome outcome;
  auto message = [&](const std::string& text) {
    // The callback may be empty. The text is translated here, so callers pass the French; the
    // results path is sent directly because it is not a text to translate.
    if (view.message) view.message(TranslateString(text));
  };

  // 1. The positions.
  std::ifstream in(positions_path, std::ios::binary);
  std::error_code ec;
  // On some systems a directory opens as a stream without error, so it is refused explicitly.
  if (!in || std::filesystem::is_directory(positions_path, ec)) {
    message("Pb d'ouverture de fichier de positions de tests");
    return outcome;
  }
  // Converted before the text is cut, so the piece length and the offsets within a line count
  // UTF-8 bytes.
  const std::string text =
      text::to_utf8(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  in.close();

  // 2-4. The results file beside it.
  const std::string date = local_time_text(now, "%Y-%m-%d");
  outcome.results_path = results_file_name(positions_path, date, [](const std::string& name) {
    std::error_code e;
    // The error_code form does not throw; when the check itself fails, the name counts as free.
    return std::filesystem::exists(name, e);
  });
  if (!outcome.results_path.empty() && view.message) view.message(outcome.results_path);
  std::FILE* out =
      outcome.results_path.empty() ? nullptr : std::fopen(outcome.results_path.c_str(), "wb");
  if (out == nullptr) {
    message("Pb d'ouverture de fichier de résultats de tests");
    return outcome;
  }

  // 5.
  put(out, format("%s\nAltai : Série de tests : fichier %s\nCadence %d cps/%d min\n\nOptions "
                  "Moteur : \n%s\n\n",
                  local_time_text(now, "%Y-%m-%d %H:%M:%S").c_str(), positions_path.c_str(),
                  game.nb_coups, game.nb_minutes, engine_options_text().c_str()));
  // From here write_results_line adds the search's lines to this file, between a test's position
  // and its verdict.
  game.results_file = out;
  int found = 0;
  int tests = 0;
  game.user_stop = 0;

  // 6.
  std::vector<std::string> lines;
  read_pieces(text, lines);
  for (const std::string& line : lines) {
    // A stop is noticed between tests, so the test just finished still gets its verdict.
    if (game.user_stop) break;
    put(out, line + "\n");
    SuiteTest test;
    // Blank lines and headings without a colon end up here too; they are noted in the file and not
    // counted as tests.
    if (!decode_suite_line(line, test)) {
      put(out, "Pb de décodage de la position\n");
      continue;
    }
    try {
      // 3-6. A fresh game, the test's position, the state of a first search.
      game.setup_position(2, kWhite, kInitialPositionText);
      game.pump_messages();
      game.pump_messages();
      game.wait(100);
      game.pump_messages();
      game.set_board(test.position);
      // Must follow set_board, so that the saved board is the test's position and not the initial
      // one.
      game.sav_terrain = game.terrain;
      game.refresh_board();
      ++tests;
      game.record.block.cursor = 10;
      game.ponder_active = 0;
      game.time_out = 0;
      game.stop_requested = 0;
      game.systeme_Fischer = 0;
      game.elapsed[0] = game.elapsed[1] = 0;
      game.opponent_move = Move{};
      game.expected_move = Move{};
      // Without this, a search that throws before it finds a move would be judged on the previous
      // test's line.
      game.search_line.count = 0;
    } catch (const std::exception& e) {
      message(std::string("Exception Altai sur machine joue 1 :\n") + e.what());
    }
    // 7.
    try {
      game.machine_move(test.side);
    } catch (const std::exception& e) {
      // An exception is reported and the series goes on: the test is still judged and normally
      // counts as not found.
      message(std::string("Exception Altai sur machine joue :\n") + e.what());
    }
    // 8.
    game.pump_messages();
    game.wait(100);
    game.pump_messages();
    // 9-10.
    const std::string played =
        game.search_line.count > 0 ? move_text(game.search_line.moves[0]) : std::string();
    // The verdict compares text: the first move of the search line must equal the five characters
    // from the file. An empty line gives an empty string, which cannot match.
    if (played == test.expected) {
      put(out, "TROUVE\n");
      ++found;
    } else {
      put(out, board_rows(test.position_chars) + "\nNON\n");
    }
    put(out, std::string(kDashes, '-') + "\n");
    // Hands each verdict to the system at once, so finished tests survive if the program ends
    // early.
    std::fflush(out);
    // 11.
    if (view.progress)
      view.progress(format(" ==> trouvés : %d sur %d, soit %6.2f %%\n", found, tests,
                           percentage(found, tests)));
    game.pump_messages();
  }

  // 7-8.
  put(out, format("%d trouvés sur %d tests, soit %6.2f %%\n", found, tests,
                  percentage(found, tests)));
  // Cleared before the file is closed, so that a later search cannot write to a closed file.
  game.results_file = nullptr;
  // Closing flushes the last output, so a failure here means incomplete results and outcome.ran
  // stays false; the counts are filled in all the same.
  const bool written = std::fclose(out) == 0;
  outcome.ran = written;
  outcome.found = found;
  outcome.tests = tests;
  // 9.
  if (game.user_stop) {
    // Reset so that the stop does not carry over into what the game does next.
    game.user_stop = 0;
    outcome.stopped = true;
    message("La série de tests est terminée par arrêt de l'utilisateur\n");
  } else {
    message("La série de tests est terminée\n");
  }
  return outcome;
}

}  // namespace altai
