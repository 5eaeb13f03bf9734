/*
 * Fills the picker's `current` list one group at a time and checks whether a remembered move
 * belongs to the position. An init call sets stage_index; order_run_next_stage then reads the
 * stage code there, fills the list and sets `state`, which tells order_serve_test what each move
 * must still pass. Moves in these lists may still be illegal: legality is tested only on serving,
 * except for the given list, which is legal from the start.
 */
#include "search/picker.h"

#include "position/tables.h"

namespace {

// Captures and promotions, then en passant (higher file first), by most
// valuable victim and least valuable attacker.
void fill_captures(move_picker& p) {
  board& b = *p.position;
  move_list& list = p.current;
  list.count = 0;
  movegen_tactical(b, list);
  movegen_en_passant(b, list);
  for (int i = 0; i < list.count; ++i)
    list.values[i] = static_cast<int16_t>(order_victim_attacker(b, list.moves[i]));
  order_sort_list(list);
}

// Hash move and killers stay in this list; order_serve_test drops them by comparing codes, so a
// move served earlier is not served twice.
void fill_quiet(move_picker& p) {
  board& b = *p.position;
  move_list& list = p.current;
  list.count = 0;
  movegen_quiet(b, list);
  movegen_castles(b, list);
  for (int i = 0; i < list.count; ++i)
    list.values[i] =
        static_cast<int16_t>(history_score[history_index(list.moves[i], b)] + order_quiet_base);
  order_sort_list(list);
}

// These evasions have not passed the legal filter, so serving tests each one.
void fill_qs_evasions(move_picker& p) {
  board& b = *p.position;
  move_list& list = p.current;
  movegen_evasions(b, list, *p.checkers, false, false);
  for (int i = 0; i < list.count; ++i) {
    const move m = list.moves[i];
    // En passant and promotion pushes land on an empty square, so the kind test catches what the
    // destination test would miss.
    const bool tactical = move_kind(m) != move_kind_normal ||
                          b.cells[index64_to_square[move_to64(m)]] != piece_empty;
    list.values[i] =
        static_cast<int16_t>(tactical ? order_victim_attacker(b, m) : order_quiet_base);
  }
  order_sort_list(list);
}

void fill_qs_checks(move_picker& p) {
  p.current.count = 0;
  movegen_quiet_checks(*p.position, p.current);
  movegen_castle_checks(*p.position, p.current);
}

void fill_one_or_two(move_list& list, move first, move second) {
  list.count = 0;
  if (first != move_none) list.moves[list.count++] = first;
  if (second != move_none) list.moves[list.count++] = second;
}

bool list_holds(const move_list& list, move m) {
  for (int i = 0; i < list.count; ++i)
    if (list.moves[i] == m) return true;
  return false;
}

// Castling, promotions and en passant are recognised only by finding them
// among the generated moves of their kind.
[[gnu::noinline]] bool special_move_generated(const board& b, move m) {
  move_list list;
  list.count = 0;
  switch (move_kind(m)) {
    case move_kind_castle: {
      // Compares the low three bits of the two squares: 4 to 6 gives wing 0, 4 to 2 gives wing 1.
      const int wing = (move_to64(m) & 7) > (move_from64(m) & 7) ? 0 : 1;
      return movegen_castle_move(b, wing) == m;
    }
    case move_kind_en_passant:
      movegen_en_passant(b, list);
      break;
    default:
      movegen_tactical(b, list);
      break;
  }
  return list_holds(list, m);
}

// A normal move of a man of the side to move by its rules of movement, onto
// a square free of its own men (and empty when `quiet_only`).
bool normal_move_fits(const board& b, move m, bool quiet_only) {
  const int side = b.side_to_move;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  const int piece = b.cells[from];
  const int target = b.cells[to];
  // side + 1 is the colour bit, 1 for side 0 and 2 for side 1, so an empty origin fails here too.
  if ((piece & (side + 1)) == 0) return false;
  if (target & (side + 1)) return false;
  if (quiet_only && target != piece_empty) return false;
  if (!piece_is_pawn(piece)) {
    return (delta_attack_mask[to - from + delta_offset] & piece) != 0 &&
           attack_path_clear(b, from, to);
  }
  // A pawn reaching the last rank must carry a promotion kind, so a normal code for it is refused.
  if (square_on_last_rank[to]) return false;
  const int step = pawn_step[side];
  if (target == piece_empty) {
    if (to == from + step) return true;
    const bool on_second_rank = (square_row(from) ^ rank_flip[side]) == 5;
    return to == from + 2 * step && on_second_rank && b.cells[from + step] == piece_empty;
  }
  // Own men were refused above, so the occupied target is an enemy and only the two diagonal steps
  // fit.
  return to == from + step - 1 || to == from + step + 1;
}

}  // namespace

// Bits 12-13 of a normal move's code are 0; a code with them set is no
// move of the generators, whatever its squares.
constexpr int promotion_bits = 0x3000;

bool order_hash_move_fits(const board& b, move m) {
  if (move_kind(m) != move_kind_normal) return special_move_generated(b, m);
  if (m & promotion_bits) return false;
  return normal_move_fits(b, m, false);
}

// A remembered quiet move may be a capture in this position; it is then refused, since the capture
// and postponed stages cover it.
bool order_killer_fits(const board& b, move m) {
  switch (move_kind(m)) {
    case move_kind_castle:
      return special_move_generated(b, m);
    case move_kind_normal:
      return (m & promotion_bits) == 0 && normal_move_fits(b, m, true);
    default:
      return false;
  }
}

// True does not promise a move: the new list may be empty, and order_pick_next then calls again.
bool order_run_next_stage(move_picker& p) {
  const int code = order_stage_table[p.stage_index];
  p.list_pos = 0;
  switch (code) {
    case stage_hash:
      fill_one_or_two(p.current, static_cast<move>(p.hash_move), move_none);
      p.state = serve_hash;
      break;
    case stage_captures:
      fill_captures(p);
      // Must be emptied before the first capture is served, because order_serve_test appends
      // unsound captures to it.
      p.postponed.count = 0;
      p.state = serve_capture;
      break;
    // Postponed captures were set aside before their legality test, so serve_postponed still
    // applies it; they keep the capture order.
    case stage_postponed:
      // Only the moves: the capture stage never gives postponed moves values.
      p.current.count = p.postponed.count;
      for (int i = 0; i < p.postponed.count; ++i) p.current.moves[i] = p.postponed.moves[i];
      p.state = serve_postponed;
      break;
    case stage_killers:
      fill_one_or_two(p.current, static_cast<move>(p.killer1), static_cast<move>(p.killer2));
      p.state = serve_killer;
      break;
    case stage_quiet:
      fill_quiet(p);
      p.state = serve_quiet;
      break;
    case stage_qs_evasions:
      fill_qs_evasions(p);
      p.state = serve_qs_evasion;
      break;
    case stage_qs_captures:
      fill_captures(p);
      p.state = serve_qs_capture;
      break;
    case stage_qs_checks:
      fill_qs_checks(p);
      p.state = serve_qs_check;
      break;
    default:
      // The end of the sequence, or a cell that holds no stage: stay here.
      p.current.count = 0;
      return false;
  }
  ++p.stage_index;
  return true;
}

int order_picker_init_given(move_picker& p, board& b, const checker_set& checkers,
                            move hash_move, int height) {
  order_picker_init_node(p, b, checkers, hash_move, height);
  movegen_legal_evasions(b, p.current, checkers);
  order_score_list(p.current, hash_move, b, height);
  order_sort_list(p.current);
  // The list is already filled, so the index starts one past the stage's own cell and the state is
  // set by hand.
  p.stage_index = stage_start_list + 1;
  p.state = serve_given;
  p.list_pos = 0;
  return p.current.count;
}

// Hash move and killers stay unset, as no quiescence serving mode reads them. The picker keeps
// pointers to the board and the checkers, so both must outlive it.
void order_picker_init_quiesce(move_picker& p, board& b, const checker_set& checkers,
                               bool with_checks) {
  p.position = &b;
  p.checkers = &checkers;
  if (checkers.count != 0)
    p.stage_index = stage_start_qs_evasions;
  else
    p.stage_index = with_checks ? stage_start_qs_checks : stage_start_qs_captures;
  p.current.count = 0;
  p.list_pos = 0;
}
