// Legality of a single move code that arrives from outside (a GUI's move
// list): examined on its own against the board, without a move list.
#pragma once

#include "position/board.h"
#include "position/types.h"

// True when the move is one the man on its origin can make by the rules
// (castling with its right, path and attack conditions, pawn pushes,
// captures, en passant and promotions with the kind bits they need) and it
// does not leave the mover's king attacked. The board is changed only while
// testing and is restored before returning.
bool move_check_legal(board& b, move m);
