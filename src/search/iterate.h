// The search driver of one "go": the book answer, iterative deepening over
// root passes with the stop rules, and the poll that keeps the engine
// responsive and abandons an iteration when a stop is due.
#pragma once

#include "position/board.h"

// The search's working copy of the game position.
extern board search_board;

// Runs the search of one go to its end; the answer is in search_result.
void search_iterate();
// After best_move and its fields have been written.
void search_on_new_best();
