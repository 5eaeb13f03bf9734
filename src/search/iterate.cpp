#include "search/iterate.h"

#include <algorithm>
#include <cinttypes>

#include "book/book.h"
#include "frontend/clock.h"
#include "frontend/go.h"
#include "frontend/input.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/report.h"
#include "frontend/uci.h"
#include "position/board.h"
#include "position/make_move.h"
#include "search/history.h"
#include "search/records.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/tt.h"

board search_board;

namespace {

constexpr int deepest_iteration = 63;
constexpr int fall_margin = 40;
constexpr int easy_move_margin = 150;

// A move time is a deadline for the answer. The search ends this long
// before it, to cover the clock's millisecond steps, the last poll interval
// and the writing of the answer.
constexpr double answer_margin = 0.003;
// The fewest nodes between two polls while a deadline nears.
constexpr int32_t deadline_poll_floor = 100;

// Seconds until the search must end for its answer to be on time.
double deadline_left() {
  return search_limits.answer_deadline - answer_margin - clock_now_seconds();
}

// Answers from the book when it knows the position: the book move, and the
// book's best reply as the ponder move.
bool search_book_answer() {
  if (!option_read_flag("OwnBook") || search_limits.infinite) return false;
  const move m = book_pick_move(game_board, true);
  if (m == move_none) return false;
  search_timer_start(search_stats.timer);
  static board scratch;
  scratch = game_board;
  take_back_record record;
  move_play(scratch, record, m);
  const move reply = book_pick_move(scratch, false);
  search_result.best_move = m;
  search_result.best_value = 1;
  search_result.best_bound = bound_exact;
  search_result.best_depth = 1;
  search_result.best_pv[0] = m;
  search_result.best_pv[1] = reply;
  search_result.best_pv[2] = 0;
  search_on_new_best();
  report_best_line();
  return true;
}

void iteration_stop_rules(int depth) {
  const search_limits_record& limits = search_limits;
  search_result_record& result = search_result;
  const double t = search_stats.time;
  if (limits.depth_limited && depth >= limits.depth_limit) result.should_stop = 1;
  if (!limits.time_limited) return;
  if (t >= limits.soft_time && !result.value_dropped_prev) result.should_stop = 1;
  if (t >= 0.75 * limits.soft_time && !result.value_dropped_prev) result.should_stop = 1;
  if (t >= 0.5 * limits.soft_time && !result.value_dropped_prev && !result.best_changed)
    result.should_stop = 1;
  if (t >= 0.2 * limits.soft_time && result.easy_move) result.should_stop = 1;
}

void poll_stop_rules() {
  const search_limits_record& limits = search_limits;
  search_result_record& result = search_result;
  const double t = search_stats.time;
  if (limits.depth_limited && result.depth > limits.depth_limit) result.should_stop = 1;
  if (!limits.time_limited) return;
  if (t >= limits.hard_time) result.should_stop = 1;
  if (limits.answer_due && deadline_left() <= 0.0) result.should_stop = 1;
  if (t >= limits.soft_time && !result.value_dropped && !result.value_dropped_prev && result.move_index == 0)
    result.should_stop = 1;
}

// Before a deadline the clock is read more often as it nears: the next poll
// comes after half the nodes that the speed so far fits into the time left,
// at least deadline_poll_floor and at most poll_interval nodes ahead, and
// at the floor until a millisecond has passed. The nodes searched are the
// same; only the clock is read at other nodes. Past the deadline (a search
// that no_stop keeps going) the countdown keeps the normal interval.
void schedule_next_poll() {
  if (!search_limits.answer_due) return;
  const double left = deadline_left();
  if (left <= 0.0) return;
  double ahead = deadline_poll_floor;
  if (search_stats.time > 0.0)
    ahead = std::max(ahead, 0.5 * left * static_cast<double>(search_stats.nodes) / search_stats.time);
  search_limits.poll_countdown =
      static_cast<int32_t>(std::min(ahead, static_cast<double>(search_limits.poll_interval)));
}

bool stop_is_due() {
  return search_limits.stop_request || (search_result.should_stop && !search_limits.no_stop);
}

// One iteration after the other until a stop rule or a stop request ends
// the search; an abandoned iteration throws search_abort out of here.
void search_deepen() {
  search_timer_start(search_stats.timer);
  schedule_next_poll();
  tt_advance_generation();
  order_reset();
  search_board = game_board;
  search_prepare_root(search_board, search_limits.root_moves);
  for (int depth = 1; depth <= deepest_iteration; ++depth) {
    uci_emit_line("info depth %d", depth);
    search_result.value_dropped = 0;
    search_result.best_changed = 0;
    search_board = game_board;
    if (depth == 1)
      search_root_pass_full(search_board, depth);
    else
      search_root_pass(search_board, depth, false);
    search_refresh_stats();
    uci_emit_line("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f tbhits %" PRId64, depth,
                  search_stats.seldepth, search_stats.time * 1000.0, search_stats.nodes, search_stats.nps,
                  search_stats.tb_hits);
    search_close_iteration(depth);
    if (stop_is_due()) return;
  }
}

}  // namespace

void search_iterate() {
  if (search_book_answer()) return;
  search_run_iterations();
}

void search_run_iterations() {
  if (search_limits.root_moves.count <= 1) {
    search_limits.depth_limited = 1;
    search_limits.depth_limit = 4;
  }
  try {
    search_deepen();
  } catch (const search_abort&) {
    search_refresh_stats();
  }
}

void search_close_iteration(int depth) {
  search_limits.abort_allowed = 1;
  if (depth == 1) {
    search_result.easy_move = root_table.count >= 2 && root_table.entries[0].sort_value >=
                                                           root_table.entries[1].sort_value + easy_move_margin;
  } else {
    search_result.value_dropped_prev = search_result.value_dropped;
    search_result.value_dropped = 0;
  }
  search_result.last_value = search_result.best_value;
  iteration_stop_rules(depth);
}

void search_poll() {
  report_progress();
  while (!search_limits.stop_request && uci_poll_input()) uci_handle_command();
  poll_stop_rules();
  if (search_limits.abort_allowed && stop_is_due()) throw search_abort{};
  schedule_next_poll();
}

void search_on_new_best() {
  search_refresh_stats();
  if (search_result.best_depth <= 1) return;
  if (search_result.best_value <= search_result.last_value - fall_margin) {
    search_result.value_dropped = 1;
    search_result.easy_move = 0;
    search_result.should_stop = 0;
  } else {
    search_result.value_dropped = 0;
  }
}
