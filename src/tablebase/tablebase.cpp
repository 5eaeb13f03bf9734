#include "tablebase/tablebase.h"

int32_t tb_men_available = 0;

bool tb_probe_position(const board& b, int* value) {
  (void)value;
  // Positions with more than four men a side, or more men than the largest
  // table holds, are never looked up.
  const int white_men = b.piece_count[0] + b.pawn_count[0];
  const int black_men = b.piece_count[1] + b.pawn_count[1];
  if (white_men > 4 || black_men > 4) return false;
  if (white_men + black_men > tb_men_available) return false;
  return false;
}
