// The staged move picker of one search node: order_pick_next hands out the
// node's legal moves one at a time, generating each group (hash move, good
// captures, killers, quiet moves, postponed captures; or the quiescence
// groups) only when the one before is used up, and reports with each move an
// ordering value (16384, or the history success ratio of a quiet move).
// Set-up: order_picker_init_full (node not in check), order_picker_init_given
// (the caller's ordered legal evasions), order_picker_init_quiesce.
#pragma once

#include <cstdint>

#include "position/attack.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position/see.h"
#include "position/types.h"
#include "search/history.h"

// Serving modes: the tests each move of the current group goes through.
enum order_serve : int32_t {
  serve_given = 1,
  serve_qs_evasion = 2,
  serve_hash = 3,
  serve_capture = 4,
  serve_postponed = 5,
  serve_killer = 6,
  serve_quiet = 7,
  serve_qs_capture = 8,
  serve_qs_check = 9,
};

// Value reported for every move not served in history order.
constexpr int order_plain_value = 16384;

// Lives in its node's frame and is set up by one of the init calls; it is
// never value-initialised, since its lists are large.
struct move_picker {
  int32_t hash_move;
  int32_t killer1;
  int32_t killer2;
  int32_t stage_index;  // next cell of order_stage_table
  int32_t state;        // serving mode of `current`
  int32_t list_pos;     // next move of `current`
  int32_t value;        // ordering value of the last move served
  board* position;      // the node's board: played on for tests, always restored
  const checker_set* checkers;
  move_list current;
  move_list postponed;
};

// What every full-width picker starts from: the node's board and checkers,
// its hash move and the killers of its height.
inline void order_picker_init_node(move_picker& p, board& b, const checker_set& checkers,
                                   move hash_move, int height) {
  p.hash_move = hash_move;
  p.killer1 = order_killers[height][0];
  p.killer2 = order_killers[height][1];
  p.position = &b;
  p.checkers = &checkers;
}

// Full-width node not in check: hash move, good captures, killers of the
// height, quiet moves, postponed moves.
inline void order_picker_init_full(move_picker& p, board& b, const checker_set& checkers,
                                   move hash_move, int height) {
  order_picker_init_node(p, b, checkers, hash_move, height);
  p.stage_index = stage_start_full;
  p.list_pos = 0;
  p.current.count = 0;
}

// Full-width node in check: the legal evasions, ordered by order_move_score,
// served as they stand. Returns the number of evasions.
int order_picker_init_given(move_picker& p, board& b, const checker_set& checkers,
                            move hash_move, int height);

void order_picker_init_quiesce(move_picker& p, board& b, const checker_set& checkers,
                               bool with_checks);

// Fills `current` with the group of the next stage code and sets the serving
// mode; false at the end of the sequence (the stage index then stays on the
// end code, so every later call ends too).
bool order_run_next_stage(move_picker& p);
bool order_hash_move_fits(const board& b, move m);
bool order_killer_fits(const board& b, move m);

// The legality test of a pseudo-legal move in a position not in check, and
// of an evasion produced without the legal filter.
inline bool order_move_legal(board& b, move m) { return move_pseudo_is_legal(b, m); }

// Whether a move taken from `current` is served (true), or dropped or
// postponed (false).
inline bool order_serve_test(move_picker& p, move m) {
  board& b = *p.position;
  switch (p.state) {
    case serve_given:
      return true;
    case serve_hash:
      return order_hash_move_fits(b, m) && order_move_legal(b, m);
    case serve_capture:
      if (m == p.hash_move) return false;
      if (!order_capture_is_sound(b, m)) {
        p.postponed.moves[p.postponed.count++] = m;
        return false;
      }
      return order_move_legal(b, m);
    case serve_killer:
      if (m == p.hash_move || !order_killer_fits(b, m)) return false;
      return order_move_legal(b, m);
    case serve_quiet:
      if (m == p.hash_move || m == p.killer1 || m == p.killer2) return false;
      if (!order_move_legal(b, m)) return false;
      p.value = history_success_ratio(history_index(m, b));
      return true;
    case serve_qs_capture:
      if (order_is_underpromotion(m) || !order_capture_is_sound(b, m)) return false;
      return order_move_legal(b, m);
    case serve_qs_check:
      if (move_kind(m) != move_kind_castle && see_move_value(b, m) < 0) return false;
      return order_move_legal(b, m);
    default:  // serve_postponed, serve_qs_evasion
      return order_move_legal(b, m);
  }
}

// Whether the moves of the serving mode come from the picker's own
// generators, and so fit the position; the hash move and the killers come
// from the tables and the given list from the caller.
inline bool order_serves_generated(int state) {
  return state != serve_hash && state != serve_killer && state != serve_given;
}

// The next move to search, or 0 when the node has no more; sets p.value.
// Each generated move is first shown to `caller_skips`: a move it takes is
// dropped before the serving mode's tests, for a caller that would prune it
// unsearched, its node unchanged by it, whatever those tests say.
template <typename Skip>
inline move order_pick_next(move_picker& p, Skip caller_skips) {
  for (;;) {
    while (p.list_pos >= p.current.count) {
      if (!order_run_next_stage(p)) return move_none;
    }
    const move m = p.current.moves[p.list_pos++];
    p.value = order_plain_value;
    if (order_serves_generated(p.state) && caller_skips(m)) continue;
    if (order_serve_test(p, m)) return m;
  }
}

inline move order_pick_next(move_picker& p) {
  return order_pick_next(p, [](move) { return false; });
}
