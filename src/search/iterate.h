// The search driver of one "go": the book answer, iterative deepening over
// root passes with the stop rules, and the poll that keeps the engine
// responsive and abandons an iteration when a stop is due.
#pragma once

#include "position/board.h"

// The search's working copy of the game position.
extern board search_board;

// Runs the search of one go to its end; the answer is in search_result.
void search_iterate();
// The search of a go once the book has no move: the single-move depth
// rule, then iterations from the game position over search_limits'
// root moves until a stop rule, a stop request or the deepest iteration
// ends them; an abandoned iteration ends it too.
void search_run_iterations();
// What follows a completed iteration of `depth` once its lines are written:
// from now on the poll may abandon an iteration; after depth 1 the easy-move
// flag is set, after a later depth its fall flag becomes the last
// iteration's; the best value becomes the one a fall is measured against;
// then the iteration stop rules, with the time of search_stats, each of
// which only sets should_stop.
void search_close_iteration(int depth);
// After best_move and its fields have been written.
void search_on_new_best();
