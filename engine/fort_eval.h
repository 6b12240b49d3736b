// The learned evaluation of the "fort" engine: a linear model over features
// the board makes cheap to read, its weights fitted by `altai-cli train`.
//
// Every feature is read for White on the board and for Black on the board
// turned half a turn with the colours swapped; the score is the difference,
// so the model is colour-symmetric by construction. Features:
//   - men and kings counted, and each king's square;
//   - men running free to promotion (by rows still to go), the tempo (rows
//     the men advanced), the balance of men between the wings;
//   - 16 regions of four rows by four columns (eight dark squares each,
//     from rows and columns 0, 2, 4 and 6) read as a pattern index: 3^8
//     states of empty or king, white man, black man;
//   - the side to move.
// Every feature but the side to move carries two weights, one for a full
// board and one for a bare one, mixed by the number of pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/board.h"

namespace altai::fort {

// Regions start on every kRegionRowStep-th row (0, 2, 4, 6) and every
// second column (0, 2, 4, 6).
inline constexpr int kRegionRowStep = 2;
inline constexpr int kRegionRows = 6 / kRegionRowStep + 1;
inline constexpr int kRegions = 4 * kRegionRows;
inline constexpr int kRegionSquares = 8;
inline constexpr int kRegionStates = 6561;  // 3^8
// Weight layout. Phased features hold (open, end) pairs.
inline constexpr int kMaterial = 0;                      // men, kings: 2 x 2
inline constexpr int kKingSquare = kMaterial + 4;        // 50 x 2
inline constexpr int kRunaway = kKingSquare + 100;       // rows to go 1..3: 3 x 2
inline constexpr int kTempo = kRunaway + 6;              // 1 x 2
inline constexpr int kBalance = kTempo + 2;              // 1 x 2
inline constexpr int kToMove = kBalance + 2;             // 1
inline constexpr int kPattern = kToMove + 1;             // kRegions x 6561 x 2
inline constexpr int kWeightCount = kPattern + kRegions * kRegionStates * 2;

// The weight of region k's state s (open; end at + 1).
constexpr int pattern_weight(int k, int s) { return kPattern + 2 * (k * kRegionStates + s); }

inline constexpr uint32_t kWeightsVersion = 2;
inline constexpr int kWeightScale = 64;  // stored weights are 1/64 of a score unit
// Pattern weights fit in 16 bits: at most this many 1/64 units either way.
inline constexpr int kPatternLimit = 32767;
inline constexpr char kWeightsFile[] = "fort.wts";  // the shipped weights
inline constexpr char kNoWeights[] = "none";         // as a weights file: no learned evaluation

// The eight squares of each region, in reading order (digit 3^j for square j).
const std::array<std::array<uint8_t, kRegionSquares>, kRegions>& regions();

// The board turned half a turn, colours swapped: Black's view as White.
Board flipped(const Board& b);

// One position's features for White (before the difference), read square by
// square: the phased features as (index, value) pairs whose weights pair up
// as index (open) and index + 1 (end), and each region's state.
struct Features {
  int phased_count = 0;
  std::array<uint16_t, 80> phased_index{};
  std::array<int16_t, 80> phased_value{};
  std::array<uint16_t, kRegions> pattern{};
};
void read_features(const Board& b, Features& out);
// Pieces on the board (both sides), clamped to 0..40: the mixing weight of
// the open weights; the end weights get 40 minus it.
int piece_weight(const Board& b);

// Validated weights: the file's values and the pattern weights packed in
// 16 bits, open and end side by side, for the evaluation.
struct Weights {
  std::vector<int32_t> w;  // kWeightCount entries, 1/kWeightScale units
  std::vector<int16_t> packed;
  bool ready() const { return packed.size() == static_cast<size_t>(2 * kRegions * kRegionStates); }
  // Packs w (whose pattern weights must be within kPatternLimit).
  void prepare();
};

// Score for White of the position with side to move, in score units (a man
// about 600), from the square sets indexed by piece code. weights must be
// ready().
int evaluate(const Weights& weights, const std::array<uint64_t, 5>& sets, int side_to_move);
int evaluate(const Weights& weights, const Board& b, int side_to_move);
// The same score summed from read_features of both views.
int evaluate_features(const Weights& weights, const Board& b, int side_to_move);

// File: "AFW1", version, count (32-bit little-endian), count 32-bit
// weights, then the FNV-1a checksum of everything before it.
std::string encode_weights(const std::vector<int32_t>& w);
// False with a message when the bytes are not a weights file of this
// version and size, the checksum does not match or a pattern weight is out
// of its range; out is then unchanged.
bool decode_weights(const std::string& bytes, Weights& out, std::string& error);
// Reads a weights file by bare name (working folder, then the data folder).
bool load_weights(const std::string& name, Weights& out, std::string& error);

}  // namespace altai::fort
