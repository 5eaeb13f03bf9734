// Endgame knowledge. endgame_scale_rules lowers the per-colour scale factors
// of pawn endings the side ahead cannot win and, for the small endings the
// material entry names, sets both to 1 when a draw test succeeds.
// endgame_known_draw tells the searches that a position of at most four men
// is a draw. The draw tests read a normalised list of squares in which the
// side that owns the pawn plays up the board with its pawn on files a..d.
#pragma once

#include "eval/material.h"
#include "eval/pawn.h"
#include "position/board.h"

// mul holds the caller's factors (white, black), preset from the material
// entry; the rules may overwrite them.
void endgame_scale_rules(const board& b, const material_entry& material, const pawn_entry& pawns,
                         int mul[2]);
// Probes (and on a miss fills) the material cache.
bool endgame_known_draw(const board& b);

// The named colour's king, pieces and pawns, then the other colour's, then
// 0, files mirrored when the named colour's first pawn stands on files e..h
// and rows flipped when the named colour is black. Returns the number of
// squares written before the 0 (at most 32).
int endgame_collect_squares(const board& b, int colour, int list[33]);
// True when a bishop of `colour` stands on a square of the colour of `square`.
bool endgame_bishop_on_colour(const board& b, int colour, int square);

// The draw tests on normalised squares; turn is 0 when the pawn side is to
// move, 1 when the defender is.
bool endgame_kpk_draw(int pawn, int defender_king, int attacker_king, int turn);
bool endgame_pawn_race(const int* list, int turn);  // king, pawn, rook king, rook
bool endgame_kbpk_wrong_bishop(int pawn, int bishop, int defender_king);
bool endgame_kbpkb_opposite(const int* list);  // king, bishop, pawn, king, bishop
bool endgame_krpkr(const int* list);           // king, rook, pawn, king, rook
bool endgame_knpk_corner(const int* list);     // king, knight, pawn, king
bool endgame_kpkn_path(const int* list);       // pawn king, pawn, knight king, knight
bool endgame_kpkb_path(const int* list);       // pawn king, pawn, bishop king, bishop
bool endgame_kqkp_seventh(const int* list, int turn);  // pawn king, pawn, queen king, queen
