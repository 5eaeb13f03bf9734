// Pseudo-legal move generators: moves that follow each man's rules of
// movement but may leave the mover's king attacked. Men are visited in
// piece-list order, then pawns in pawn-list order; each man's directions in
// its step-list order, rays nearest square first; promotions expand to
// queen, knight, rook, bishop; en passant takes the higher-file pawn first;
// king-side castling comes before queen-side. Generators only append, except
// movegen_pseudo_all, which clears the list first. This header also brings
// the check-dependent generators (evasions, legal list, checks), so users
// of move generation include this one file.
#pragma once

#include "position/board.h"
#include "position/movelist.h"
#include "position/types.h"

// Every pseudo-legal move: pieces and pawns, en passant, castling.
void movegen_pseudo_all(const board& b, move_list& list);
// Every piece and pawn move except en passant and castling.
void movegen_pieces_and_pawns(const board& b, move_list& list);
// One pawn move, or its four promotions when `to` is on the last rank.
void movegen_add_pawn_move(move_list& list, int from, int to);
void movegen_en_passant(const board& b, move_list& list);
// Castling moves whose right is held and whose king and rook paths hold;
// whether the king stands in check is not examined.
void movegen_castles(const board& b, move_list& list);
// The castling move of one wing (0 king side, 1 queen side) when
// movegen_castles would generate it, else move_none.
move movegen_castle_move(const board& b, int wing);
// movegen_castle_move when that move attacks the enemy king, else
// move_none; the check is tested before the king's path.
move movegen_castle_move_giving_check(const board& b, int wing);
// Captures and promotions, without en passant and castling.
void movegen_tactical(const board& b, move_list& list);
// Moves that neither capture nor promote, without castling.
void movegen_quiet(const board& b, move_list& list);

#include "position/checks.h"
#include "position/evasion.h"
