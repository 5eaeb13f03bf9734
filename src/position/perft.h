// Move-path counting (perft), the move generator's correctness check and
// benchmark: the number of legal move sequences of a given length, counted
// with the legal move list, whose length gives the count at the last ply.
#pragma once

#include <cstdint>

#include "position/board.h"

// The board is left as it was; depth 0 counts 1.
uint64_t perft_count(board& b, int depth);
