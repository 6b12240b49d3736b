// The learned evaluation of the "fort" engine: a linear model over features
// the board makes cheap to read, its weights fitted by `altai-cli train`.
//
// Every feature is read for White on the board and for Black on the board
// turned half a turn with the colours swapped; the score is the difference,
// so the model is colour-symmetric by construction. Features:
//   - men and kings counted, and each man's and king's square;
//   - men running free to promotion (by rows still to go), the tempo (rows
//     the men advanced), the balance of men between the wings;
//   - the side to move;
//   - 63 overlapping windows of two rows by four columns (four dark squares
//     each) read as a pattern index: 3^4 states of empty, white man, black man.
// Men, kings, squares, runaways, tempo and balance carry two weights, one for
// a full board and one for a bare one, mixed by the number of pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/board.h"

namespace altai::fort {

inline constexpr int kWindows = 63;
inline constexpr int kWindowStates = 81;
// Weight layout. Phased features hold (open, end) pairs.
inline constexpr int kMaterial = 0;                      // men, kings: 2 x 2
inline constexpr int kManSquare = kMaterial + 4;         // 50 x 2
inline constexpr int kKingSquare = kManSquare + 100;     // 50 x 2
inline constexpr int kRunaway = kKingSquare + 100;       // rows to go 1..3: 3 x 2
inline constexpr int kTempo = kRunaway + 6;              // 1 x 2
inline constexpr int kBalance = kTempo + 2;              // 1 x 2
inline constexpr int kPhasedEnd = kBalance + 2;          // end of the phased features
inline constexpr int kToMove = kPhasedEnd;               // 1
inline constexpr int kPattern = kToMove + 1;             // 63 x 81
inline constexpr int kWeightCount = kPattern + kWindows * kWindowStates;

inline constexpr uint32_t kWeightsVersion = 1;
inline constexpr int kWeightScale = 64;  // stored weights are 1/64 of a score unit
inline constexpr char kWeightsFile[] = "fort.wts";

// The four squares of each window, in reading order.
const std::array<std::array<uint8_t, 4>, kWindows>& windows();

// The board turned half a turn, colours swapped: Black's view as White.
Board flipped(const Board& b);

// One position's features for White (before the difference): the phased
// features as (index, value) pairs whose weights pair up as index (open) and
// index + 1 (end), the pattern indices, and the number of pieces.
struct Features {
  int phased_count = 0;
  std::array<uint16_t, 64> phased_index{};
  std::array<int16_t, 64> phased_value{};
  std::array<uint16_t, kWindows> pattern{};
};
void read_features(const Board& b, Features& out);
// Pieces on the board (both sides), clamped to 0..40: the mixing weight of
// the open weights; the end weights get 40 minus it.
int piece_weight(const Board& b);

// Validated weights.
struct Weights {
  std::vector<int32_t> w;  // kWeightCount entries, 1/kWeightScale units
  bool ready() const { return w.size() == static_cast<size_t>(kWeightCount); }
};

// Score for White of board with side to move, in score units (a man about
// 600 when the fit is good). weights must be ready().
int evaluate(const Weights& weights, const Board& b, int side_to_move);

// File: "AFW1", version, count (32-bit little-endian), count 32-bit
// weights, then the FNV-1a checksum of everything before it.
std::string encode_weights(const std::vector<int32_t>& w);
// False with a message when the bytes are not a weights file of this
// version and size or the checksum does not match; out is then unchanged.
bool decode_weights(const std::string& bytes, Weights& out, std::string& error);
// Reads a weights file by bare name (working folder, then the data folder).
bool load_weights(const std::string& name, Weights& out, std::string& error);

}  // namespace altai::fort
