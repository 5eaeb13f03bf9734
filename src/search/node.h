// The full-width principal-variation search below the root: search_node
// (node types 0 PV, 1 cut, -1 all) with draw tests, mate-distance bounds,
// the transposition table, tablebase probes, null move with verification,
// internal iterative deepening, extensions, history reduction, futility
// pruning and the killer, history and table updates.
#pragma once

#include "position/board.h"
#include "position/types.h"

constexpr int node_pv = 0;
constexpr int node_cut = 1;
constexpr int node_all = -1;

int search_node(board& b, int alpha, int beta, int depth, int height, move* pv, int type);
