// The null-move verification search: search_verify searches a node's own
// moves again at a reduced depth, without a null move at its own level, to
// confirm a null-move cut-off (only the check extension applies there; its
// children are full nodes). *best_move receives each move that raises alpha.
#pragma once

#include "position/board.h"
#include "position/types.h"

int search_verify(board& b, int alpha, int beta, int depth, int height, move* pv, int type,
                  move hash_move, move* best_move);
