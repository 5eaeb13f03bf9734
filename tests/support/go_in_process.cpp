/*
 * Loads a position into the game board, then runs parse_go on a copy of the command while its
 * output is captured.
 */
#include "support/go_in_process.h"

#include <cstdio>

#include "frontend/clock.h"
#include "frontend/go.h"
#include "position/board.h"
#include "support/capture.h"

std::vector<std::string> go_in_process(const std::string& fen, const std::string& go) {
  board_from_fen(game_board, fen.c_str());
  // Static storage lets the lambda use the buffer without a capture.
  static char line[512];
  std::snprintf(line, sizeof line, "%s", go.c_str());
  return capture_stdout_lines([] { parse_go(line, clock_now_seconds()); });
}
