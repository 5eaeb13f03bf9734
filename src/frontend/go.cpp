/*
 * Carries a go line from text to answer. parse_go collects the request in a record of its own,
 * clears the previous search's state, turns the request into search_limits, refreshes the
 * option-based settings and runs search_iterate. The outcome is left in search_result, from which
 * uci_emit_bestmove writes the answer, either at once or, when the answer is delayed, on a later
 * call. The game position must be set before, since the legal moves, the choice of clock and the
 * contempt are taken from it.
 */
#include "frontend/go.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "eval/weights.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/report.h"
#include "frontend/time_budget.h"
#include "frontend/uci.h"
#include "frontend/util.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/see.h"
#include "search/history.h"
#include "search/iterate.h"
#include "search/root.h"
#include "search/stats.h"

search_limits_record search_limits;

namespace {

// What one go line asks for; times in seconds, -1 when absent. The clocks
// carry flags of their own: a negative clock is no time left, not an absent one.
struct go_request {
  double wtime, btime, winc, binc, movetime;
  bool has_wtime, has_btime;
  int movestogo, depth, mate;
  bool infinite, ponder;
  move_list searchmoves;
};

double read_seconds(const char* text) { return static_cast<double>(my_parse_int64(text)) * 0.001; }

// Adds the move of `token` to the searchmoves when it is a legal move of the
// game position not yet listed; false when the token is no move at all.
bool add_search_move(go_request& request, const move_list& legal, const char* token) {
  const move m = move_parse(token, game_board);
  if (m == move_none) return false;
  // An illegal or repeated move is passed over but still returns true, so the list goes on; only
  // an unreadable token ends it.
  if (move_list_contains(legal, m) && !move_list_contains(request.searchmoves, m))
    move_list_add(request.searchmoves, m);
  return true;
}

const char* next_argument() {
  const char* argument = std::strtok(nullptr, " ");
  if (argument == nullptr) my_exit_error("parse_go(): missing argument\n");
  return argument;
}

void read_clock(double& time, bool& given) {
  time = read_seconds(next_argument());
  given = true;
}

// The game position's legal moves: the searchmoves are checked against
// them, and without searchmoves they are the root moves.
move_list legal_moves;

void read_go_line(char* line, go_request& request) {
  std::strtok(line, " ");  // "go"
  const char* token = std::strtok(nullptr, " ");
  while (token != nullptr) {
    if (text_equal(token, "binc")) request.binc = read_seconds(next_argument());
    else if (text_equal(token, "btime")) read_clock(request.btime, request.has_btime);
    else if (text_equal(token, "depth")) request.depth = my_parse_int(next_argument());
    else if (text_equal(token, "infinite")) request.infinite = true;
    else if (text_equal(token, "mate")) request.mate = my_parse_int(next_argument());
    else if (text_equal(token, "movestogo")) request.movestogo = my_parse_int(next_argument());
    else if (text_equal(token, "movetime")) request.movetime = read_seconds(next_argument());
    else if (text_equal(token, "nodes")) my_parse_int64(next_argument());  // no node limit
    else if (text_equal(token, "ponder")) request.ponder = true;
    else if (text_equal(token, "searchmoves")) {
      // For "searchmoves e2e4 depth 5", e2e4 is consumed as a move, then depth fails to parse as
      // one and stops the loop with token still holding it.
      while ((token = std::strtok(nullptr, " ")) != nullptr && add_search_move(request, legal_moves, token)) {
      }
      continue;  // the token that ended the list is tested as a keyword
    } else if (text_equal(token, "wtime")) read_clock(request.wtime, request.has_wtime);
    else if (text_equal(token, "winc")) request.winc = read_seconds(next_argument());
    token = std::strtok(nullptr, " ");
  }
}

void set_depth_limit(const go_request& request) {
  // A depth takes precedence over a mate distance; with neither, the zero set by search_reset
  // leaves the depth unlimited.
  if (request.depth >= 0) {
    search_limits.depth_limited = 1;
    search_limits.depth_limit = request.depth;
  } else if (request.mate >= 0) {
    // Mate in n takes n own moves and n - 1 replies, so mate 3 gives a limit of 2 * 3 - 1 = 5.
    search_limits.depth_limited = 1;
    // Twice a huge mate distance would overflow; any limit beyond the
    // deepest iteration means the same.
    search_limits.depth_limit = static_cast<int32_t>(std::min<int64_t>(2 * int64_t{request.mate} - 1, INT32_MAX));
  }
}

void set_time_limit(const go_request& request, double read_time) {
  const bool white = game_board.side_to_move == 0;
  const go_clock clock = {white ? request.has_wtime : request.has_btime, white ? request.wtime : request.btime,
                          white ? request.winc : request.binc, request.movetime, request.movestogo};
  // The default allocation of 100 gives 1.2, or 1.6 with the Ponder option on; the option decides
  // here, not the word ponder on the go line.
  const double factor = option_read_int("Time Allocation") * (option_read_flag("Ponder") ? 0.016 : 0.012);
  const time_budget budget = time_budget_compute(clock, factor);
  search_limits.time_limited = budget.limited;
  search_limits.soft_time = budget.soft;
  search_limits.hard_time = budget.hard;
  search_limits.answer_due = budget.deadline;
  // Read at 50.0 with a hard limit of 2.0, the line must be answered by 52.0, however long the
  // preparation took.
  search_limits.answer_deadline = budget.deadline ? read_time + budget.hard : 0.0;
}

}  // namespace

// Must run before the limit setters: set_depth_limit writes only when there is a limit, so one
// left from the last search would otherwise survive.
void search_reset() {
  search_limits.root_moves.count = 0;
  search_limits.no_stop = 0;
  search_limits.infinite = 0;
  search_limits.depth_limited = 0;
  search_limits.time_limited = 0;
  search_limits.abort_allowed = 0;
  search_limits.stop_request = 0;
  search_limits.depth_limit = 0;
  search_limits.soft_time = 0.0;
  search_limits.hard_time = 0.0;
  search_limits.answer_due = 0;
  search_limits.answer_deadline = 0.0;
  search_limits.last_report_time = 0.0;
  search_limits.poll_countdown = search_poll_interval;
  search_limits.poll_interval = search_poll_interval;
  search_stats_reset();
  search_result_reset();
}

void go_refresh_settings() {
  eval_apply_options();
  see_init_values();
}

void parse_go(char* line, double read_time) {
  // The record is static and keeps its values between calls, so each field is put back to absent
  // before the line is read.
  static go_request request;
  request.wtime = request.btime = request.winc = request.binc = request.movetime = -1.0;
  request.movestogo = request.depth = request.mate = -1;
  request.has_wtime = request.has_btime = false;
  request.infinite = request.ponder = false;
  request.searchmoves.count = 0;
  movegen_legal_list(game_board, legal_moves);
  read_go_line(line, request);

  search_reset();
  set_depth_limit(request);
  set_time_limit(request, read_time);
  search_limits.no_stop = request.infinite || request.ponder;
  search_limits.infinite = request.infinite;
  uci_state.searching = 1;
  uci_state.delay_bestmove = request.infinite || request.ponder;
  uci_state.bestmove_pending = 0;
  // If no listed move was legal, the search falls back to the full list rather than starting from
  // an empty root.
  order_list_copy(search_limits.root_moves, request.searchmoves.count > 0 ? request.searchmoves : legal_moves);

  go_refresh_settings();
  search_iterate();
  search_refresh_stats();

  uci_state.searching = 0;
  // Takes delay_bestmove as it stands after the search, so a change made to it meanwhile decides
  // whether the answer goes out now.
  uci_state.bestmove_pending = uci_state.delay_bestmove;
  if (!uci_state.bestmove_pending) uci_emit_bestmove();
}

void uci_emit_bestmove() {
  report_statistics();
  report_hashfull();
  // Without a best move the placeholder a1a1 is still sent, so the command gets an answer.
  const move best = static_cast<move>(search_result.best_move);
  char best_text[8];
  if (best == move_none)
    std::strcpy(best_text, "a1a1");
  else
    move_format(best, best_text, sizeof best_text);
  const move* pv = search_result.best_pv;
  // A ponder move is named only if the stored line starts with the chosen move and goes on with a
  // real reply.
  if (pv[0] != 0 && pv[0] == best && move_is_real(pv[1])) {
    char ponder_text[8];
    move_format(pv[1], ponder_text, sizeof ponder_text);
    uci_emit_line("bestmove %s ponder %s", best_text, ponder_text);
  } else {
    uci_emit_line("bestmove %s", best_text);
  }
}
