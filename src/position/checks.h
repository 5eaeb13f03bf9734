// Generators of checking moves for positions not in check: quiet moves
// (no capture, no promotion) that give check by discovery, directly by a
// piece or by a pawn push, and castling moves that give check. The quiet
// checks are not tested for legality.
#pragma once

#include "position/board.h"
#include "position/movelist.h"

void movegen_quiet_checks(const board& b, move_list& list);
// Each castling move movegen_castles would generate that attacks the enemy
// king once made.
void movegen_castle_checks(const board& b, move_list& list);
