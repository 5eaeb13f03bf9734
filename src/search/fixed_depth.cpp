#include "search/fixed_depth.h"

#include "eval/weights.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"
#include "search/history.h"
#include "search/node.h"
#include "search/records.h"
#include "search/rules.h"
#include "search/tt.h"

namespace {

board fixed_work_board;
move_list fixed_root_moves;

// The per-search refreshes a "go" performs before its driver runs.
void prepare_search(const char* fen) {
  board_from_fen(game_board, fen);
  eval_apply_options();
  see_init_values();
  search_settings_load();
  tt_wipe();
  tt_advance_generation();
  order_reset();
  search_stats_reset();
  search_limits.poll_interval = search_poll_interval;
  search_limits.poll_countdown = search_poll_interval;
}

// The root moves in the first order of a search: canonical, then by
// ordering score with the table's move first.
void order_root_moves(board& b) {
  movegen_legal_list(b, fixed_root_moves);
  order_canonical_values(fixed_root_moves);
  order_sort_list(fixed_root_moves);
  move hash_move = move_none;
  int lower_depth, upper_depth, lower, upper;
  tt_probe(b.key, &hash_move, &lower_depth, &upper_depth, &lower, &upper);
  order_score_list(fixed_root_moves, hash_move, b, 0);
  order_sort_list(fixed_root_moves);
}

// Moves the root move at `index` to the front, keeping the others' order.
void root_move_to_front(int index) {
  const move m = fixed_root_moves.moves[index];
  for (int i = index; i > 0; --i) fixed_root_moves.moves[i] = fixed_root_moves.moves[i - 1];
  fixed_root_moves.moves[0] = m;
}

void root_pass(board& b, int depth, search_fixed_result& result) {
  ++search_stats.nodes;
  --search_limits.poll_countdown;
  move child[pv_capacity];
  take_back_record record;
  int best = score_none;
  int best_index = 0;
  for (int i = 0; i < fixed_root_moves.count; ++i) {
    const move m = fixed_root_moves.moves[i];
    move_play(b, record, m);
    int v;
    if (i == 0) {
      v = -search_node(b, -score_mate, score_mate, depth - 1, 1, child, node_pv);
    } else {
      v = -search_node(b, -best - 1, -best, depth - 1, 1, child, node_cut);
      if (v > best) v = -search_node(b, -score_mate, -best, depth - 1, 1, child, node_pv);
    }
    move_take_back(b, record, m);
    if (v > best) {
      best = v;
      best_index = i;
      search_pv_prepend(result.pv, child, m);
    }
  }
  result.value = best;
  result.best_move = fixed_root_moves.count > 0 ? result.pv[0] : move_none;
  if (fixed_root_moves.count > 0) root_move_to_front(best_index);
  if (best > -score_mate && best < score_mate) tt_store_pv(result.pv, b);
}

}  // namespace

void search_fixed_depth(const char* fen, int depth, search_fixed_result& result) {
  prepare_search(fen);
  fixed_work_board = game_board;
  order_root_moves(fixed_work_board);
  result.value = score_none;
  result.best_move = move_none;
  result.pv[0] = move_none;
  for (int d = 1; d <= depth; ++d) {
    fixed_work_board = game_board;
    root_pass(fixed_work_board, d, result);
  }
  result.nodes = search_stats.nodes;
}
