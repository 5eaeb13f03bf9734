// Piece terms added to the running white-minus-black sums: piece activity
// (mobility, rook files, rooks near an endangered king, the seventh rank;
// Piece Activity weight), king danger (attackers of the king's
// surroundings, pawn shelter and storm; opening only, King Safety weight)
// and the fixed trap patterns.
#pragma once

#include <cstdint>

#include "eval/material.h"
#include "eval/pawn.h"
#include "position/board.h"

void eval_piece_activity(const board& b, const material_entry& material, const pawn_entry& pawns,
                         int64_t& opening, int64_t& endgame);
void eval_king_danger(const board& b, const material_entry& material, int64_t& opening);
void eval_trap_patterns(const board& b, int64_t& opening, int64_t& endgame);
