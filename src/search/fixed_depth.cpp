#include "search/fixed_depth.h"

#include "eval/weights.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position/see.h"
#include "search/history.h"
#include "search/root.h"
#include "search/records.h"
#include "search/tt.h"

namespace {

board fixed_work_board;
move_list fixed_root_moves;

// The per-search refreshes a "go" performs before its driver runs.
void prepare_search(const char* fen) {
  board_from_fen(game_board, fen);
  eval_apply_options();
  see_init_values();
  tt_wipe();
  tt_advance_generation();
  order_reset();
  search_stats_reset();
  search_limits.poll_interval = search_poll_interval;
  search_limits.poll_countdown = search_poll_interval;
}

}  // namespace

void search_fixed_depth(const char* fen, int depth, search_fixed_result& result) {
  prepare_search(fen);
  movegen_legal_list(game_board, fixed_root_moves);
  search_result_reset();
  search_timer_start(search_stats.timer);
  fixed_work_board = game_board;
  search_prepare_root(fixed_work_board, fixed_root_moves);
  for (int d = 1; d <= depth; ++d) {
    fixed_work_board = game_board;
    search_root_pass(fixed_work_board, d, d == 1);
  }
  result.value = root_table.count > 0 ? search_result.best_value : score_none;
  result.best_move = static_cast<move>(search_result.best_move);
  int i = 0;
  for (; search_result.best_pv[i] != move_none && i < pv_capacity - 1; ++i) result.pv[i] = search_result.best_pv[i];
  result.pv[i] = move_none;
  result.nodes = search_stats.nodes;
}
