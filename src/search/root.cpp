/*
 * Searches the root moves and keeps the root table sorted as results come in. search_prepare_root
 * must run first: it loads the settings and fills the table that search_root_pass walks. Unless
 * the full window is asked for throughout, only the first multipv moves get it; later ones face a
 * zero window and are searched again if they beat it. Results reach the globals root_table and
 * search_result while the pass is still running.
 */
#include "search/root.h"

#include <cstring>

#include "frontend/go.h"
#include "frontend/output.h"
#include "frontend/report.h"
#include "position/attack.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/see.h"
#include "position/tables.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/node.h"
#include "search/records.h"
#include "search/settings.h"
#include "search/stats.h"
#include "search/tt.h"

namespace {

// Below the -30000 of a move that failed low and above the sort's -32768 sentinel.
constexpr int root_key_none = -32767;

// Depth outweighs the value: depth 5 with -30000 gives 297680, above depth 4 with 30000, which
// gives 292144.
int root_sort_key(const root_entry& entry) { return entry.depth * 65536 + entry.sort_value; }

// Copies a zero-terminated line behind `first` into `target`.
void pv_store(uint16_t* target, move first, const move* line) {
  target[0] = first;
  int i = 0;
  // The copy stops at i = 254 at the latest, which leaves target[255] for the zero; a longer line
  // is cut.
  for (; line[i] != 0 && i < pv_capacity - 2; ++i) target[i + 1] = line[i];
  target[i + 1] = 0;
}

bool is_seventh_rank_push(const board& b, move m) {
  const int from = index64_to_square[move_from64(m)];
  const int piece = b.cells[from];
  if (!piece_is_pawn(piece)) return false;
  const int to = index64_to_square[move_to64(m)];
  const int colour = piece_colour(piece);
  // Seen from the pawn's own side, row 10 is the seventh rank for both colours; a capture onto it
  // counts too.
  return (square_row(to) ^ rank_flip[colour]) == 10;
}

// A root move is searched one ply deeper when it is the only reply to a
// check, a winning recapture, a safe pawn push to the seventh rank, or a check.
bool root_extends(board& b, move m, bool in_check) {
  if (in_check && root_table.count == 1) return true;
  const int to = index64_to_square[move_to64(m)];
  if (to == b.last_capture_square && see_move_value(b, m) > 0) return true;
  if (is_seventh_rank_push(b, m) && see_move_value(b, m) >= 0) return true;
  return move_gives_check(b, m);
}

// What a root move's value proves against the lower bound of its window: at
// or below it an upper bound, a mate-or-more value a lower bound, else exact.
int root_bound(int value, int lower) {
  if (value <= lower) return bound_upper;
  return value >= 30000 ? bound_lower : bound_exact;
}

void record_entry(root_entry& entry, move m, int depth, int value, int lower, const move* child_pv) {
  entry.move = m;
  entry.depth = depth;
  entry.seldepth = search_stats.seldepth;
  entry.value = value;
  entry.bound = root_bound(value, lower);
  // Moves that failed low tie at -30000, so the stable sort keeps their earlier order; entry.value
  // still holds the real result.
  entry.sort_value = entry.bound == bound_upper ? -30000 : entry.bound == bound_lower ? 30000 : value;
  pv_store(entry.pv, m, child_pv);
  entry.time = search_stats.time;
  entry.nodes = search_stats.nodes;
}

void record_best(move m, int depth, int value, int lower, const move* child_pv) {
  search_result.best_move = m;
  search_result.best_value = value;
  search_result.best_bound = root_bound(value, lower);
  search_result.best_depth = depth;
  pv_store(search_result.best_pv, m, child_pv);
  search_on_new_best();
}

}  // namespace

root_table_record root_table;
search_result_record search_result;

void search_result_reset() {
  search_result_record& r = search_result;
  r.depth = r.move = r.move_index = r.last_value = 0;
  r.value_dropped = r.value_dropped_prev = r.best_changed = r.easy_move = r.should_stop = 0;
  r.best_move = r.best_value = r.best_bound = 0;
  r.best_pv[0] = 0;
}

void search_sort_root_table(root_table_record& table) {
  // The sentinel's key is lower than that of the real entries, so the inner loop needs no index
  // test; its strict comparison leaves equal entries in order.
  root_entry& sentinel = table.entries[table.count];
  sentinel.depth = 0;
  sentinel.sort_value = -32768;
  for (int i = table.count - 2; i >= 0; --i) {
    root_entry taken = table.entries[i];
    const int key = root_sort_key(taken);
    int j = i;
    for (; root_sort_key(table.entries[j + 1]) > key; ++j) table.entries[j] = table.entries[j + 1];
    table.entries[j] = taken;
  }
}

void search_prepare_root(const board& b, const move_list& root_moves) {
  search_settings_load();
  static move_list work;
  order_list_copy(work, root_moves);
  order_canonical_values(work);
  order_sort_list(work);
  move hash_move = 0;
  int lower_depth, upper_depth, lower, upper;
  tt_probe(b.key, &hash_move, &lower_depth, &upper_depth, &lower, &upper);
  order_score_list(work, hash_move, b, 0);
  order_sort_list(work);
  root_table.count = work.count;
  for (int i = 0; i < work.count; ++i) {
    root_entry& entry = root_table.entries[i];
    entry.move = work.moves[i];
    entry.depth = 0;
    entry.sort_value = root_key_none;
  }
}

void search_root_pass(board& b, int depth, bool full_window) {
  // The root counts itself as a node but does not poll; the countdown is checked in the child
  // nodes.
  ++search_stats.nodes;
  --search_limits.poll_countdown;
  if (root_table.count == 0) return;
  checker_set checkers;
  attack_checkers(b, checkers);
  const bool in_check = checkers.count > 0;
  const int multipv = search_settings.multipv;
  int pass_best = score_none;
  move child_pv[pv_capacity];
  take_back_record record;
  // The table is sorted inside this loop. At a depth above the earlier ones, searched entries fill
  // slots 0 to i and the rest keep their order behind them, so each move is met once.
  for (int i = 0; i < root_table.count; ++i) {
    const move m = static_cast<move>(root_table.entries[i].move);
    search_result.depth = depth;
    search_result.move = m;
    search_result.move_index = i;
    search_refresh_stats();
    if (search_stats.time >= 1.0) {
      char text[8];
      move_format(m, text, sizeof text);
      uci_emit_line("info currmove %s currmovenumber %d", text, i + 1);
    }
    const int new_depth = root_extends(b, m, in_check) ? depth : depth - 1;
    move_play(b, record, m);
    int lower, value;
    if (full_window || i < multipv) {
      lower = -30000;
      value = -search_node(b, -30000, 30000, new_depth, 1, child_pv, 0);
    } else {
      // The first multipv slots already hold this pass's best lines, so this is the value to beat.
      // At 20 the child gets the window -21 to -20, and a result above 20 is searched again with
      // the upper limit at 30000.
      lower = root_table.entries[multipv - 1].value;
      value = -search_node(b, -lower - 1, -lower, new_depth, 1, child_pv, 1);
      if (value > lower) {
        search_result.best_changed = 1;
        search_result.easy_move = 0;
        search_result.should_stop = 0;
        value = -search_node(b, -30000, -lower, new_depth, 1, child_pv, 0);
      }
    }
    move_take_back(b, record, m);
    search_refresh_stats();
    record_entry(root_table.entries[i], m, depth, value, lower, child_pv);
    search_sort_root_table(root_table);
    if ((depth >= 2 || i == root_table.count - 1) && (i < multipv || value > lower)) report_multipv();
    if (value > pass_best) {
      // The first move is recorded even when it fails low, so the best result belongs to this
      // depth from then on.
      if (pass_best == score_none || value > lower) record_best(m, depth, value, lower, child_pv);
      pass_best = value;
      if (value >= 30000 && value > lower) return;
    }
  }
  // The moves are taken back by now, so b is the root position the stored line starts from;
  // results at or beyond +-30000 are not stored.
  if (pass_best > -30000 && pass_best < 30000) tt_store_pv(search_result.best_pv, b);
}
