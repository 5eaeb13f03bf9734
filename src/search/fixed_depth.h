// Test entry point, not part of the protocol: searches a FEN to a fixed
// depth with a freshly wiped transposition table and fresh ordering tables,
// through the real root passes (depth 1, 2, ... as the driver runs them, but
// without the book, the clock and the stop rules). It expects the engine's
// start-up and set-up to have run, and leaves the game position set to the
// FEN. The root passes write their "info" lines to standard output.
#pragma once

#include <cstdint>

#include "position/types.h"
#include "search/root.h"

struct search_fixed_result {
  int value;       // score of the best root move, side to move's view; -32767 without moves
  move best_move;  // 0 without legal moves
  move pv[pv_capacity];  // zero-terminated
  int64_t nodes;
};

void search_fixed_depth(const char* fen, int depth, search_fixed_result& result);
