/*
 * Recurses over the legal moves, playing and taking back each on the one board; every level keeps
 * its own list and record.
 */
#include "position/perft.h"

#include "position/make_move.h"
#include "position/movegen.h"

uint64_t perft_count(board& b, int depth) {
  if (depth == 0) return 1;
  move_list list;
  movegen_legal_list(b, list);
  if (depth == 1) return static_cast<uint64_t>(list.count);
  uint64_t nodes = 0;
  for (int i = 0; i < list.count; ++i) {
    take_back_record record;
    move_play(b, record, list.moves[i]);
    nodes += perft_count(b, depth - 1);
    move_take_back(b, record, list.moves[i]);
  }
  return nodes;
}
