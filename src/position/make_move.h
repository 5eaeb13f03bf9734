// Making and taking back moves on any board, with incremental upkeep of the
// lists, counts, pawn-file bits, rights, en-passant square, clocks,
// piece-square sums, the three keys and the key stack; and the three
// one-man primitives they are built from.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "position/types.h"

// What move_play saves so that move_take_back restores the board exactly.
struct take_back_record {
  uint8_t captured;
  int32_t capture_square;       // only when captured
  int32_t captured_piece;       // only when captured
  int32_t captured_index;       // only when captured
  int32_t promoted_pawn_index;  // only for promotions
  int32_t side_to_move;
  int32_t castle_rights;
  int32_t ep_square;
  int32_t halfmove_clock;
  int32_t last_capture_square;
  int32_t pst_opening;
  int32_t pst_endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
};

// Castling targets: the king ends on the g- or c-file and the rook on the f-
// or d-file of the mover's first rank, by the side the rook stands on.
struct castle_targets {
  int king;
  int rook;
};

// `king` and `rook` are the squares the castling move starts from and names.
inline castle_targets castle_targets_of(int mover, int king, int rook) {
  const int base = mover == colour_white ? 0x40 : 0xb0;
  if (rook > king) return {base | 10, base | 9};
  return {base | 6, base | 7};
}

// Makes a pseudo-legal move of the side to move (not checked: the origin
// holds a man of the side to move, a castling move names a castling rook
// square of the mover, an en-passant move ends on ep_square, a promotion
// starts from a pawn).
void move_play(board& b, take_back_record& record, move m);
// Undoes move_play with the record it filled; moves are taken back in the
// reverse order they were made.
void move_take_back(board& b, const take_back_record& record, move m);

// With update, the primitives also maintain the piece-square sums and keys;
// without, only cells, lists, list positions, counts and pawn-file bits.
void board_remove_piece(board& b, int square, int piece, bool update);
// Puts a man on an empty square at `position` of its colour's list.
void board_place_piece(board& b, int piece, int position, int square, bool update);
// Moves a man between two squares, keeping its list position.
void board_relocate_piece(board& b, int from, int piece, int to, bool update);
