#include "position/attack.h"

#include "position/tables.h"

bool attack_square_by_colour(const board& b, int colour, int square) {
  const int pawn_origin = square - pawn_step[colour];
  if (b.cells[pawn_origin + 1] == pawn_code[colour]) return true;
  if (b.cells[pawn_origin - 1] == pawn_code[colour]) return true;
  for (const int32_t* p = b.piece_list[colour]; *p; ++p) {
    const int delta = square - *p + delta_offset;
    if ((delta_attack_mask[delta] & b.cells[*p]) == 0) continue;
    if (attack_path_clear(b, *p, square)) return true;
  }
  return false;
}

bool attack_path_clear(const board& b, int origin, int target) {
  const int step = delta_step[target - origin + delta_offset];
  int s = origin + step;
  while (s != target) {
    if (b.cells[s] != piece_empty) return false;
    s += step;
  }
  return true;
}

bool attack_opponent_king_safe(const board& b) {
  const int c = b.side_to_move;
  return !attack_square_by_colour(b, c, b.piece_list[c ^ 1][0]);
}
