// Shared set-up for the evaluation tests: the engine's start-up tables, the
// evaluation loaders run in the engine's set-up order, option changes that
// rebuild everything, boards from FEN text, and FEN text written back from a
// board, as it stands or colour-flipped or file-mirrored.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "position/board.h"
#include "position/types.h"

// A square of the 16x16 board by file letter and rank number.
constexpr int eval_square(char file, int rank) { return ((rank + 3) << 4) + (file - 'a' + 4); }

// Loads the default option values and runs every loader.
void eval_reset_options();
// Sets options (name, value) and reruns every loader.
void eval_set_options(const std::vector<std::pair<const char*, const char*>>& options);
// A board from FEN text; the game position too when `game` is set (the
// contempt sign and the loaders read it).
board eval_board(const std::string& fen, bool game = false);
// The static evaluation of a FEN position.
int eval_fen(const std::string& fen);

// Every legal move of the side to move.
std::vector<move> eval_legal_moves(const board& b);
// True when the side to move is in check.
bool eval_in_check(const board& b);

// Positions for whole-evaluation checks: the perft corpus (standard and
// Chess960) and the positions reached from each by a few fixed
// pseudo-random games, those with the side to move in check left out.
const std::vector<std::string>& eval_corpus();
// The moves of those games, per corpus start position.
struct eval_walk {
  std::string start;
  std::vector<move> moves;
};
const std::vector<eval_walk>& eval_walks();

// FEN text of a board (castling rights written as rook-file letters).
std::string eval_fen_of(const board& b);
// The same position with ranks mirrored, colours swapped, side to move and
// castling rights swapped.
std::string eval_colour_flipped_fen(const board& b);
// The same position with files mirrored; only for boards without castling
// rights.
std::string eval_file_mirrored_fen(const board& b);
