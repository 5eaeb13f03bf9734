// The three 64-bit keys of a position: the Polyglot book format's random
// table, the per-man, castling, en-passant and turn keys drawn from it, the
// castling key table, and the from-scratch key computations.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "position/tables.h"

constexpr int board_key_count = 781;
constexpr int key_castle_base = 768;
constexpr int key_turn_index = 780;

extern const uint64_t board_key_table[board_key_count];
// Entry r: the castling key of the rights value r.
extern uint64_t castle_key_table[16];

// The key of a man on a square; the XOR with 1 turns the engine's
// white-first piece order into the format's black-first one.
inline uint64_t board_piece_key(int piece, int square) {
  return board_key_table[64 * (piece_index12[piece] ^ 1) + square_to_index64[square]];
}
inline uint64_t board_ep_key(int ep_square) {
  return board_key_table[key_castle_base + (ep_square & 15)];
}
// Toggled when the (k + 1)-th man of a 12-index arrives or leaves.
inline uint64_t board_material_step_key(int index12, int k) {
  return board_key_table[16 * index12 + k];
}

uint64_t board_castle_key(int rights);
uint64_t board_turn_key(int side);
uint64_t board_material_key_part(int count, int index12);

uint64_t board_compute_key(const board& b);
uint64_t board_compute_pawn_key(const board& b);
uint64_t board_compute_material_key(const board& b);

void board_castle_keys_build();
