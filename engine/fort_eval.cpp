#include "engine/fort_eval.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/evaluation_tables.h"
#include "support/checksum.h"
#include "support/data_files.h"

namespace altai::fort {

namespace {

constexpr char kMagic[4] = {'A', 'F', 'W', '1'};

std::array<std::array<uint8_t, 4>, kWindows> make_windows() {
  std::array<std::array<uint8_t, 4>, kWindows> t{};
  int k = 0;
  for (int r = 0; r <= 8; ++r)
    for (int c = 0; c <= 6; ++c) {
      int n = 0;
      for (int rr = r; rr <= r + 1; ++rr)
        for (int cc = c; cc <= c + 3; ++cc) {
          const int s = square_at(rr, cc);
          if (s >= 0) t[static_cast<size_t>(k)][static_cast<size_t>(n++)] = static_cast<uint8_t>(s);
        }
      ++k;
    }
  return t;
}

const std::array<std::array<uint8_t, 4>, kWindows> kWindowSquares = make_windows();

// Pattern digit of a square: 0 empty or king, 1 white man, 2 black man.
constexpr uint8_t kDigit[5] = {0, 1, 0, 2, 0};

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint32_t get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(s[at + static_cast<size_t>(i)])} << (8 * i);
  return v;
}

inline void add_phased(Features& f, int index, int value) {
  if (value == 0) return;
  f.phased_index[static_cast<size_t>(f.phased_count)] = static_cast<uint16_t>(index);
  f.phased_value[static_cast<size_t>(f.phased_count)] = static_cast<int16_t>(value);
  ++f.phased_count;
}

// Pattern digit of a square seen by Black (its men as 1, White's as 2).
constexpr uint8_t kDigitBlack[5] = {0, 2, 0, 1, 0};

// The windows of the board turned half a turn, in the original squares.
std::array<std::array<uint8_t, 4>, kWindows> make_mirrored_windows() {
  std::array<std::array<uint8_t, 4>, kWindows> t{};
  for (size_t k = 0; k < t.size(); ++k)
    for (size_t n = 0; n < 4; ++n) t[k][n] = static_cast<uint8_t>(kSquares - 1 - kWindowSquares[k][n]);
  return t;
}
const std::array<std::array<uint8_t, 4>, kWindows> kMirroredWindows = make_mirrored_windows();

}  // namespace

// White's features minus Black's read on the board turned half a turn, in
// one pass over the squares (the same sums as read_features on both views).
int evaluate(const Weights& weights, const Board& b, int side_to_move) {
  const int32_t* w = weights.w.data();
  int64_t open = 0, end = 0, flat = 0;
  uint64_t black_high = 0;  // black pieces on squares 1-20 (they block White's runaways)
  uint64_t white_low = 0;   // white pieces on 31-50, as seen from Black: bit 49 - i
  for (int j = 0; j < 20; ++j) {
    const uint8_t c = b[static_cast<size_t>(j)];
    if (c == kBlackMan || c == kBlackKing) black_high |= uint64_t{1} << j;
    const uint8_t d = b[static_cast<size_t>(kSquares - 1 - j)];
    if (d == kWhiteMan || d == kWhiteKing) white_low |= uint64_t{1} << j;
  }
  int men = 0, kings = 0, tempo = 0, wl = 0, wr = 0, bl = 0, br = 0, pieces = 0;
  for (int i = 0; i < kSquares; ++i) {
    const uint8_t c = b[static_cast<size_t>(i)];
    if (c == kEmpty) continue;
    ++pieces;
    if (c == kWhiteMan) {
      ++men;
      open += w[kManSquare + 2 * i];
      end += w[kManSquare + 2 * i + 1];
      tempo += 9 - square_row(i);
      if (square_column(i) < 5) ++wl; else ++wr;
      if (i >= 5 && i < 20 && (eval::kRunawayPaths[static_cast<size_t>(i)].mask & black_high) == 0) {
        open += w[kRunaway + 2 * (square_row(i) - 1)];
        end += w[kRunaway + 2 * (square_row(i) - 1) + 1];
      }
    } else if (c == kWhiteKing) {
      ++kings;
      open += w[kKingSquare + 2 * i];
      end += w[kKingSquare + 2 * i + 1];
    } else if (c == kBlackMan) {
      const int f = kSquares - 1 - i;  // its square seen from Black
      --men;
      open -= w[kManSquare + 2 * f];
      end -= w[kManSquare + 2 * f + 1];
      tempo -= 9 - square_row(f);
      if (square_column(f) < 5) ++bl; else ++br;
      if (f >= 5 && f < 20 && (eval::kRunawayPaths[static_cast<size_t>(f)].mask & white_low) == 0) {
        open -= w[kRunaway + 2 * (square_row(f) - 1)];
        end -= w[kRunaway + 2 * (square_row(f) - 1) + 1];
      }
    } else if (c == kBlackKing) {
      const int f = kSquares - 1 - i;
      --kings;
      open -= w[kKingSquare + 2 * f];
      end -= w[kKingSquare + 2 * f + 1];
    }
  }
  const int balance = (wl > wr ? wl - wr : wr - wl) - (bl > br ? bl - br : br - bl);
  open += int64_t{men} * w[kMaterial] + int64_t{kings} * w[kMaterial + 2] +
          int64_t{tempo} * w[kTempo] + int64_t{balance} * w[kBalance];
  end += int64_t{men} * w[kMaterial + 1] + int64_t{kings} * w[kMaterial + 3] +
         int64_t{tempo} * w[kTempo + 1] + int64_t{balance} * w[kBalance + 1];
  for (int k = 0; k < kWindows; ++k) {
    const auto& q = kWindowSquares[static_cast<size_t>(k)];
    const auto& m = kMirroredWindows[static_cast<size_t>(k)];
    const int white = kDigit[b[q[0]]] + 3 * kDigit[b[q[1]]] + 9 * kDigit[b[q[2]]] +
                      27 * kDigit[b[q[3]]];
    const int black = kDigitBlack[b[m[0]]] + 3 * kDigitBlack[b[m[1]]] +
                      9 * kDigitBlack[b[m[2]]] + 27 * kDigitBlack[b[m[3]]];
    flat += w[kPattern + k * kWindowStates + white] - w[kPattern + k * kWindowStates + black];
  }
  const int mix = pieces < 40 ? pieces : 40;
  int64_t s = (open * mix + end * (40 - mix)) / 40 + flat;
  s += side_to_move == kWhite ? w[kToMove] : -w[kToMove];
  return static_cast<int>(s / kWeightScale);
}

const std::array<std::array<uint8_t, 4>, kWindows>& windows() { return kWindowSquares; }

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
  for (int j = 0; j < 20; ++j)
    if (b[static_cast<size_t>(j)] == kBlackMan || b[static_cast<size_t>(j)] == kBlackKing)
      enemy |= uint64_t{1} << j;
  int men = 0, kings = 0, tempo = 0, left = 0, right = 0;
  for (int i = 0; i < kSquares; ++i) {
    const uint8_t c = b[static_cast<size_t>(i)];
    if (c == kWhiteMan) {
      ++men;
      add_phased(f, kManSquare + 2 * i, 1);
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
  for (int k = 0; k < kWindows; ++k) {
    const auto& q = kWindowSquares[static_cast<size_t>(k)];
    const int state = kDigit[b[q[0]]] + 3 * kDigit[b[q[1]]] + 9 * kDigit[b[q[2]]] +
                      27 * kDigit[b[q[3]]];
    f.pattern[static_cast<size_t>(k)] = static_cast<uint16_t>(kPattern + k * kWindowStates + state);
  }
}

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
  for (int i = 0; i < kWeightCount; ++i)
    w[static_cast<size_t>(i)] = static_cast<int32_t>(get32(bytes, 12 + 4 * static_cast<size_t>(i)));
  out.w = std::move(w);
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
    if (bytes.size() > (size_t{1} << 24)) break;  // far larger than any weights file
  }
  if (!decode_weights(bytes, out, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

}  // namespace altai::fort
