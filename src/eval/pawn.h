// Pawn structure: the pawn_entry computed from the pawns alone (weighted
// doubled, isolated, backward and candidate terms; passed-pawn files;
// second-rank flags; the front pawn of a side whose pawns share one file)
// and the 16384-slot pawn cache keyed by the board's pawn key.
#pragma once

#include <cstdint>

#include "eval/cache.h"
#include "position/board.h"
#include "position/types.h"

constexpr uint8_t pawn_side_on_second_rank = 1;  // side_flags bit

struct pawn_entry {
  uint32_t key_lock;
  // Structure score, white minus black, after the structure weight; 32 bits
  // so that large weights cannot wrap.
  int32_t opening;
  int32_t endgame;
  uint8_t side_flags[2];
  uint8_t passed_files[2];  // bit f set for a passed pawn on file f (0 = a-file)
  // The most advanced pawn of a side whose pawns all stand on one file and
  // are not passed by an enemy pawn on a neighbouring file ahead of the
  // rearmost one, as (relative row << 4) + file column; 0 otherwise.
  uint8_t single_file_square[2];
};

constexpr uint32_t pawn_cache_size = 16384;
extern eval_cache<pawn_entry> pawn_cache;

void pawn_compute_entry(const board& b, pawn_entry& entry);

inline pawn_entry pawn_cache_probe(const board& b) {
  return eval_cache_probe(pawn_cache, b.pawn_key,
                          [&b](pawn_entry& entry) { pawn_compute_entry(b, entry); });
}

void pawn_cache_allocate();
void pawn_cache_wipe();
void pawn_cache_release();
