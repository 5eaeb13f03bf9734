// The endgame tablebase binding as the node search sees it: a probe that
// gives the tablebase score of a position (node-relative, mate distances in
// plies from the probed position) or refuses it. No tables are bound yet,
// so every probe is refused.
#pragma once

#include <cstdint>

#include "position/board.h"

// Largest number of men of any table found; 0 without tables.
extern int32_t tb_men_available;

// True, with the score in *value, when the tablebases know the position;
// false (value untouched) otherwise.
bool tb_probe_position(const board& b, int* value);
