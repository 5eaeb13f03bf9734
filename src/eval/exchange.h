// What the evaluation takes from the position module's static exchange
// evaluation: the exchange value of a move (the passed-pawn term asks it
// whether a push is safe) and the draw contempt pair that see_init_values
// sets per search (read by the draw score).
#pragma once

#include <cstdint>

#include "eval/weights.h"
#include "position/board.h"
#include "position/types.h"

int see_move_value(const board& b, move m);
extern eval_score_pair eval_contempt_draw;
void see_init_values();
