// The piece-square table: an (opening, endgame) pair for each 12-index and
// 0..63 square, black entries already negated, so that sums over the board
// are white's view; and eval_pst_build, which fills it from the options and
// brings the game position's running sums up to date with it.
#pragma once

#include <cstdint>

struct psq_pair {
  int32_t opening;
  int32_t endgame;
};

// Entries are bounded so that a sum over the 32 men of a board fits 32 bits
// whatever weights the options give.
constexpr int32_t psq_entry_limit = INT32_MAX / 32;

extern psq_pair eval_psq_table[12][64];

// Rebuilds the table from the Piece Activity, King Safety and Pawn Structure
// options, then recomputes the game position's two sums from it.
void eval_pst_build();
