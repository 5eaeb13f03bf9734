// Shared set-up for the tablebase tests: the engine's start-up tables and
// option defaults, the material cache the draw value reads, and boards from
// FEN text.
#pragma once

#include <string>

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
