// The passed-pawn term: each passed pawn named by the pawn entry is valued
// by its rank, and in the endgame also by whether the enemy king can still
// catch it, whether its next square is free and safe, and how near the two
// kings are to that square; scaled by the Passed Pawns weight and added to
// the running white-minus-black sums.
#pragma once

#include <cstdint>

#include "eval/pawn.h"
#include "position/board.h"

void eval_passed_pawns(const board& b, const pawn_entry& pawns, int64_t& opening,
                       int64_t& endgame);
