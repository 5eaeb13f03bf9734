#include "search/node.h"

#include "eval/endgame.h"
#include "eval/eval.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/picker.h"
#include "search/quiesce.h"
#include "search/records.h"
#include "search/rules.h"
#include "search/tt.h"
#include "search/verify.h"
#include "tablebase/tablebase.h"

namespace {

constexpr int futility_margin_last_ply = 100;
// Marks the futility value of a node as not yet computed; the static evaluation is only asked for
// when a move first needs it.
constexpr int futility_none = 30000;

// What a null move changes, to put it back.
struct null_move_record {
  int32_t ep_square;
  int32_t halfmove_clock;
  int32_t last_capture_square;
  uint64_t key;
};

// Passes the turn with a few field changes: castling rights, pawn and
// material keys and piece-square sums stay as they are.
void null_move_play(board& b, null_move_record& saved) {
  saved = {b.ep_square, b.halfmove_clock, b.last_capture_square, b.key};
  b.key_stack[b.key_count++] = b.key;
  b.key ^= board_key_table[key_turn_index];
  b.side_to_move ^= 1;
  if (b.ep_square != 0) {
    // The key must lose the en passant term together with the field, or the position after the
    // pass would be looked up under a key that does not match it.
    b.key ^= board_ep_key(b.ep_square);
    b.ep_square = 0;
  }
  b.halfmove_clock = 0;
  b.last_capture_square = 0;
}

void null_move_take_back(board& b, const null_move_record& saved) {
  --b.key_count;
  b.side_to_move ^= 1;
  b.ep_square = saved.ep_square;
  b.halfmove_clock = saved.halfmove_clock;
  b.last_capture_square = saved.last_capture_square;
  b.key = saved.key;
}

// The extensions of a move at PV nodes only: a winning recapture or a safe
// pawn push to the seventh rank.
bool pv_move_extended(board& b, move m) {
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  if (to == b.last_capture_square && see_move_value(b, m) > 0) return true;
  return piece_is_pawn(b.cells[from]) && square_relative_row(to, b.side_to_move) == 10 &&
         see_move_value(b, m) >= 0;
}

// The extensions of a move at a node: a single reply, the PV extensions at
// PV nodes, a check.
inline bool move_extended(board& b, move m, bool single_reply, bool pv_node) {
  if (single_reply) return true;
  if (pv_node && pv_move_extended(b, m)) return true;
  return move_gives_check(b, m);
}

// Moves futility pruning may skip: quiet or castling, no promotion, no
// pawn push to the seventh or eighth rank.
bool futility_candidate(const board& b, move m) {
  if (!order_move_is_quiet(m, b)) return false;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  return !(piece_is_pawn(b.cells[from]) && square_relative_row(to, b.side_to_move) >= 10);
}

// Futility pruning works at the last two plies of a zero-window node that is
// not in check: at depth 1, and at depth 2 with the extended margin.
bool futility_node(int depth, int type, bool in_check) {
  return type != node_pv && !in_check &&
         (depth == 1 || (depth == 2 && search_settings.extended_futility));
}

// Whether futility pruning weighs move m against alpha: at a futility node,
// a candidate move that is not extended. `extended` is asked last, as it may
// cost a check test.
template <typename Extended>
bool futility_takes(const board& b, move m, bool at_futility_node, Extended extended) {
  return at_futility_node && futility_candidate(b, m) && !extended();
}

// Killers and history learn from a quiet best move; on a cut-off the quiet
// moves searched before it count as failed tries. `quiet` lists the quiet
// moves searched, the best move last.
void learn_from_best(const board& b, move best_move, int depth, int height, bool cut_off,
                     const move* quiet, int quiet_count) {
  order_killer_record(best_move, height);
  const int index = history_index(best_move, b);
  history_add_success(index, depth);
  if (!cut_off) return;
  // The bound i + 1 leaves out the last entry, which on a cut-off is the best move itself; its try
  // is counted below together with its hit, so hits stay at or below the total.
  for (int i = 0; i + 1 < quiet_count; ++i) {
    const int tried = history_index(quiet[i], b);
    if (++history_total[tried] > history_limit - 1) history_count_fail(quiet[i], b, true, tried);
  }
  ++history_hit[index];
  if (++history_total[index] > history_limit - 1) history_count_fail(best_move, b, true, index);
}

}  // namespace

int search_node(board& b, int alpha, int beta, int depth, int height, move* pv, int type) {
  if (depth <= 0) return search_quiesce(b, alpha, beta, 0, height, pv);

  int value;
  if (search_node_opening(b, height, alpha, beta, pv, value)) return value;
  const int alpha0 = alpha;

  move hash_move;
  if (tt_probe_node(b, alpha, beta, depth, height, type, &hash_move, &value)) return value;

  if (search_settings.egtb && (beta != alpha + 1 || depth >= search_settings.egtb_depth) &&
      tb_probe_position(b, &value)) {
    ++search_stats.tb_hits;
    tt_store(b.key, move_none, depth, value, value);
    return score_from_tt(value, height);
  }

  if (height >= search_max_height) return eval_position(b);

  checker_set checkers;
  attack_checkers(b, checkers);
  const bool in_check = checkers.count > 0;
  int best = score_none;
  move best_move = move_none;
  move child[pv_capacity];
  move quiet[move_list_capacity];  // quiet moves searched, in order
  int quiet_count = 0;

  const int reduction = search_settings.null_reduction;
  if (depth >= 2 && type != node_pv && search_settings.null_move && !in_check &&
      beta >= -mate_threshold && beta <= mate_threshold && b.piece_count[b.side_to_move] >= 2 &&
      (!search_settings.null_fail_high_only || depth <= reduction + 1 || eval_position(b) >= beta)) {
    null_move_record saved;
    null_move_play(b, saved);
    if (depth - reduction - 1 > 0) tt_prefetch(b.key);
    const int v = -search_node(b, -beta, -beta + 1, depth - reduction - 1, height + 1, child, -type);
    null_move_take_back(b, saved);
    const int vr = search_settings.verification_reduction;
    if (depth > vr && search_settings.verification && v >= beta &&
        (!search_settings.verification_endgame_only || search_few_pieces(b))) {
      move verified;
      const int w = search_verify(b, alpha, beta, depth - vr, height, child, node_cut, hash_move,
                                  &verified);
      if (w >= beta) {
        best = w;
        best_move = verified;
        quiet[0] = verified;
        quiet_count = 1;
        search_pv_copy(pv, child);
        goto learn;
      }
    } else if (v >= beta) {
      // A null-move fail-high never claims a mate.
      best = v > mate_threshold ? mate_threshold : v;
      goto store;
    }
  }

  if (type == node_pv && depth >= 3 && hash_move == move_none) {
    const int v = search_node(b, alpha, beta, depth - 2, height, child, node_pv);
    if (v <= alpha) search_node(b, -score_mate, beta, depth - 2, height, child, node_pv);
    hash_move = child[0];
  }

  {
    move_picker picker;
    bool single_reply = false;
    if (in_check)
      single_reply = order_picker_init_given(picker, b, checkers, hash_move, height) == 1;
    else
      order_picker_init_full(picker, b, checkers, hash_move, height);

    bool any_move = false;
    int searched = 0;
    // The futility value: computed at the first move futility pruning
    // takes, so only ever at a futility node.
    int futility = futility_none;
    const bool at_futility_node = futility_node(depth, type, in_check);
    const bool pv_node = type == node_pv;  // stays so: a cut node turns only into an all node
    // Once the futility value is at most alpha and best has reached it, a
    // move that futility pruning takes is skipped without changing the node,
    // legal or not: the picker drops it before its legality test. Its
    // extension is asked as the loop asks it; at a futility node (not in
    // check, so no single reply, and off the PV) that is whether it checks.
    auto pruned_unchanged = [&](move m) {
      return futility != futility_none && futility <= alpha && best >= futility &&
             futility_takes(b, m, at_futility_node,
                            [&] { return move_extended(b, m, single_reply, pv_node); });
    };
    take_back_record record;
    for (move m; (m = order_pick_next(picker, pruned_unchanged)) != move_none;) {
      any_move = true;
      const int move_value = picker.value;
      const bool extended = move_extended(b, m, single_reply, pv_node);
      int new_depth = extended ? depth : depth - 1;
      bool reduced = false;
      if (depth >= 3 && search_settings.history_pruning && type != node_pv && !in_check &&
          searched >= 3 && !extended && move_value < search_settings.history_threshold) {
        --new_depth;
        reduced = true;
      }
      if (futility_takes(b, m, at_futility_node, [extended] { return extended; })) {
        if (futility == futility_none)
          futility = eval_position(b) + (depth == 1 ? futility_margin_last_ply
                                                    : search_settings.extended_futility_margin);
        if (futility <= alpha) {
          search_note_pruned(futility, best, pv);
          continue;
        }
      }

      search_play(b, record, m, new_depth);
      int t;
      if (type != node_pv || searched == 0) {
        t = -search_node(b, -beta, -alpha, new_depth, height + 1, child, -type);
      } else {
        t = -search_node(b, -alpha - 1, -alpha, new_depth, height + 1, child, node_cut);
        if (t > alpha) t = -search_node(b, -beta, -alpha, new_depth, height + 1, child, node_pv);
      }
      if (reduced && t >= beta)
        t = -search_node(b, -beta, -alpha, new_depth + 1, height + 1, child, -type);
      move_take_back(b, record, m);

      ++searched;
      if (order_move_is_quiet(m, b)) {
        assert(quiet_count < move_list_capacity);
        quiet[quiet_count++] = m;
      }
      if (t > best) {
        best = t;
        search_pv_prepend(pv, child, m);
        if (t > alpha) {
          best_move = m;
          if (t >= beta) break;
          alpha = t;
        }
      }
      if (type == node_cut) type = node_all;
    }

    if (!any_move) return in_check ? height - score_mate : eval_draw_value(b);
  }

learn:
  if (best_move != move_none && order_move_is_quiet(best_move, b))
    learn_from_best(b, best_move, depth, height, best >= beta, quiet, quiet_count);

store:
  tt_store(b.key, best_move, depth, best > alpha0 ? score_to_tt(best, height) : tt_no_lower,
           best < beta ? score_to_tt(best, height) : tt_no_upper);
  return best;
}
