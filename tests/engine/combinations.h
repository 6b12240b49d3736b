// Forced combinations: positions where one move wins material by force,
// with the plies a full-width search needs to see the gain.
#pragma once

namespace altai::test {

struct Combination {
  const char* fen;
  const char* first;  // the move that starts it
  int plies;          // plies the exhaustive search needs to see the gain
  const char* line;   // the combination, for the reader
};

const Combination kCombinations[] = {
    {"W:W28,33,39,45:B5,17,19", "28-23", 3, "28-23 19x28 33x11"},
    {"W:W24,29,30,34,35,40,41,42,45,47:B1,2,7,8,9,16,17,27,28", "29-23", 3,
     "29-23 28x19 24x4 (crowned)"},
    {"W:W22,24,25,28,33,35,36,38:B2,3,10,11,13,14,26", "22-18", 3, "22-18 13x22 28x6"},
    {"W:W21,27,28,30,31,38,44:B5,10,11,13,16,18,20", "28-23", 7, "28-23 18x29 21-17 11x22 27x9"},
    {"W:W25,26,29,30,36,37,45,48,49,50:B2,4,7,10,13,15,17,18,21", "29-23", 5,
     "29-23 18x29 30-24 29x20 25x5 (crowned)"},
    {"W:W23,30,32,34,35,40,44,45:B1,4,13,17,21,22", "32-28", 7,
     "32-28 22x33 34-29 33x24 30x8, then 8-3 crowns"},
    {"W:W25,31,33,34,39,43,44,46:B1,10,13,15,21,24", "31-27", 9,
     "31-27 21x32 33-28 32x23 34-29 23x34 39x8"},
    // The same two, colours exchanged and the board turned.
    {"B:W29,30,34,38,47,50:B6,7,11,16,17,19,21,28", "19-23", 7, "19-23 29x18 17-22 18x27 21x43"},
    {"B:W27,30,36,38,41,50:B5,7,8,12,17,18,20,26", "20-24", 9,
     "20-24 30x19 18-23 19x28 17-22 28x17 12x43"},
};

}  // namespace altai::test
