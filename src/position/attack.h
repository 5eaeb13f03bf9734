// Attack questions answered on demand from the piece lists and the
// square-difference tables: is a square attacked by a colour, is the line
// between two squares empty, is the side not to move safe from check.
#pragma once

#include "position/board.h"

bool attack_square_by_colour(const board& b, int colour, int square);
// True when every square strictly between origin and target along
// delta_step[target - origin] is empty.
bool attack_path_clear(const board& b, int origin, int target);
// True when the king of the side not to move is not attacked by the side to
// move; right after a move it tells whether the mover left its king safe.
bool attack_opponent_king_safe(const board& b);
