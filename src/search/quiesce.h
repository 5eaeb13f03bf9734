// The quiescence search: search_quiesce settles captures, queen promotions,
// evasions and (at depth 0 or more) quiet checks below the full-width
// search, with stand pat, delta pruning in zero windows, draw and
// mate-distance tests; fail-soft, from the side to move's view.
// search_delta_exempt names the moves delta pruning never drops.
#pragma once

#include "position/board.h"
#include "position/types.h"

int search_quiesce(board& b, int alpha, int beta, int depth, int height, move* pv);
bool search_delta_exempt(move m, const board& b);
