// Square and move text in the UCI long algebraic form (e2e4, e7e8q), and
// small predicates on move codes. Castling is held as the king taking its
// own rook; it is written as the king's two-file step unless UCI_Chess960 is
// on (or the start squares are not the standard ones).
#pragma once

#include "position/board.h"
#include "position/tables.h"
#include "position/types.h"

constexpr int pv_text_size = 512;

// A file letter, a rank digit and the end of the text; 0 for anything else.
int square_parse(const char* text);
// Writes the square's two characters and a terminator (3 bytes).
bool square_format(int square, char* buffer);
// The move code of a 4- or 5-character text read against the board's men,
// side to move, castling rooks and en-passant square; 0 when unreadable.
// The result is not checked for legality.
move move_parse(const char* text, const board& b);
// Writes the move's text; false, writing nothing, when size is below 6.
// The null move is "0000" and the no-move code "a1a1".
bool move_format(move m, char* buffer, int size);
// The moves of a zero-terminated PV separated by blanks, cut before the
// first move that does not fit whole into pv_text_size bytes.
bool move_format_line(const move* pv, char* buffer);

inline bool move_is_real(move m) { return m != move_none && m != move_null; }
// Promotions, en-passant captures and other captures; castling is quiet.
bool move_is_noisy(move m, const board& b);
// The piece code a promotion creates: white on rank 8, black otherwise.
inline int move_promotion_piece(move m) {
  return promotion_kinds[move_promotion_index(m)] |
         (move_to64(m) >= 56 ? colour_bit_white : colour_bit_black);
}
