// Shared set-up for the tablebase tests: the engine's start-up tables and
// option defaults, the material cache the draw value reads, and boards from
// FEN text and FEN text from placements.
#pragma once

#include <string>
#include <vector>

#include "position/board.h"

// Restores the option defaults and rebuilds the material weights and cache
// and the draw contempt from them (the game position is set to `fen` first,
// as the contempt's sign follows its side to move).
void tb_reset_options(const char* game_fen = start_position_fen);
// Sets NalimovPath and rebuilds the binding from it, as an option change
// after the set-up does.
void tb_load_tables(const char* path);
// A board from FEN text.
board tb_board(const std::string& fen);
// The placement field of a FEN text for 64 cells, a1 first, each a man's
// letter or `empty`.
std::string tb_placement_fen(const char* cells, char empty);

// What an engine's output says of its search.
struct search_report {
  std::string last_score;  // "mate 10", "cp 12", ...
  long tbhits = -1;        // from the final statistics line
};
search_report tb_read_search_report(const std::vector<std::string>& lines);
