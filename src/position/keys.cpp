/*
 * Builds a position's keys from nothing by XORing table entries, so the order of the men does not
 * matter. The full key starts from the pawn key, while the material key depends on the counts
 * alone. board_castle_keys_build must run before move_play, which reads castle_key_table.
 */
#include "position/keys.h"

uint64_t castle_key_table[16];

uint64_t board_castle_key(int rights) {
  uint64_t key = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (rights & (1 << bit)) key ^= board_key_table[key_castle_base + bit];
  }
  return key;
}

uint64_t board_turn_key(int side) {
  return side == colour_white ? board_key_table[key_turn_index] : 0;
}

uint64_t board_material_key_part(int count, int index12) {
  uint64_t key = 0;
  // A count of 2 takes steps 0 and 1, so a third man toggles step 2 alone, as place_man does.
  for (int k = 0; k < count; ++k) key ^= board_material_step_key(index12, k);
  return key;
}

namespace {

// The piece keys of the men of a zero-terminated square list.
uint64_t list_key(const board& b, const int32_t* list) {
  uint64_t key = 0;
  for (; *list; ++list) key ^= board_piece_key(b.cells[*list], *list);
  return key;
}

}  // namespace

uint64_t board_compute_pawn_key(const board& b) {
  return list_key(b, b.pawn_list[colour_white]) ^ list_key(b, b.pawn_list[colour_black]);
}

uint64_t board_compute_key(const board& b) {
  uint64_t key = board_compute_pawn_key(b) ^ list_key(b, b.piece_list[colour_white]) ^
                 list_key(b, b.piece_list[colour_black]);
  key ^= board_castle_key(b.castle_rights);
  // Square 0 means no en-passant square and adds nothing.
  if (b.ep_square) key ^= board_ep_key(b.ep_square);
  return key ^ board_turn_key(b.side_to_move);
}

uint64_t board_compute_material_key(const board& b) {
  uint64_t key = 0;
  for (int i = 0; i < 12; ++i) key ^= board_material_key_part(b.kind_count[i], i);
  return key;
}

void board_castle_keys_build() {
  for (int r = 0; r < 16; ++r) castle_key_table[r] = board_castle_key(r);
}
