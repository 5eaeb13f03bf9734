/*
 * Runs an alpha-beta loop over one node: each move from the picker is played, searched by
 * search_node and taken back before the next. The best score is returned even when it lies outside
 * the window.
 */
#include "search/verify.h"

#include "eval/eval.h"
#include "position/attack.h"
#include "position/make_move.h"
#include "search/node.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/rules.h"

int search_verify(board& b, int alpha, int beta, int depth, int height, move* pv, int type,
                  move hash_move, move* best_move) {
  search_count_node(height);
  // Ends the line at once, so that it is valid even if no move is added.
  pv[0] = move_none;
  checker_set checkers;
  attack_checkers(b, checkers);
  *best_move = move_none;

  move_picker picker;
  order_picker_init_full(picker, b, checkers, hash_move, height);
  int best = score_none;
  bool any_move = false;
  move child[pv_capacity];
  take_back_record record;
  for (move m; (m = order_pick_next(picker)) != move_none;) {
    any_move = true;
    // A checking move keeps its full depth.
    const int new_depth = move_gives_check(b, m) ? depth : depth - 1;
    search_play(b, record, m, new_depth);
    // The child sees the window from the other side, and negating the type swaps cut and all
    // nodes.
    const int t = -search_node(b, -beta, -alpha, new_depth, height + 1, child, -type);
    move_take_back(b, record, m);
    if (t > best) {
      // The line follows the best score, even one that does not raise alpha.
      best = t;
      search_pv_prepend(pv, child, m);
      if (t > alpha) {
        *best_move = m;
        if (t >= beta) return t;
        alpha = t;
      }
    }
  }
  // Never in check here: a position without moves is stalemate.
  return any_move ? best : eval_draw_value(b);
}
