// Move-path enumeration: the number of move sequences of a given length.
#pragma once

#include <cstdint>

#include "rules/board_state.h"

namespace altai {

// Leaf nodes at depth below the current position, side to move `side`, using
// move lists and undo records 1..depth. Distinct mode counts one node per
// (origin, destination, set of captured squares); raw mode counts every list
// entry the generator keeps.
uint64_t perft(BoardState& game, int depth, int side, bool raw);

// Index of the first entry of list `p` before `i` that has the same result as
// entry i, or -1: a move repeated only through another capture order.
int earlier_duplicate(const BoardState& game, int p, int i);

}  // namespace altai
