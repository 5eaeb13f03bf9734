#include "search/quiesce.h"

#include "eval/endgame.h"
#include "eval/eval.h"
#include "position/attack.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"
#include "position/tables.h"
#include "search/picker.h"
#include "search/records.h"
#include "search/rules.h"

namespace {

constexpr int delta_margin = 50;
constexpr int en_passant_victim = 100;

bool is_corner(int square) {
  return square == 0x44 || square == 0x4b || square == 0xb4 || square == 0xbb;
}

// A bare king in a corner whose every neighbour is attacked, not in check:
// stalemate, which the stand pat would not see.
bool corner_king_stalemated(const board& b) {
  const int side = b.side_to_move;
  if (b.piece_count[side] != 1 || b.pawn_count[side] != 0) return false;
  const int king = b.piece_list[side][0];
  if (!is_corner(king)) return false;
  for (int i = 0; king_steps[i] != 0; ++i) {
    const int t = king + king_steps[i];
    if (b.cells[t] != piece_off_board && !attack_square_by_colour(b, side ^ 1, t)) return false;
  }
  return true;
}

// The value delta pruning credits a move with: the delta base plus the man
// on its destination, a pawn for en passant.
int delta_value(const board& b, move m, int delta_base) {
  const int victim = b.cells[index64_to_square[move_to64(m)]];
  int value = delta_base + see_piece_value[victim];
  if (victim == piece_empty && move_kind(m) == move_kind_en_passant) value += en_passant_victim;
  return value;
}

// Delta pruning may drop the move when its credited value is at most alpha.
bool delta_prunable(board& b, move m) {
  return !search_delta_exempt(m, b) && !move_gives_check(b, m);
}

}  // namespace

bool search_delta_exempt(move m, const board& b) {
  const int side = b.side_to_move;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  if (piece_is_pawn(b.cells[from]) && square_relative_row(to, side) >= 10) return true;
  const int victim = move_kind(m) == move_kind_en_passant ? pawn_code[side ^ 1] : b.cells[to];
  if ((victim & kind_queen) == kind_queen) return true;
  return piece_is_pawn(victim) && square_relative_row(to, side) <= 5;
}

int search_quiesce(board& b, int alpha, int beta, int depth, int height, move* pv) {
  int value;
  if (search_node_opening(b, height, alpha, beta, pv, value)) return value;

  checker_set checkers;
  attack_checkers(b, checkers);
  const bool in_check = checkers.count > 0;
  if (in_check) ++depth;
  if (height >= search_max_height) return eval_position(b);

  const int entry_alpha = alpha;
  int best = score_none;
  int delta_base = 0;
  if (!in_check) {
    if (corner_king_stalemated(b)) return eval_draw_value(b);
    const int stand_pat = eval_position(b);
    best = stand_pat;
    if (stand_pat > alpha) {
      if (stand_pat >= beta) return stand_pat;
      alpha = stand_pat;
    }
    delta_base = stand_pat + delta_margin;
  }
  const bool zero_window = !in_check && beta == entry_alpha + 1;
  // In a zero-window node best stays at or below alpha. A capture whose
  // credited value is at most best is pruned below without raising it, so
  // whether it is sound or legal changes nothing: the picker drops it before
  // its exchange and legality tests. (Quiet checks are never pruned.)
  move_picker picker;
  auto pruned_unchanged = [&](move m) {
    return zero_window && picker.state == serve_qs_capture &&
           delta_value(b, m, delta_base) <= best && delta_prunable(b, m);
  };
  order_picker_init_quiesce(picker, b, checkers, depth >= 0);
  move child[pv_capacity];
  take_back_record record;
  bool any_move = false;
  for (move m; (m = order_pick_next(picker, pruned_unchanged)) != move_none;) {
    any_move = true;
    if (zero_window) {
      const int optimistic = delta_value(b, m, delta_base);
      if (optimistic <= alpha && delta_prunable(b, m)) {
        search_note_pruned(optimistic, best, pv);
        continue;
      }
    }
    move_play(b, record, m);
    const int v = -search_quiesce(b, -beta, -alpha, depth - 1, height + 1, child);
    move_take_back(b, record, m);
    if (v > best) {
      best = v;
      search_pv_prepend(pv, child, m);
      if (v > alpha) {
        if (v >= beta) return best;
        alpha = v;
      }
    }
  }
  // Only a node in check starts without a value: no evasion means mate.
  return any_move || !in_check ? best : height - score_mate;
}
