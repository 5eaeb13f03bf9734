// Generators that depend on check: the check evasions (king steps, captures
// of a single checker, blocks from the king outward) with their target-square
// helpers, the legal move list, the legal filter of a pseudo-legal list and
// the checkmate test. With `legal`, king steps onto attacked squares and
// moves of pinned men are dropped; with `stop`, a generator returns true at
// the first move it would append instead of appending it.
#pragma once

#include "position/attack.h"
#include "position/board.h"
#include "position/movelist.h"

// The side to move is in check and `set` holds its checkers. Clears the
// list; true only with `stop` when a move was found.
bool movegen_evasions(const board& b, move_list& list, const checker_set& set, bool legal, bool stop);
// Moves of non-king pieces onto `target`.
bool movegen_piece_to(const board& b, move_list& list, int target, bool legal, bool stop);
// Pawn captures onto `target`, en passant included when `target` holds the
// pawn that has just advanced two squares.
bool movegen_pawn_captures_to(const board& b, move_list& list, int target, bool legal, bool stop);
// Pawn pushes onto the empty `target`.
bool movegen_pawn_pushes_to(const board& b, move_list& list, int target, bool legal, bool stop);
void movegen_legal_evasions(const board& b, move_list& list, const checker_set& set);

// Every legal move of the side to move, in generation order.
void movegen_legal_list(const board& b, move_list& list);
// True when `m` is one of the legal moves of the side to move: the check for
// moves that come from outside (the GUI, the book).
bool movegen_is_legal(const board& b, move m);
// Keeps the moves (and their values) that move_pseudo_is_legal accepts, in
// order; the side to move is not in check.
void movegen_keep_legal(const board& b, move_list& list);
// True when the side to move is in check and has no legal move.
bool attack_is_checkmate(const board& b);
