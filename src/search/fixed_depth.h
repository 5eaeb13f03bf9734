// Test entry point, not part of the protocol: searches a FEN to a fixed
// depth with a freshly wiped transposition table and fresh ordering tables,
// through a plain stand-in for the root pass (iterative deepening; every
// root move searched by search_node, the first with a full window, the rest
// with a zero window and a re-search on a fail-high). It expects the
// engine's start-up and set-up to have run, and leaves the game position set
// to the FEN.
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
