// The endgame tablebase binding: starts the access layer from the option
// NalimovPath, gives it a cache of NalimovCache megabytes, and gives the
// node search the tablebase score of positions with few men.
//
// Scores are from the side to move's point of view with mate distances in
// plies from the probed position: a win in n moves scores 30000 - (2n - 1),
// a loss in n moves -30000 + 2n, a draw the draw value of the evaluation.
// Positions with more than four men a side, more men than the largest
// tables found, or castling rights (the tables know no castling) are never
// looked up.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "tablebase/access.h"

// Largest number of men of any table found; 0 without tables.
extern int32_t tb_men_available;
// The cache buffer handed to the access layer, or null (also while tables
// exist, when the layer allocates its cache itself).
extern void* tb_cache_buffer;

// The one-time set-up: no tables and no buffer, then tb_load_path and
// tb_cache_alloc.
void tb_setup();
// Starts the access layer from the directories of NalimovPath.
void tb_load_path();
// With tables found, a cache of NalimovCache megabytes (held inside its
// declared range) for the access layer: in a buffer allocated here when the
// layer keeps its cache in one, else of the layer's own; ends the process
// when the layer refuses it. Callers release an earlier buffer first.
void tb_cache_alloc();
// Frees the cache buffer, if any.
void tb_cache_release();

// The ten material counts of a board in the access layer's order: white's
// pawns, knights, bishops, rooks, queens, then black's.
void tb_board_counts(const board& b, int32_t counts[10]);

// Where the access layer holds a board's position: the table of its
// material, the side to move in the table's colours, and whether the
// colours are exchanged (the table's first colour is black).
struct tb_lookup {
  int32_t table;
  int32_t side;
  bool invert;
};
// The lookup of a board's material; false when no table of the catalogue
// has it.
bool tb_board_lookup(const board& b, tb_lookup& lookup);
// The index of the board's position through its table's index function.
uint64_t tb_board_index(const board& b, const tb_lookup& lookup, tb_index_function index_of);

// True, with the score in *value, when the tablebases know the position;
// false (value untouched) otherwise.
bool tb_probe_position(const board& b, int* value);
