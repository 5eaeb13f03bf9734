/*
 * Loads a FEN into the global game position, runs one depth-limited search through the shared
 * search records and copies the outcome into the caller's result.
 */
#include "search/fixed_depth.h"

#include "frontend/go.h"
#include "position/board.h"
#include "position/movegen.h"
#include "search/iterate.h"
#include "search/records.h"
#include "search/root.h"
#include "search/tt.h"

void search_fixed_depth(const char* fen, int depth, search_fixed_result& result) {
  board_from_fen(game_board, fen);
  tt_wipe();
  search_reset();
  search_limits.depth_limited = 1;
  search_limits.depth_limit = depth;
  movegen_legal_list(game_board, search_limits.root_moves);
  go_refresh_settings();
  search_run_iterations();
  result.value = root_table.count > 0 ? search_result.best_value : score_none;
  result.best_move = static_cast<move>(search_result.best_move);
  int i = 0;
  // Stops at pv_capacity - 1 so that the terminating move_none still has a slot.
  for (; search_result.best_pv[i] != move_none && i < pv_capacity - 1; ++i) result.pv[i] = search_result.best_pv[i];
  result.pv[i] = move_none;
  result.nodes = search_stats.nodes;
}
