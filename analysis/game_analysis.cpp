// The game analysis walk and the report it writes.
#include "analysis/game_analysis.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <new>

#include "game/game_flow.h"
#include "support/language.h"
#include "support/text_decoding.h"

namespace altai {

namespace {

// The attribute lets the compiler check the arguments against a literal format. It cannot check a
// format built at run time, which is why those go through translated_format first.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  char small[256];
  // A va_list can be read through once, so the first attempt uses a copy and leaves args for the
  // second pass when the text does not fit in small.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  std::string out;
  // An encoding error yields an empty string.
  if (n < 0) {
    va_end(args);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    // One byte more than the text, for the terminating zero that vsnprintf writes; the second
    // resize drops it again.
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// The conversions of a format text, in order ("%+8.2f%d" gives "fd").
std::string conversions(const std::string& fmt) {
  // A "%%" adds a '%' to the result, so a translation that loses a literal percent sign also
  // counts as different.
  std::string out;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    ++i;
    while (i < fmt.size() && std::string_view("+- #0123456789.").find(fmt[i]) != std::string_view::npos) ++i;
    if (i < fmt.size()) out += fmt[i];
  }
  return out;
}

// The translation of a format text, used only when it asks for the same
// values in the same order; the French text otherwise.
std::string translated_format(const char* french) {
  // A translation that puts the depth before the score gives "df" where the French gives "fd".
  // Used as it is, it would make vsnprintf read a double as an int, which is undefined behaviour.
  std::string t = TranslateString(french);
  return conversions(t) == conversions(french) ? t : std::string(french);
}

// The text is not escaped here, since several of the translated strings carry their own HTML tags,
// such as "<h2>".
std::string T(const char* french) { return TranslateString(french); }

// User text (the header fields) inside the HTML.
std::string escape_html(const std::string& text) {
  // Quotes stay as they are: the escaped fields are placed between tags, not inside attribute
  // values.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string line_of(const PvLine& line) {
  // Each move is followed by a space, the last one too; a line without moves gives an empty
  // string.
  std::string out;
  for (int i = 0; i < line.count; ++i) out += move_text(line.moves[i]) + " ";
  return out;
}

bool is_initial(const Board& b) {
  // Squares 0 to 19 must hold black men, 20 to 29 nothing and 30 to 49 white men. One difference
  // is enough for the report to show a picture of the start.
  for (int s = 0; s < kSquares; ++s) {
    const uint8_t want = s < 20 ? kBlackMan : s >= 30 ? kWhiteMan : kEmpty;
    if (b[static_cast<size_t>(s)] != want) return false;
  }
  return true;
}

Board start_board(const ALTAI& game) {
  // Read from the record and not from game.terrain, which at this point holds whatever position
  // the walk stopped at.
  Board b{};
  for (int s = 0; s < kSquares; ++s)
    b[static_cast<size_t>(s)] = game.record.block.start_position[s];
  return b;
}

std::string join_path(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, which opens in the current directory.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The moves of the record as the report lists them, links to the judged ones.
std::string report_move_list(const ALTAI& game, const std::vector<int>& markers) {
  const int count = game.record.block.move_count;
  // b shifts the numbering by half a move when Black began: move 0 is then Black's move 1, shown
  // after " ... ", and move 1 is White's move 2.
  const int b = game.record.block.start_side == kWhite ? 0 : 1;
  std::string out;
  for (int i = 0; i < count; ++i) {
    const Move& m = game.record.moves[i];
    if ((i + b) % 2 == 0 || i == 0) {
      const int number = (i + b) / 2 + 1;
      // Starts a new line at numbers 5, 9, 13 and so on; the test on i keeps number 1 from opening
      // the list with a break.
      if (i > 5 && number % 4 == 1) out += "<br>\n";
      out += format("%d. ", number);
      if (number == 1 && b == 1) out += " ... ";
    }
    const std::string text = move_text(m);
    // The anchors carry the index in the record and not the move number, because both sides' moves
    // share a number.
    switch (markers[static_cast<size_t>(i)]) {
      case 1: out += format("<a href=\"analyse.html#coup%d\">%s</a> ", i, text.c_str()); break;
      case 2:
        out += format("<a href=\"analyse.html#coup%d\" style=\"color: red\"><b>%s</b></a> ", i,
                      text.c_str());
        break;
      default: out += text + " ";
    }
  }
  return out;
}

const char* const kStyle[] = {
    "<style>\n",
    "b.rouge { color: red ; }\n",
    "b.vert  { color: #1F8408 ; }\n",
    "h1 { font-size: 24pt; font-family: Tahoma; }\n",
    "h2 { font-size: 14pt; font-family: Tahoma; }\n",
    "h3 { font-family: Tahoma; }\n",
    "i { font-family: Tahoma; }\n",
    "p { font-family: Tahoma;\n",
    "    font-size: 11px;\n",
    "    line-height: normal;\n",
    "    color: rgb(0, 0, 0);\n",
    "    font-weight: normal;\n",
    "    font-style: normal;\n",
    "    text-transform: none;\n",
    "    text-decoration: none;\n",
    "  }\n",
    "p.partie { font-family: Courier New,Courier,Monospace;  }\n",
    "p.vert { color: #1F8408 ; }\n",
    "a:hover { color: red ; font-family: Tahoma;\n",
    "          font-size: 11px;\n",
    "          line-height: normal;\n",
    "          font-weight: normal;\n",
    "          font-style: bold;\n",
    "          text-transform: none;\n",
    "          text-decoration: none;\n",
    "        }\n",
    "body { font-family: Tahoma;\n",
    "        font-size: 11px;\n",
    "        line-height: normal;\n",
    "        color: rgb(0, 0, 0);\n",
    "        font-weight: normal;\n",
    "        font-style: normal;\n",
    "        text-transform: none;\n",
    "        text-decoration: none;\n",
    "     }\n",
    "</style>\n",
};

// The whole report, UTF-8 with "\n" line ends.
std::string report_text(const ALTAI& game, const AnalysisOptions& options,
                        const AnalysisOutcome& outcome, const std::deque<std::string>& fragments,
                        bool with_start_picture, int t_score, int t_search) {
  const PdnHeader& h = options.header;
  std::string r;
  if (outcome.stopped) r += T("** Traitement arrêté par utilisateur");
  r += "<!--       Analyse réalisée par ALTAI            -->\n";
  r += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
  r += "<html>\n<head>\n";
  r += "<title>" + T("Analyse de Altai") + "</title>\n";
  // The text built here is still UTF-8. It matches this declaration once to_latin1_html has
  // converted it, just before writing.
  r += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n";
  for (const char* line : kStyle) r += line;
  r += "</head>\n<body>\n";
  r += T("<h2>Analyse de partie par Altai</h2>") + "\n";
  r += "<p class=\"partie\">\n";
  r += T("La partie analysée est la suivante (format PDN) :<br>") + "\n";
  r += "<br>\n";
  r += "\n" + T("Evénement") + " : " + escape_html(h.event) + "<br>\n";
  r += T("Date") + "      : " + escape_html(h.date) + "<br>\n";
  r += T("Site") + "      : " + escape_html(h.site) + "<br>\n";
  r += format("%-9s : %s<br>\n", T("Blancs").c_str(), escape_html(h.white).c_str());
  r += format("%-9s : %s<br>\n", T("Noirs").c_str(), escape_html(h.black).c_str());
  r += format("%-9s : %s<br>\n\n", T("Résultat").c_str(), escape_html(h.result).c_str());
  // The file name must stay the same as the one analyse_game_record saves the picture under.
  if (with_start_picture) {
    r += "<br><FONT style=\"font-family: Tahoma\"><b>" + T("Position de départ") +
         "</b></FONT><br>\n";
    r += "<a name=\"damier_debut\"></a>\n";
    r += format(
        "<img style=\"width: %dpx; height: %dpx;\" alt=\"Position début partie\" "
        "src=\"damier_debut.bmp\"><br>\n",
        kPictureSize, kPictureSize);
  }
  r += "<br>" + report_move_list(game, outcome.markers) + "<br><br>\n\n<i>" +
       T("Altai analyse la partie des") + " " +
       T(options.side == kWhite ? "blancs" : "noirs") + "<br>\n";
  r += format(translated_format(
                  "avec %d sec pour noter le coup joué et %d sec pour rechercher le meilleur "
                  "coup<br>")
                  .c_str(),
              t_score, t_search);
  r += "\n";
  r += T("Pour Altai : un pion vaut 1 point, le gain ou la perte de la partie vaut +/- 33 "
         "points<br></i>") +
       "\n";
  // The graph is empty when the side had no moves to judge or all of them were forced. Placed
  // inline, its "#coup" links resolve within this page.
  if (!outcome.graph.empty())
    r += "<br>\n" +
         evaluation_graph_svg(outcome.graph, game.record.block.move_count,
                              game.record.block.start_side) +
         "<br>\n";
  r += "<hr style=\"width: 100%; height: 2px;\">\n";
  // The walk adds each fragment at the front, so reading forwards gives the moves in game order.
  for (const std::string& f : fragments) r += f + "\n";
  r += "\n\n</body>\n</html>\n";
  return r;
}

// Writes text with CR LF line ends; false when the file cannot be written.
bool write_report(const std::string& path, const std::string& bytes) {
  // Binary mode, so that the C library leaves the line ends added below unchanged.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first in the expression so that the file is closed even after a short write. It
  // also reports errors that appear when the last buffered bytes go out.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// With 10 seconds a move this gives 3 seconds and searching_seconds 6; with an empty time field
// they give 1 and 2.
int scoring_seconds(int t) { return std::max(t / 3, 1); }
int searching_seconds(int t) { return std::max(2 * t / 3, 2); }

int time_field_seconds(const std::string& field) {
  int v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    // Stopping here bounds the result near 100 million, so neither this multiplication nor the
    // doubling in searching_seconds can overflow an int.
    if (v > 10'000'000) break;  // analyse_move treats anything this large as 1 second
    v = v * 10 + (c - '0');
  }
  return v;
}

int progress_maximum(const ALTAI& game) {
  const int count = game.record.block.move_count;
  // 60 moves give 31, or 32 when Black began. An empty record still gives 1, so the bar does not
  // get a maximum of zero.
  int m = count / 2 + 1;
  if (count > 1 && game.record.block.start_side != kWhite) ++m;
  return m;
}

std::string to_latin1_html(const std::string& utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = text::next_code_point(utf8, pos);
    // The first 256 Unicode code points have the same values as the ISO-8859-1 bytes, so é
    // (U+00E9) becomes the byte 0xE9, while the euro sign becomes "&#8364;". Markup is ASCII and
    // passes unchanged.
    if (c < 0x100)
      out += static_cast<char>(static_cast<unsigned char>(c));
    else
      out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
  }
  return out;
}

AnalysisOutcome analyse_game_record(ALTAI& game, const AnalysisOptions& options,
                                    AnalysisView& view) {
  AnalysisOutcome outcome;
  const int count = game.record.block.move_count;
  // One entry for each move of the record, the other side's included, because report_move_list
  // indexes this by record position.
  outcome.markers.assign(static_cast<size_t>(std::max(count, 0)), 0);
  const int t = time_field_seconds(options.time_field);
  const int t_score = scoring_seconds(t);
  const int t_search = searching_seconds(t);
  const int b = game.record.block.start_side == kWhite ? 0 : 1;
  const auto search = [&](int from, int to, int seconds, int side, int mode) {
    if (options.search)
      options.search(game, from, to, seconds, side, mode);
    else
      game.analyse_move(from, to, seconds, side, mode);
  };

  // 6. Two players, so that navigation moves one move and nobody gets the turn.
  const uint8_t saved_pondering = game.refl_tps_adv;
  // Pondering and the game mode are both saved here and put back after the report.
  game.refl_tps_adv = 0;
  const int saved_mode = game.game_mode;
  view.progress_start(progress_maximum(game));
  game.game_mode = kModeTwoPersons;
  game.go_end(false);
  view.pump();
  // Cleared after the pending events have run, so a stop left over from before the walk does not
  // end it at the first judged move.
  game.user_stop = 0;

  // 7. The walk, from the last move back to the first.
  std::deque<std::string> fragments;
  bool failed = false;
  try {
    for (int mover = game.go_back(); mover >= 0; mover = game.go_back()) {
      // After go_back the cursor is the index of the move just taken back, so the board shows the
      // position in which it was played.
      const int k = game.record.block.cursor;
      const Move played = game.record.moves[k];
      const std::string played_text = move_text(played);
      // Adding at the front of a deque leaves references to its elements valid. fragments[0] is
      // this move and fragments[1] the move that followed it in the game.
      fragments.emplace_front();
      std::string& fragment = fragments.front();
      // With White first, k = 7 gives 7 / 2 + 1 = 4, Black's fourth move. A White move gets an
      // extra break to set the pairs apart.
      fragment = format("\n%s<br>[%s %d %s] <b>%s</b>\n", mover == kWhite ? "<br>" : "",
                        T("Coup").c_str(), (k + b) / 2 + 1,
                        T(mover == kWhite ? "Blancs" : "Noirs").c_str(), played_text.c_str());
      // The other side's moves get their heading alone: no search and no progress step.
      if (mover != options.side) continue;
      ++outcome.judged;

      // The legal moves here: one means a forced move, not searched further.
      game.ply = 1;
      game.count_pieces();
      const bool forced = game.generate_moves(mover) == 1;
      // Copied before the searches use the board, for the picture that a bad move may need.
      const Board before = game.terrain;

      // A stop pressed during a search is kept: the next search clears user_stop.
      bool stop = false;
      // This search is given the played move's squares and mode 1, and yields that move's score;
      // the longer one below uses mode 0 and yields the best move found.
      search(played.from, played.to, t_score, mover, 1);
      stop = stop || game.user_stop != 0;
      if (forced) {
        fragment += format("<i>%s</i>\n", T("Coup obligatoire : non analysé par Altai").c_str());
      } else {
        const int sp = game.analysis_report.score;
        const int sp_depth = game.analysis_report.depth;
        // Score, depth and line are copied because the second search overwrites them. In this line
        // moves[0] is the played move and moves[1] the expected reply. If the record's next move
        // matches that reply, the remark goes to fragments[1], the fragment made one step earlier.
        const PvLine played_line = game.search_line;
        fragment += format(translated_format("Evalué à %+8.2f points, profondeur %d :").c_str(),
                           sp / 600.0, sp_depth);
        fragment.append(" ").append(line_of(played_line)).append("\n");
        // Scores are from the mover's side, so Black's are negated for the graph. The marker
        // starts at 0 and is filled in below once the best move is known.
        outcome.graph.push_back({k, (k + b) / 2 + 1, mover, mover == kWhite ? sp : -sp, 0,
                                 played_text});
        // The opponent played the reply the engine expected.
        if (played_line.count >= 2 && k + 1 < count && fragments.size() >= 2 &&
            same_ends(played_line.moves[1], game.record.moves[k + 1]))
          fragments[1] += T("<i>Coup attendu par Altai</i>") + "\n";

        search(played.from, played.to, t_search, mover, 0);
        stop = stop || game.user_stop != 0;
        const int sb = game.analysis_report.score;
        const int sb_depth = game.analysis_report.depth;
        const std::string best_line = line_of(game.search_line);
        // A search that leaves no line falls back to the played move, which is then reported as
        // the best.
        const Move best = game.search_line.count > 0 ? game.search_line.moves[0] : played;
        const std::string best_text = move_text(best);
        // Tested before the scores: the longer search may rate the same move higher, and that must
        // not count as a missed better move.
        if (same_ends(best, played)) {
          fragment += format(
              translated_format(
                  "<br>Est le meilleur coup, évalué à %+8.2f points, profondeur %d :")
                  .c_str(),
              sb / 600.0, sb_depth);
          fragment.append(" ").append(best_line).append("\n");
        } else if (sb > sp) {
          // With sp = 30, an sb of 130 is 100 units better and gives marker 1; 131 gives marker 2.
          const int marker = sb - sp <= kSmallMistake ? 1 : 2;
          outcome.markers[static_cast<size_t>(k)] = marker;
          // The last point in the graph is this move's, pushed above in the same pass.
          outcome.graph.back().marker = marker;
          if (marker == 1) {
            // The anchor goes before the heading, so links from the move list and the graph land
            // at the top of the verdict.
            fragment = format("<a name=\"coup%d\"></a>\n", k) + fragment;
          } else {
            const std::string name = format("damier-coup%d.bmp", k);
            // A picture that cannot be saved is counted and the walk goes on; the report still
            // refers to its file name.
            if (!view.save_board_picture(join_path(options.folder, name), before))
              ++outcome.pictures_failed;
            fragment = format(
                           "\n<br><br><a name=\"coup%d\"></a>\n<img style=\"width: %dpx; "
                           "height: %dpx;\" alt=\"\" src=\"%s\"><br>\n",
                           k, kPictureSize, kPictureSize, name.c_str()) +
                       fragment;
          }
          // The format is a literal and the translations enter as "%s" values, so a translation
          // cannot upset the conversions here.
          fragment += format("<br><FONT color=red>%s%s %s%s, %s %+8.2f %s, %s %d :",
                             marker == 2 ? "<b>" : "", best_text.c_str(),
                             T(" est meilleur").c_str(), marker == 2 ? "</b>" : "",
                             T("évalué à").c_str(), sb / 600.0, T("points").c_str(),
                             T("profondeur").c_str(), sb_depth);
          fragment += " \n";
          fragment.append(" ").append(best_line).append("</FONT>\n");
        } else {
          // Reached when the search prefers another move without scoring it above the played one,
          // so no marker is set.
          fragment += format(
              translated_format("<br><i>%s était également envisageable, évalué à %+8.2f "
                                "points, profondeur %d :")
                  .c_str(),
              best_text.c_str(), sb / 600.0, sb_depth);
          fragment.append(" ").append(best_line).append("</i>\n");
        }
      }

      // 11.
      view.progress_step();
      // Gives a pressed stop button the chance to set user_stop before the test below.
      view.pump();
      if (stop || game.user_stop) {
        // The report is still written, with the verdicts reached so far, which cover the end of
        // the game.
        outcome.stopped = true;
        view.message(T("Traitement arrêté par utilisateur"));
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    view.message("Analyse : Pb alloc mémoire dl");
    // Skips the report but not the steps after it, so the game's mode and pondering are restored
    // in this case too.
    failed = true;
  }

  // 8-9. The report.
  std::reverse(outcome.graph.begin(), outcome.graph.end());  // walked from the end
  if (!failed) {
    outcome.report_path = join_path(options.folder, kReportFileName);
    const Board start = start_board(game);
    const bool with_start = !is_initial(start);
    if (with_start &&
        !view.save_board_picture(join_path(options.folder, "damier_debut.bmp"), start))
      ++outcome.pictures_failed;
    const std::string text =
        report_text(game, options, outcome, fragments, with_start, t_score, t_search);
    // A failed write leaves outcome.written false and is told to the view; it throws nothing.
    if (write_report(outcome.report_path, to_latin1_html(text)))
      outcome.written = true;
    else
      view.message("Erreur d'ouverture du fichier " + outcome.report_path);
  }

  // 12. The game as it was.
  game.refl_tps_adv = saved_pondering;
  game.game_mode = saved_mode;
  // Brings the game back to its last move from wherever the walk ended.
  game.go_end(false);
  return outcome;
}

}  // namespace altai
