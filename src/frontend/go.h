// The "go" command: the search request with its limits, the time budget,
// and the "bestmove" answer.
#pragma once

#include <cstdint>

#include "position/movelist.h"

struct search_limits_record {
  move_list root_moves;   // the "searchmoves", or every legal move
  uint8_t no_stop;        // the search must not end on its own stop rules ("infinite", "ponder")
  uint8_t infinite;       // the go said "infinite": no book
  uint8_t depth_limited;
  int32_t depth_limit;    // the deepest iteration allowed
  uint8_t time_limited;
  double soft_time;       // seconds: the budget the iteration stop rules measure against
  double hard_time;       // seconds: the poll ends the search here
  uint8_t answer_due;     // a move time: the answer must be written before answer_deadline
  double answer_deadline; // clock seconds: the reading of the go line plus the move time
  uint8_t abort_allowed;  // the first iteration is complete: the poll may abandon one
  uint8_t stop_request;   // a "stop" arrived during the search
  int32_t poll_countdown; // nodes left until the next poll
  int32_t poll_interval;  // nodes between two polls
  double last_report_time;  // elapsed seconds at the last periodic statistics line
};

extern search_limits_record search_limits;

// Nodes between two polls of the input and the clock.
constexpr int32_t search_poll_interval = 10000;

// Clears the records of the previous search.
void search_reset();
// The per-search refreshes from the options: evaluation weights, contempt
// and exchange values.
void go_refresh_settings();
// Performs a "go" line (modified in place) read at `read_time`
// (clock_now_seconds); a move time counts from then.
void parse_go(char* line, double read_time);
// The final statistics, the hash line and the "bestmove" line of the last search.
void uci_emit_bestmove();
