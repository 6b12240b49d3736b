// The evaluation graph as SVG.
#include "analysis/evaluation_graph.h"

#include <cstdio>
#include <cstdlib>

#include "support/language.h"

namespace altai {

namespace {

// The picture and its plot area, in pixels.
constexpr int kWidth = 640;
constexpr int kHeight = 280;
constexpr int kLeft = 60;
constexpr int kRight = 620;
constexpr int kTop = 28;
constexpr int kBottom = 228;  // 20 pixels a point
constexpr int kPointsShown = kGraphClip / 600;  // grid lines each point up to here

// Language-file text inside XML.
std::string xml_text(const std::string& text) {
  // Works byte by byte: the bytes of a multi-byte UTF-8 character never equal these four ASCII
  // characters, so accented letters pass through whole.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The translation comes back already escaped, so callers must not escape it again; text_at inserts
// its text as it stands.
std::string T(const char* french) { return xml_text(TranslateString(french)); }

std::string num(int v) { return std::to_string(v); }

int y_of(int score) {
  // Clipping first keeps the result between kTop and kBottom. Adding kGraphClip, half the divisor,
  // rounds to the nearest pixel: a score of 50 gives (2950 * 200 + 3000) / 6000 = 98, so y is 126,
  // two pixels above the zero line at 128.
  const int v = graph_clipped(score);
  return kTop + ((kGraphClip - v) * (kBottom - kTop) + kGraphClip) / (2 * kGraphClip);
}

// x of the position after plies moves of a record of n moves.
int x_of(int plies, int n) { return kLeft + (plies * (kRight - kLeft) + n / 2) / n; }

std::string text_at(int x, int y, const char* anchor, const std::string& text) {
  return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">" +
         text + "</text>\n";
}

// A point's circle without its end: White's moves white, Black's black, a
// missed better move ringed in orange (marker 1) or red (marker 2).
std::string circle(int x, int y, bool white, int marker) {
  const char* ring = marker == 2 ? "#e00000" : marker == 1 ? "#f09000" : "#000000";
  // The tag is left open because the legend closes it with "/>" while a point of the graph puts a
  // title element inside.
  return "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"" + (marker == 2 ? "5" : "4") +
         "\" fill=\"" + (white ? "#ffffff" : "#000000") + "\" stroke=\"" + ring +
         "\" stroke-width=\"" + (marker != 0 ? "2" : "1") + "\"";
}

}  // namespace

std::string graph_points_text(int score) {
  // Adding half of 600 rounds to the nearest hundredth: -250 gives 25300 / 600 = 42, shown as
  // "-0.42". The sign is taken from score itself, so -2 shows as "-0.00" and 0 as "+0.00".
  const int hundredths = (std::abs(score) * 100 + 300) / 600;
  char text[32];
  std::snprintf(text, sizeof text, "%c%d.%02d", score < 0 ? '-' : '+', hundredths / 100,
                hundredths % 100);
  return text;
}

std::string evaluation_graph_svg(const std::vector<GraphPoint>& points, int move_count,
                                 int start_side) {
  // x_of divides by n, so an empty record counts as one move.
  const int n = move_count > 0 ? move_count : 1;
  const int b = start_side == kWhite ? 0 : 1;
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(kWidth) +
                  "\" height=\"" + num(kHeight) + "\" viewBox=\"0 0 " + num(kWidth) + " " +
                  num(kHeight) + "\" font-family=\"Tahoma\" font-size=\"11\">\n";
  s += "<title>" + T("Evaluation de la partie") + "</title>\n";
  s += "<rect x=\"" + num(kLeft) + "\" y=\"" + num(kTop) + "\" width=\"" + num(kRight - kLeft) +
       "\" height=\"" + num(kBottom - kTop) + "\" fill=\"#ffffff\" stroke=\"#808080\"/>\n";

  // The score axis: a line and a label each point, the zero line in black.
  for (int i = kPointsShown; i >= -kPointsShown; --i) {
    const int y = y_of(i * 600);
    // The top and bottom lines would fall on the frame and the zero line is drawn in black below,
    // so these three get a label without a grey line.
    if (i != 0 && i != kPointsShown && i != -kPointsShown)
      s += "<line x1=\"" + num(kLeft) + "\" y1=\"" + num(y) + "\" x2=\"" + num(kRight) +
           "\" y2=\"" + num(y) + "\" stroke=\"#e0e0e0\"/>\n";
    // num writes the minus sign itself; zero stays without a sign.
    std::string label(i > 0 ? "+" : "");
    label += num(i);
    s += text_at(kLeft - 6, y + 4, "end", label);
  }
  s += "<line class=\"zero\" x1=\"" + num(kLeft) + "\" y1=\"" + num(y_of(0)) + "\" x2=\"" +
       num(kRight) + "\" y2=\"" + num(y_of(0)) + "\" stroke=\"#000000\"/>\n";

  // The move axis: White's move of each numbered move, about a dozen numbers.
  const int last_number = (n - 1 + b) / 2 + 1;
  // The first candidate with last_number / candidate at most 12 wins. For 60 moves begun by White
  // last_number is 30: 30 / 2 = 15 is too many, 30 / 5 = 6 fits, so the step is 5. A longer game
  // than the list allows for keeps 50.
  int step = 1;
  for (int candidate : {1, 2, 5, 10, 20, 50}) {
    step = candidate;
    if (last_number / candidate <= 12) break;
  }
  // After 1 the loop jumps to the step itself, giving round numbers: 1, 5, 10 and not 1, 6, 11.
  for (int m = 1; m <= last_number; m = m == 1 && step > 1 ? step : m + step) {
    // Moves played once White has made move m. When Black began, move 1 has no White move, so its
    // mark stands at 0 plies, on the left edge.
    int plies = 2 * (m - 1) - b + 1;
    if (plies < 0) plies = 0;
    if (plies > n) break;
    const int x = x_of(plies, n);
    s += "<line x1=\"" + num(x) + "\" y1=\"" + num(kBottom) + "\" x2=\"" + num(x) + "\" y2=\"" +
         num(kBottom + 4) + "\" stroke=\"#808080\"/>\n";
    s += text_at(x, kBottom + 16, "middle", num(m));
  }
  s += text_at((kLeft + kRight) / 2, kBottom + 38, "middle", T("Coups"));
  const int mid = (kTop + kBottom) / 2;
  // The rotation turns about the text's own anchor point, so the label reads upwards and stays
  // centred on the plot.
  s += "<text x=\"16\" y=\"" + num(mid) + "\" text-anchor=\"middle\" transform=\"rotate(-90 16 " +
       num(mid) + ")\">" + T("Points (avantage des Blancs)") + "</text>\n";

  // The legend, for what the graph holds.
  bool white = false, black = false, small = false, large = false;
  for (const GraphPoint& p : points) {
    (p.mover == kWhite ? white : black) = true;
    small = small || p.marker == 1;
    large = large || p.marker == 2;
  }
  int legend_x = kLeft + 6;
  const auto legend = [&](bool is_white, int marker, const std::string& text) {
    s += circle(legend_x, 13, is_white, marker) + "/>\n";
    s += text_at(legend_x + 9, 17, "start", text);
    // About 6 pixels a character at this size.
    int characters = 0;
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so an accented letter counts once.
    // "Coups des Blancs" has 16 characters and moves the next entry 126 pixels right.
    for (char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    legend_x += 30 + 6 * characters;
  };
  if (white) legend(true, 0, T("Coups des Blancs"));
  if (black) legend(false, 0, T("Coups des Noirs"));
  // The sample circle is filled black as soon as the graph holds a move by Black, to look like the
  // points it explains.
  if (small) legend(!black, 1, T("Coup un peu moins bon"));
  if (large) legend(!black, 2, T("Coup nettement moins bon"));

  // The points, joined in game order.
  if (points.size() >= 2) {
    // Drawn before the circles, because SVG paints in document order and the circles must lie over
    // the line.
    s += "<polyline fill=\"none\" stroke=\"#4060a0\" stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      if (i > 0) s += ' ';
      // The score belongs to the position after the move, hence ply + 1.
      s += num(x_of(points[i].ply + 1, n)) + "," + num(y_of(points[i].score));
    }
    s += "\"/>\n";
  }
  for (const GraphPoint& p : points) {
    // Browsers show this title when the pointer rests on the point. It gives the unclipped score,
    // so a point on the edge still tells its real value.
    const std::string title = T("Coup") + " " + num(p.number) + " " +
                              T(p.mover == kWhite ? "Blancs" : "Noirs") + " " + xml_text(p.move) +
                              " : " + graph_points_text(p.score);
    // The target is the anchor "coup" plus the record index, which analyse_game_record writes for
    // moves with a marker. Other moves have no anchor, so they get no link.
    if (p.marker != 0) s += "<a href=\"#coup" + num(p.ply) + "\">";
    s += circle(x_of(p.ply + 1, n), y_of(p.score), p.mover == kWhite, p.marker) + "><title>" +
         title + "</title></circle>";
    if (p.marker != 0) s += "</a>";
    s += "\n";
  }
  s += "</svg>\n";
  return s;
}

}  // namespace altai
