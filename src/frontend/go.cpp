#include "frontend/go.h"

search_limits_record search_limits;

void search_reset() {
  search_limits = search_limits_record{};
  search_limits.poll_countdown = search_poll_interval;
  search_limits.poll_interval = search_poll_interval;
}

void parse_go(char* line) { (void)line; }

void uci_emit_bestmove() {}
