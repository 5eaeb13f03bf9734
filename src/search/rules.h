// Node rules shared by the full-width, verification and quiescence
// searches: the draw by rule (search_rule_draw), the mate-distance bounds
// and the node opening built from them, the endgame test of the
// verification (search_few_pieces), the pruned-move rule and the
// principal-variation copy and prepend, and the move play that starts
// loading the child's table cluster (search_play).
#pragma once

#include "eval/endgame.h"
#include "eval/eval.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/types.h"
#include "search/records.h"
#include "search/tt.h"

// Drawn by the fifty-move rule or by a repetition (the same key an even
// number of plies, 4 or more, back, no further than the half-move clock and
// never below the bottom of the key stack). With fifty_only, or a clock of
// 100 or more, only the fifty-move rule is tested: a clock above 100 is a
// draw, exactly 100 unless the side to move is checkmated.
inline bool search_rule_draw(board& b, bool fifty_only) {
  const int clock = b.halfmove_clock;
  if (!fifty_only && clock < 100) {
    if (clock < 4) return false;
    const int reach = clock < b.key_count ? clock : b.key_count;
    for (int distance = 4; distance <= reach; distance += 2)
      if (b.key_stack[b.key_count - distance] == b.key) return true;
    return false;
  }
  if (clock > 100) return true;
  return !attack_is_checkmate(b);
}

// Narrows the window by the mate distances reachable from `height`: the
// side to move cannot be mated before height + 2 unless it is mated now, and
// cannot mate before height + 1. True, with the node's value, when the
// window closes.
inline bool search_mate_bounds(board& b, int height, int& alpha, int& beta, int& value) {
  if (alpha < height - (score_mate - 2)) {
    const int bound = attack_is_checkmate(b) ? height - score_mate : height - (score_mate - 2);
    if (bound > alpha) {
      if (bound >= beta) {
        value = bound;
        return true;
      }
      alpha = bound;
    }
  }
  const int upper = (score_mate - 1) - height;
  if (upper < beta) {
    if (upper <= alpha) {
      value = upper;
      return true;
    }
    beta = upper;
  }
  return false;
}

// The opening of every full-width and quiescence node: count it, empty its
// line, then the draws by rule and by knowledge and the mate-distance
// bounds. True, with the node's value, when the node ends there.
inline bool search_node_opening(board& b, int height, int& alpha, int& beta, move* pv,
                                int& value) {
  search_count_node(height);
  pv[0] = move_none;
  if (search_rule_draw(b, false) || endgame_known_draw(b)) {
    value = eval_draw_value(b);
    return true;
  }
  return search_mate_bounds(b, height, alpha, beta, value);
}

// The side to move has its king and at most one knight, bishop, rook or
// queen (pawns not counted).
inline bool search_few_pieces(const board& b) { return b.piece_count[b.side_to_move] <= 2; }

// A move skipped by pruning with an optimistic value that stays at or below
// alpha: the value still raises the best, and the node's line is then empty.
inline void search_note_pruned(int optimistic, int& best, move* pv) {
  if (optimistic > best) {
    best = optimistic;
    pv[0] = move_none;
  }
}

// Copies a line up to and including its 0.
inline void search_pv_copy(move* pv, const move* line) {
  int i = 0;
  do {
    pv[i] = line[i];
  } while (line[i++] != move_none);
}

// pv = m followed by the child's line.
inline void search_pv_prepend(move* pv, const move* child, move m) {
  pv[0] = m;
  search_pv_copy(pv + 1, child);
}

// Plays a move whose child is searched at `depth`. A child of positive depth
// probes the table first thing, so its cluster starts loading now, while the
// child's node opening runs.
inline void search_play(board& b, take_back_record& record, move m, int depth) {
  move_play(b, record, m);
  if (depth > 0) tt_prefetch(b.key);
}
