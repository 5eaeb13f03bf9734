// The material check of a table: a few probes of positions whose score the
// rules of play fix, so that a file holding another material under the
// table's name (a rook ending named as a queen ending) is found before it
// is used. The check costs at most tb_check_probe_limit probes, whatever
// the table's size.
//
// The positions are drawn from seeded random placements of the table's
// men, all with the first colour (the catalogue's) to move, so every check
// of a table asks the same ones and reads one side's blocks only:
//   - a position one move from mate scores mate in one ply;
//   - a mated position scores mated now, a stalemate a draw;
//   - where neither side has the men to mate (a lone minor piece), every
//     position is a draw.
// The mated positions that the mates lead to would be as good a test, but
// they have the other side to move, and reading the other side's blocks
// too would double the check's cost.
// Damage inside a sound file's blocks is not what this finds: it reads a
// few of a large file's blocks at most.
#pragma once

#include <cstdint>

#include "position/board.h"

// Scores of the check, from the side to move's point of view in plies:
// mate - n for a mate in n plies, -mate + n when mated in n plies, 0 for a
// draw.
constexpr int32_t tb_check_mate = 30000;
constexpr int tb_check_probe_limit = 16;

// Asks the tables for the score of `b`; false when they give none.
using tb_check_probe = bool (*)(const board& b, int32_t* score);

struct tb_check_position {
  board b;
  int32_t score;  // what the rules say the table must answer
};

// Fills `positions` with up to tb_check_probe_limit positions of `table`
// and their scores; returns how many.
int tb_check_sample(int32_t table, tb_check_position* positions);

enum class tb_check_verdict {
  sound,        // every sampled position got its score
  no_value,     // the tables gave no score for a sampled position
  wrong_value,  // a score that is not the rules' (another material, or damage)
};

// The verdict on the answers of `table` through `probe` for its sample; the
// probes stop at the first that fails.
tb_check_verdict tb_check_material(int32_t table, tb_check_probe probe);
