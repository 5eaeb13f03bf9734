/*
 * Runs a position through the text go command and reads the outcome from the shared search
 * globals.
 */
#include "search/bench.h"

#include <cstdio>

#include "frontend/clock.h"
#include "frontend/go.h"
#include "position/board.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/tt.h"

bench_result bench_search(const char* fen, int depth) {
  board_from_fen(game_board, fen);
  // Entries left by an earlier search could change the node count.
  tt_wipe();
  char line[32];
  std::snprintf(line, sizeof line, "go depth %d", depth);
  parse_go(line, clock_now_seconds());
  return {search_stats.nodes, static_cast<move>(search_result.best_move)};
}
