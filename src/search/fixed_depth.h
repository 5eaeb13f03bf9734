// Test entry point, not part of the protocol: searches a FEN as a "go depth"
// of the game position does, with a freshly wiped transposition table: the
// go's reset and per-search refreshes, then the go's driver after the book
// (so a root with at most one move is searched to depth 4, as any go does).
// There is no time limit and the book is not asked. It expects the engine's
// start-up and set-up to have run, and leaves the game position set to the
// FEN. The driver writes its "info" lines to standard output.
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
