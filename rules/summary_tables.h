// Constant tables of the evaluation that move execution also keeps summed:
// zones, tempo and the phase-dependent square tables.
#pragma once

#include <array>
#include <cstdint>

namespace altai {

// Zone 1..6 of each square: 1-3 upper half (left, centre, right), 4-6 lower half.
extern const std::array<uint8_t, 50> kZone;

// White man square values for each phase, index order.
extern const std::array<std::array<int, 50>, 4> kWhiteManSquareValues;

// King square values on the long diagonal (5-46), white's view; zero elsewhere.
extern const std::array<int, 50> kKingDiagonalValues;

using TempoTable = std::array<std::array<int, 50>, 2>;        // [colour][square]
using SquareTable = std::array<std::array<int, 50>, 5>;       // [code][square]

// Tempo: a white piece on row r counts r + 1, a black piece r - 10.
void fill_tempo_table(TempoTable& t);
// Square table of a phase: white men from the phase table, black men the
// negated mirror, kings the long diagonal (white gains, black loses).
void fill_square_table(SquareTable& t, int phase);

}  // namespace altai
