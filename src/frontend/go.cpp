#include "frontend/go.h"

search_limits_record search_limits;

void search_reset() { search_limits = search_limits_record{}; }

void parse_go(char* line) { (void)line; }

void uci_emit_bestmove() {}
