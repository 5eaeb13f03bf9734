// Material knowledge: the material_entry computed from the piece counts
// (weighted balance, game phase, per-colour scale factors and flags, the
// code of a recognised small ending) and the 256-slot material cache keyed
// by the board's material key.
#pragma once

#include <cstdint>

#include "eval/cache.h"
#include "position/board.h"
#include "position/types.h"

// Codes of the small endings the endgame knowledge recognises; white's men
// are named first.
enum material_recogniser : uint8_t {
  recognise_none = 0,
  recognise_kk = 1,
  recognise_kbk = 2,
  recognise_kkb = 3,
  recognise_knk = 4,
  recognise_kkn = 5,
  recognise_kpk = 6,
  recognise_kkp = 7,
  recognise_kqkq = 8,
  recognise_kqkp = 9,
  recognise_kpkq = 10,
  recognise_krkr = 11,
  recognise_krkp = 12,
  recognise_kpkr = 13,
  recognise_kbkb = 14,
  recognise_kbkp = 15,
  recognise_kpkb = 16,
  recognise_kbpk = 17,
  recognise_kkbp = 18,
  recognise_knkn = 19,
  recognise_knkp = 20,
  recognise_kpkn = 21,
  recognise_knpk = 22,
  recognise_kknp = 23,
  recognise_krpkr = 24,
  recognise_krkrp = 25,
  recognise_kbpkb = 26,
  recognise_kbkbp = 27,
};

// flags bits.
constexpr uint8_t material_flag_recognised = 1;       // an interior-node draw test applies
constexpr uint8_t material_flag_opposite_bishops = 2;  // lone bishops, pawns within two

// side_flags bits, per colour.
constexpr uint8_t material_side_bishops_pawns = 1;  // no knight, rook or queen; a pawn
constexpr uint8_t material_side_pawns_one_bishop = 2;  // bit 0, at most one bishop, enemy piece
constexpr uint8_t material_side_knight_pawn = 4;  // exactly a knight and a pawn, enemy piece
constexpr uint8_t material_side_king_danger = 8;  // enemy queen and two enemy pieces

constexpr int scale_none = 16;  // a scale factor that leaves the score whole

struct material_entry {
  uint32_t key_lock;
  uint8_t recogniser;
  uint8_t flags;
  uint8_t side_flags[2];
  uint8_t scale[2];  // 0..16, applied when the score favours that colour
  int16_t phase;     // 0 all pieces on .. 256 no pieces
  // Balance, white minus black, after the material weight; 32 bits so that
  // large piece-value options cannot wrap.
  int32_t opening;
  int32_t endgame;
};

constexpr uint32_t material_cache_size = 256;
extern eval_cache<material_entry> material_cache;

void material_compute_entry(const board& b, material_entry& entry);

inline material_entry material_cache_probe(const board& b) {
  return eval_cache_probe(material_cache, b.material_key,
                          [&b](material_entry& entry) { material_compute_entry(b, entry); });
}

void material_cache_allocate();
void material_cache_wipe();
void material_cache_release();
