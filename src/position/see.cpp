/*
 * Plays out the captures on one square without changing the board: each side's attackers sit in a
 * sorted list, and every capture pops one from the end. see_move_value builds both lists and hands
 * over to see_exchange_gain, which calls itself for the other side in turn. As the cells stay as
 * they were, a slider behind a capturer is listed only when that capturer is used. see_init_values
 * must run first.
 */
#include "position/see.h"

#include <algorithm>
#include <cassert>

#include "frontend/options.h"
#include "position/attack.h"
#include "position/notation.h"
#include "position/tables.h"

int32_t see_piece_value[256];
eval_score_pair eval_contempt_draw;

void see_init_values() {
  std::fill(std::begin(see_piece_value), std::end(see_piece_value), -1);
  see_piece_value[piece_empty] = 0;
  see_piece_value[piece_off_board] = 0;
  constexpr int values[6] = {100, 325, 325, 500, 1000, see_king_value};
  // The codes alternate white and black, so i >> 1 gives both colours one value: 6 and 7 are the
  // rooks, 500.
  for (int i = 0; i < 12; ++i) see_piece_value[piece_codes12[i]] = values[i >> 1];

  const int contempt = option_read_clamped("Contempt Factor");
  eval_contempt_draw = {
      eval_saturate(game_board.side_to_move == colour_black ? -contempt : contempt), 0};
}

void see_list_insert(see_attacker_list& list, int square, const board& b) {
  assert(list.count < see_list_capacity);
  const int code = b.cells[square];
  int i = list.count;
  // Within a colour, codes rise from pawn to king, so sorting by code puts the cheapest man last.
  while (i > 0 && b.cells[list.entries[i - 1]] < code) {
    list.entries[i] = list.entries[i - 1];
    --i;
  }
  list.entries[i] = square;
  ++list.count;
}

void see_list_remove(see_attacker_list& list, int index) {
  --list.count;
  for (int i = index; i < list.count; ++i) list.entries[i] = list.entries[i + 1];
}

void see_collect_attackers(const board& b, see_attacker_list& list, int target, int colour) {
  attack_visit_attackers(b, b.piece_list[colour], target, [&](int from) {
    see_list_insert(list, from, b);
    return true;
  });
  // For a white attacker of e4 (0x78) this is e3 (0x68), and its neighbours f3 and d3 are the pawn
  // squares.
  const int pawn_origin = target - pawn_step[colour];
  if (b.cells[pawn_origin + 1] == pawn_code[colour]) see_list_insert(list, pawn_origin + 1, b);
  if (b.cells[pawn_origin - 1] == pawn_code[colour]) see_list_insert(list, pawn_origin - 1, b);
}

void see_list_add_hidden(see_attacker_list lists[2], const board& b, int square, int target) {
  const int step = delta_line_step[delta_index(target - square)];
  if (step == 0) return;
  int s = square - step;
  while (b.cells[s] == piece_empty) s -= step;
  // The off-board code has no slider bit, so the edge ends the walk empty.
  const int code = b.cells[s];
  if (step_slider_bits(step) & code) see_list_insert(lists[piece_colour(code)], s, b);
}

int see_exchange_gain(see_attacker_list lists[2], const board& b, int side, int target, int victim) {
  see_attacker_list& own = lists[side];
  if (own.count == 0) return 0;
  const int attacker = own.entries[--own.count];
  see_list_add_hidden(lists, b, attacker, target);
  // Taking a king ends the exchange; the 10000 makes the king's own capture before it come out as
  // 0, so a king never gains by taking a defended man.
  if (victim == see_king_value) return see_king_value;

  int value = see_piece_value[b.cells[attacker]];
  int gain = victim;
  if (value == see_piece_value[white_pawn] && square_on_last_rank[target]) {
    // The capturing pawn promotes: it stands there as a queen.
    value = see_piece_value[white_queen];
    gain = victim + see_piece_value[white_queen] - see_piece_value[white_pawn];
  }
  const int result = gain - see_exchange_gain(lists, b, side ^ 1, target, value);
  // A side may decline: a rook taking a pawn guarded by a pawn makes 100 - 500 = -400, which
  // becomes 0.
  return std::max(result, 0);
}

int see_move_value(const board& b, move m) {
  const int kind = move_kind(m);
  if (kind == move_kind_castle) return 0;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  const int mover = b.cells[from];
  const int mover_colour = piece_colour(mover);
  const int other_colour = mover_colour ^ 1;
  const int arriving = kind == move_kind_promotion ? move_promotion_piece(m) : mover;
  const int arriving_value = see_piece_value[arriving];

  see_attacker_list lists[2];
  lists[0].count = 0;
  lists[1].count = 0;
  // The mover still stands on its square and blocks the line, so a slider behind it has to be
  // added by hand.
  see_list_add_hidden(lists, b, from, to);

  int gain = see_piece_value[b.cells[to]];
  if (kind == move_kind_promotion) {
    gain += arriving_value - see_piece_value[white_pawn];
  } else if (kind == move_kind_en_passant) {
    // The destination is empty here, so the pawn taken was not counted above; its removal can also
    // open a line.
    gain += see_piece_value[white_pawn];
    see_list_add_hidden(lists, b, to - pawn_step[mover_colour], to);
  }

  see_collect_attackers(b, lists[other_colour], to, other_colour);
  if (lists[other_colour].count == 0) return gain;

  see_attacker_list& own = lists[mover_colour];
  see_collect_attackers(b, own, to, mover_colour);
  // A pawn that pushes does not attack its destination, so the loop may find nothing.
  for (int i = 0; i < own.count; ++i) {
    if (own.entries[i] == from) {
      see_list_remove(own, i);  // the mover has already captured
      break;
    }
  }
  // This first capture is not optional, so the result may be negative: a queen taking a pawn
  // guarded once gives 100 - 1000 = -900.
  return gain - see_exchange_gain(lists, b, other_colour, to, arriving_value);
}
