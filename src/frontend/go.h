// The "go" command: search limits, the time budget and the answer.
#pragma once

#include <cstdint>

struct search_limits_record {
  uint8_t no_stop;       // the search must not end on its own stop rules
  uint8_t stop_request;  // a "stop" arrived during the search
};

extern search_limits_record search_limits;

// Clears the records of the previous search.
void search_reset();
// Performs a "go" line (modified in place).
void parse_go(char* line);
// The final statistics, the hash line and the "bestmove" line of the last search.
void uci_emit_bestmove();
