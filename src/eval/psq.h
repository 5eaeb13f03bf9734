// The piece-square table: an (opening, endgame) pair for each 12-index and
// 0..63 square, black entries already negated, so that sums over the board
// are white's view. All zero until the evaluation builds it.
#pragma once

#include <cstdint>

struct psq_pair {
  int32_t opening;
  int32_t endgame;
};

extern psq_pair eval_psq_table[12][64];
