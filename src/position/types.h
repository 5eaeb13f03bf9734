// Codings shared by the whole engine: squares of the 16x16 board and their
// 0..63 numbering, piece codes, colours and the 16-bit move code with its
// field accessors.
#pragma once

#include <cstdint>

// Squares: cells 0..255 of a 16x16 array; the playing area has file columns
// and rows 4..11 (a1 = 0x44, h8 = 0xbb). The second numbering 0..63 is
// rank * 8 + file (a1 = 0).
constexpr int square_a1 = 0x44;
constexpr int square_h8 = 0xbb;
constexpr int square_file(int square) { return square & 15; }
constexpr int square_row(int square) { return square >> 4; }
constexpr bool square_on_board(int square) { return ((square - 0x44) & ~0x77) == 0; }
constexpr int square_make(int column, int row) { return (row << 4) | column; }

// Tables indexed by the difference of two squares hold 239 entries at
// index difference + delta_offset.
constexpr int delta_offset = 119;
constexpr int delta_table_size = 239;

// Colours: 0 white, 1 black; the colour bit in a piece code is colour + 1.
constexpr int colour_white = 0;
constexpr int colour_black = 1;
constexpr int colour_bit_white = 1;
constexpr int colour_bit_black = 2;
constexpr int colour_bits = 3;

// Piece kind bits; a queen holds both slider bits.
constexpr int kind_white_pawn = 4;
constexpr int kind_black_pawn = 8;
constexpr int kind_pawns = kind_white_pawn | kind_black_pawn;
constexpr int kind_knight = 16;
constexpr int kind_bishop = 32;
constexpr int kind_rook = 64;
constexpr int kind_queen = kind_bishop | kind_rook;
constexpr int kind_king = 128;

// Cell contents.
constexpr int piece_empty = 0;
constexpr int piece_off_board = 16;  // carries no colour bit
constexpr int white_pawn = kind_white_pawn | colour_bit_white;
constexpr int black_pawn = kind_black_pawn | colour_bit_black;
constexpr int white_knight = kind_knight | colour_bit_white;
constexpr int black_knight = kind_knight | colour_bit_black;
constexpr int white_bishop = kind_bishop | colour_bit_white;
constexpr int black_bishop = kind_bishop | colour_bit_black;
constexpr int white_rook = kind_rook | colour_bit_white;
constexpr int black_rook = kind_rook | colour_bit_black;
constexpr int white_queen = kind_queen | colour_bit_white;
constexpr int black_queen = kind_queen | colour_bit_black;
constexpr int white_king = kind_king | colour_bit_white;
constexpr int black_king = kind_king | colour_bit_black;

// The colour index of a man's code.
constexpr int piece_colour(int piece) { return (piece & colour_bits) - 1; }
constexpr bool piece_is_pawn(int piece) { return (piece & kind_pawns) != 0; }
constexpr bool piece_is_king(int piece) { return (piece & kind_king) != 0; }

// Moves: destination (bits 0-5) and origin (bits 6-11) in the 0..63
// numbering, promotion piece (bits 12-13: knight, bishop, rook, queen) and
// kind (bits 14-15).
using move = uint16_t;

constexpr move move_none = 0;
constexpr move move_null = 11;
constexpr int move_kind_normal = 0;
constexpr int move_kind_castle = 1;  // the king takes its own rook
constexpr int move_kind_promotion = 2;
constexpr int move_kind_en_passant = 3;
constexpr int move_flag_castle = 0x4000;
constexpr int move_flag_promotion = 0x8000;
constexpr int move_flag_en_passant = 0xc000;

constexpr int move_to64(move m) { return m & 63; }
constexpr int move_from64(move m) { return (m >> 6) & 63; }
constexpr int move_kind(move m) { return m >> 14; }
constexpr int move_promotion_index(move m) { return (m >> 12) & 3; }
constexpr move move_make(int from64, int to64, int flags = 0) {
  return static_cast<move>(flags | (from64 << 6) | to64);
}
