/*
 * Scores a draughts position for White from a table of weights, and converts that table to and
 * from bytes. There are two routes to a score: evaluate works on bit sets and the packed pattern
 * weights, while evaluate_features reads the board square by square through read_features, once as
 * it stands and once flipped. Both end in finish, and they agree only while they count the same
 * features and packed still mirrors w. load_weights hands a file's bytes to decode_weights, which
 * fills a Weights object and calls prepare; evaluate needs that last step done first.
 */
#include "engine/fort_eval.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "engine/evaluation_tables.h"
#include "support/checksum.h"
#include "support/data_files.h"

namespace altai::fort {

namespace {

constexpr char kMagic[4] = {'A', 'F', 'W', '1'};

// Region k: rows r = kRegionRowStep (k / 4) to r + 3, columns 2 (k % 4) to
// 2 (k % 4) + 3; in every row its two dark squares are neighbouring indices.
std::array<std::array<uint8_t, kRegionSquares>, kRegions> make_regions() {
  std::array<std::array<uint8_t, kRegionSquares>, kRegions> t{};
  for (int k = 0; k < kRegions; ++k) {
    // The region's first square index, with five dark squares to a row. For k = 5 it is 10 + 1 =
    // 11, and the region holds squares 11, 12, 16, 17, 21, 22, 26 and 27.
    const int a = 5 * kRegionRowStep * (k / 4) + k % 4;
    for (int r = 0; r < 4; ++r)
      for (int n = 0; n < 2; ++n)
        t[static_cast<size_t>(k)][static_cast<size_t>(2 * r + n)] = static_cast<uint8_t>(a + 5 * r + n);
  }
  return t;
}
const std::array<std::array<uint8_t, kRegionSquares>, kRegions> kRegionTable = make_regions();

// Pattern digit of a square: 0 empty or king, 1 white man, 2 black man.
constexpr uint8_t kDigit[5] = {0, 1, 0, 2, 0};

// A region is two cells of two rows, each cell four squares a, a + 1, a + 5,
// a + 6 (a = 5 x its first row + its column pair), read from the men's sets as a nibble
// per colour: key = white nibble | black nibble << 4. The cell's state for
// White, and for Black on the board turned half a turn (the cell there is
// the cell at 43 - a here, its squares in the opposite order).
struct CellTables {
  std::array<uint8_t, 256> white{}, black{};
};
constexpr CellTables make_cells() {
  CellTables t{};
  for (int key = 0; key < 256; ++key) {
    int w = 0, b = 0, power = 1;
    for (int j = 0; j < 4; ++j, power *= 3) {
      // Digit j has weight 3^j. Key 0x21 (white man on the cell's square 0, black man on square 1)
      // gives w = 1 + 2 x 3 = 7. For Black the squares run backwards and the colours swap, so b =
      // 1 x 9 + 2 x 27 = 63.
      w += power * ((key >> j & 1) ? 1 : (key >> (4 + j) & 1) ? 2 : 0);
      b += power * ((key >> (7 - j) & 1) ? 1 : (key >> (3 - j) & 1) ? 2 : 0);
    }
    t.white[static_cast<size_t>(key)] = static_cast<uint8_t>(w);
    t.black[static_cast<size_t>(key)] = static_cast<uint8_t>(b);
  }
  return t;
}
constexpr CellTables kCells = make_cells();

// Rows of the squares as bit planes (bit t of the row), the left wing
// (columns 0-4) and the men that may run free.
constexpr std::array<uint64_t, 4> make_row_bits() {
  std::array<uint64_t, 4> t{};
  for (int s = 0; s < kSquares; ++s)
    for (int b = 0; b < 4; ++b)
      if (square_row(s) >> b & 1) t[static_cast<size_t>(b)] |= uint64_t{1} << s;
  return t;
}
constexpr std::array<uint64_t, 4> kRowBits = make_row_bits();
constexpr uint64_t make_left() {
  uint64_t m = 0;
  for (int s = 0; s < kSquares; ++s)
    if (square_column(s) < 5) m |= uint64_t{1} << s;
  return m;
}
constexpr uint64_t kLeft = make_left();
constexpr uint64_t kWhiteRunners = ((uint64_t{1} << 20) - 1) & ~uint64_t{0x1f};  // rows 1-3
constexpr uint64_t kBlackRunners = eval::mirror(kWhiteRunners);                 // rows 6-8
// A black man's runaway path: White's path of its mirror square, mirrored.
constexpr std::array<uint64_t, kSquares> make_black_paths() {
  // Squares outside 30-44 keep an empty mask, which would read as a free path, so the table may be
  // used only for men within kBlackRunners.
  std::array<uint64_t, kSquares> t{};
  for (int i = 30; i < 45; ++i)
    t[static_cast<size_t>(i)] = eval::mirror(eval::kRunawayPaths[static_cast<size_t>(49 - i)].mask);
  return t;
}
constexpr std::array<uint64_t, kSquares> kBlackPaths = make_black_paths();

// Sums the row numbers of a set without visiting its squares: each plane's count is weighted by
// its bit. Men on rows 3 and 6 give 1 + (2 << 1) + (1 << 2) = 9.
int row_sum(uint64_t set) {
  int s = 0;
  for (int b = 0; b < 4; ++b) s += std::popcount(set & kRowBits[static_cast<size_t>(b)]) << b;
  return s;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// Does no bounds check: the caller must know that four bytes exist from at. The cast to uint8_t
// keeps a byte of 0x80 or more from being sign-extended into the higher bits.
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(s[at + static_cast<size_t>(i)])} << (8 * i);
  return v;
}

// Zero values are dropped since they add nothing to the sum. The arrays have room: read_features
// adds at most one entry per square and four totals, 54 of 80.
inline void add_phased(Features& f, int index, int value) {
  if (value == 0) return;
  f.phased_index[static_cast<size_t>(f.phased_count)] = static_cast<uint16_t>(index);
  f.phased_value[static_cast<size_t>(f.phased_count)] = static_cast<int16_t>(value);
  ++f.phased_count;
}

// The score from the two phase sums (White's view), the pieces and the side.
int finish(const int32_t* w, int64_t open, int64_t end, int pieces, int side_to_move) {
  const int mix = pieces < 40 ? pieces : 40;
  // With 10 pieces, open 6400 and end 12800, s = (64000 + 384000) / 40 = 11200. A side-to-move
  // weight of 640, which is not mixed by phase, makes it 11840, and the score is 11840 / 64 = 185.
  // Division truncates towards zero, so swapping the colours negates the score exactly.
  int64_t s = (open * mix + end * (40 - mix)) / 40;
  s += side_to_move == kWhite ? w[kToMove] : -w[kToMove];
  return static_cast<int>(s / kWeightScale);
}

}  // namespace

// The copy narrows to 16 bits without a check, so the range must be verified beforehand. It has to
// run again after any change to w, or evaluate goes on using the old pattern weights. Entry
// kPattern of w becomes entry 0 of packed.
void Weights::prepare() {
  packed.assign(w.begin() + kPattern, w.end());
}

int evaluate(const Weights& weights, const std::array<uint64_t, 5>& sets, int side_to_move) {
  const int32_t* w = weights.w.data();
  const int16_t* packed = weights.packed.data();
  const uint64_t wm = sets[kWhiteMan], wk = sets[kWhiteKing];
  const uint64_t bm = sets[kBlackMan], bk = sets[kBlackKing];

  // The cells' states, both views: cells of every kRegionRowStep-th row,
  // four a row.
  constexpr int kBands = 8 / kRegionRowStep + 1;
  constexpr int kDown = 2 / kRegionRowStep;  // bands from a region's top cell to its bottom one
  uint8_t cw[4 * kBands], cb[4 * kBands];
  for (int band = 0; band < kBands; ++band) {
    const int shift = 5 * kRegionRowStep * band;
    const uint32_t v = static_cast<uint32_t>((wm >> shift) & 0x3ff) |
                       static_cast<uint32_t>((bm >> shift) & 0x3ff) << 16;
    for (int c = 0; c < 4; ++c) {
      // Collects the cell's four squares for both colours at once: bits c and c + 1 go to bits
      // 0-1, bits c + 5 and c + 6 to bits 2-3, and the black copies to bits 16-19. The shift by 12
      // below then drops the black nibble onto bits 4-7 of the key.
      const uint32_t n = ((v >> c) & 0x30003u) | ((v >> (c + 3)) & 0xc000cu);
      const uint32_t key = (n & 0xf) | (n >> 12);
      cw[4 * band + c] = kCells.white[key];
      cb[4 * band + c] = kCells.black[key];
    }
  }
  // Black's region at row r is White's at row 6 - r turned: its top cell
  // is the cell of row 8 - r, its bottom one that of row 6 - r.
  int32_t open = 0, end = 0;
  for (int rb = 0; rb < kRegionRows; ++rb)
    for (int c = 0; c < 4; ++c) {
      const int k = 4 * rb + c;
      // The bottom cell holds digits 4 to 7 of the region's state, hence the factor 81 = 3^4. This
      // must give the same number as the digit loop in read_features.
      const int white = cw[4 * rb + c] + 81 * cw[4 * (rb + kDown) + c];
      // For rb = 0 and c = 1, Black's top cell is column pair 2 of band 4 (first square 42 = 43 -
      // 1) and its bottom cell is the same pair of band 3.
      const int top = kBands - 1 - rb;
      const int black = cb[4 * top + 3 - c] + 81 * cb[4 * (top - kDown) + 3 - c];
      const int16_t* pw = packed + 2 * (k * kRegionStates + white);
      const int16_t* pb = packed + 2 * (k * kRegionStates + black);
      open += pw[0] - pb[0];
      end += pw[1] - pb[1];
    }

  // Runaways.
  const uint64_t white_all = wm | wk, black_all = bm | bk;
  for (uint64_t m = wm & kWhiteRunners; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    // Only enemy pieces on the path stop a runaway; the side's own pieces do not count.
    // read_features applies the same test.
    if ((eval::kRunawayPaths[static_cast<size_t>(i)].mask & black_all) == 0) {
      const int at = kRunaway + 2 * (square_row(i) - 1);
      open += w[at];
      end += w[at + 1];
    }
  }
  for (uint64_t m = bm & kBlackRunners; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    if ((kBlackPaths[static_cast<size_t>(i)] & white_all) == 0) {
      // Mirrors the row so that both colours share weights: a black man on row 8 uses the same
      // pair as a white man on row 1.
      const int at = kRunaway + 2 * (8 - square_row(i));
      open -= w[at];
      end -= w[at + 1];
    }
  }
  // Kings' squares.
  for (uint64_t m = wk; m != 0; m &= m - 1) {
    const int at = kKingSquare + 2 * std::countr_zero(m);
    open += w[at];
    end += w[at + 1];
  }
  for (uint64_t m = bk; m != 0; m &= m - 1) {
    const int at = kKingSquare + 2 * (kSquares - 1 - std::countr_zero(m));
    open -= w[at];
    end -= w[at + 1];
  }

  const int nwm = std::popcount(wm), nbm = std::popcount(bm);
  const int men = nwm - nbm;
  const int kings = std::popcount(wk) - std::popcount(bk);
  // A white man counts 9 - row and a black man, seen turned, counts row, so the difference needs
  // just one count and two row sums. White on row 6 against Black on row 3 gives 9 - 6 - 3 = 0.
  const int tempo = 9 * nwm - row_sum(wm) - row_sum(bm);
  const int wl = std::popcount(wm & kLeft), bl = std::popcount(bm & kLeft);
  // With wl men on the left, the right wing has nwm - wl, so the gap between the wings is |2 wl -
  // nwm|. Turning the board swaps the wings but leaves that gap unchanged, so Black needs no
  // mirroring.
  const int balance = std::abs(2 * wl - nwm) - std::abs(2 * bl - nbm);
  int64_t o = open, e = end;
  o += int64_t{men} * w[kMaterial] + int64_t{kings} * w[kMaterial + 2] +
       int64_t{tempo} * w[kTempo] + int64_t{balance} * w[kBalance];
  e += int64_t{men} * w[kMaterial + 1] + int64_t{kings} * w[kMaterial + 3] +
       int64_t{tempo} * w[kTempo + 1] + int64_t{balance} * w[kBalance + 1];
  return finish(w, o, e, std::popcount(white_all | black_all), side_to_move);
}

int evaluate(const Weights& weights, const Board& b, int side_to_move) {
  std::array<uint64_t, 5> sets{};
  for (int i = 0; i < kSquares; ++i) {
    const uint8_t c = b[static_cast<size_t>(i)];
    if (c >= kWhiteMan && c <= kBlackKing) sets[c] |= uint64_t{1} << i;
  }
  return evaluate(weights, sets, side_to_move);
}

// Reads the pattern weights from w instead of packed, so it works without prepare and can serve as
// a cross-check on evaluate.
int evaluate_features(const Weights& weights, const Board& b, int side_to_move) {
  const int32_t* w = weights.w.data();
  int64_t open = 0, end = 0;
  for (int view = 0; view < 2; ++view) {
    Features f;
    read_features(view == 0 ? b : flipped(b), f);
    const int sign = view == 0 ? 1 : -1;
    for (int k = 0; k < f.phased_count; ++k) {
      open += sign * f.phased_value[static_cast<size_t>(k)] * w[f.phased_index[static_cast<size_t>(k)]];
      end += sign * f.phased_value[static_cast<size_t>(k)] * w[f.phased_index[static_cast<size_t>(k)] + 1];
    }
    for (int k = 0; k < kRegions; ++k) {
      const int at = pattern_weight(k, f.pattern[static_cast<size_t>(k)]);
      open += sign * w[at];
      end += sign * w[at + 1];
    }
  }
  int pieces = 0;
  for (uint8_t c : b) pieces += c >= kWhiteMan && c <= kBlackKing;
  return finish(w, open, end, pieces, side_to_move);
}

const std::array<std::array<uint8_t, kRegionSquares>, kRegions>& regions() { return kRegionTable; }

// Square i takes the piece from 49 - i in the other colour, so a white man on 0 becomes a black
// man on 49. Codes above 4 turn into empty squares.
Board flipped(const Board& b) {
  static constexpr uint8_t kSwap[5] = {kEmpty, kBlackMan, kBlackKing, kWhiteMan, kWhiteKing};
  Board f{};
  for (int i = 0; i < kSquares; ++i) {
    const uint8_t c = b[static_cast<size_t>(kSquares - 1 - i)];
    f[static_cast<size_t>(i)] = c < 5 ? kSwap[c] : uint8_t{kEmpty};
  }
  return f;
}

int piece_weight(const Board& b) {
  int n = 0;
  for (uint8_t c : b) n += c >= kWhiteMan && c <= kBlackKing;
  return std::min(n, 40);
}

void read_features(const Board& b, Features& f) {
  f.phased_count = 0;
  uint64_t enemy = 0;
  // Gathers enemies on squares 0-19 only, whereas evaluate tests the whole board. The two agree as
  // long as the path masks of squares 5-19 stay within that range.
  for (int j = 0; j < 20; ++j)
    if (b[static_cast<size_t>(j)] == kBlackMan || b[static_cast<size_t>(j)] == kBlackKing)
      enemy |= uint64_t{1} << j;
  int men = 0, kings = 0, tempo = 0, left = 0, right = 0;
  for (int i = 0; i < kSquares; ++i) {
    const uint8_t c = b[static_cast<size_t>(i)];
    if (c == kWhiteMan) {
      ++men;
      tempo += 9 - square_row(i);
      if (square_column(i) < 5) ++left; else ++right;
      if (i >= 5 && i < 20 && (eval::kRunawayPaths[static_cast<size_t>(i)].mask & enemy) == 0)
        add_phased(f, kRunaway + 2 * (square_row(i) - 1), 1);
    } else if (c == kWhiteKing) {
      ++kings;
      add_phased(f, kKingSquare + 2 * i, 1);
    }
  }
  add_phased(f, kMaterial, men);
  add_phased(f, kMaterial + 2, kings);
  add_phased(f, kTempo, tempo);
  add_phased(f, kBalance, left > right ? left - right : right - left);
  for (int k = 0; k < kRegions; ++k) {
    int state = 0;
    // Runs from the last square down so that square j ends up with weight 3^j. A white man on
    // square 0 and a black man on square 2 give 1 + 2 x 9 = 19. Board codes here must be below 5
    // to index kDigit.
    for (int j = kRegionSquares - 1; j >= 0; --j)
      state = 3 * state + kDigit[b[kRegionTable[static_cast<size_t>(k)][static_cast<size_t>(j)]]];
    f.pattern[static_cast<size_t>(k)] = static_cast<uint16_t>(state);
  }
}

// Writes whatever it is given: neither the count nor the pattern range is checked here, though
// decode_weights refuses a file that breaks either.
std::string encode_weights(const std::vector<int32_t>& w) {
  std::string s(kMagic, 4);
  put32(s, kWeightsVersion);
  put32(s, static_cast<uint32_t>(w.size()));
  for (int32_t v : w) put32(s, static_cast<uint32_t>(v));
  put32(s, fnv1a(s.data(), s.size()));
  return s;
}

bool decode_weights(const std::string& bytes, Weights& out, std::string& error) {
  const size_t expected = 12 + 4 * static_cast<size_t>(kWeightCount) + 4;
  // The length test comes first because the header fields read below lie within the first 12
  // bytes. The checksum is read only once the exact size is confirmed.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not a weights file";
    return false;
  }
  if (get32(bytes, 4) != kWeightsVersion) {
    error = "weights of version " + std::to_string(get32(bytes, 4)) + ", expected " +
            std::to_string(kWeightsVersion);
    return false;
  }
  if (get32(bytes, 8) != static_cast<uint32_t>(kWeightCount) || bytes.size() != expected) {
    error = "weights file of " + std::to_string(bytes.size()) + " bytes, expected " +
            std::to_string(expected);
    return false;
  }
  if (fnv1a(bytes.data(), expected - 4) != get32(bytes, expected - 4)) {
    error = "weights file checksum does not match";
    return false;
  }
  std::vector<int32_t> w(static_cast<size_t>(kWeightCount));
  for (int i = 0; i < kWeightCount; ++i) {
    const auto v = static_cast<int32_t>(get32(bytes, 12 + 4 * static_cast<size_t>(i)));
    // Keeps the narrowing in prepare lossless. The limit is symmetric, so -32768 is refused too
    // although it would fit.
    if (i >= kPattern && (v > kPatternLimit || v < -kPatternLimit)) {
      error = "pattern weight " + std::to_string(i) + " out of range";
      return false;
    }
    w[static_cast<size_t>(i)] = v;
  }
  // Nothing in out is touched before this point, so a failed load leaves the previous weights in
  // use. prepare must follow at once to keep packed in step with w.
  out.w = std::move(w);
  out.prepare();
  return true;
}

bool load_weights(const std::string& name, Weights& out, std::string& error) {
  FilePtr f = open_data_file(name);
  if (!f) {
    error = "cannot open " + name;
    return false;
  }
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
    bytes.append(buf, n);
    // Stopping early bounds the memory used; the oversized bytes then fail the checks in
    // decode_weights. A read that ends too soon is caught there as well, by its size.
    if (bytes.size() > (size_t{1} << 24)) break;  // far larger than any weights file
  }
  if (!decode_weights(bytes, out, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

}  // namespace altai::fort
