// The material check of a table: a few probes of positions whose score the
// rules of play fix, so that a file holding another material under the
// table's name (a rook ending named as a queen ending) is found before it
// is used. The check costs at most tb_check_probe_limit probes, whatever
// the table's size.
//
// The positions are drawn from seeded random placements of the table's
// men, all with the first colour (the catalogue's) to move, so every check
// of a table asks the same ones and reads one side's blocks only. The
// engine's move generator sorts each position (tb_check_sort): one move
// from mate, mated, drawn (stalemate, or a lone minor piece), or open, which
// neither mates in one ply nor is mated now.
//
// The library reads a file through the index of the table it is named as.
// A file of another material with the table's arrangement of men (as many
// men per colour, with pawns and like men in the same places) answers each
// position as if its own men stood on the squares of the table's, as the
// 3-men files show; a pawn where the table has a piece, or a pair where it
// has two unlike men, changes the index (the 3-men pawn ending has another
// number of blocks), so such a file answers positions unrelated to the
// table's. For each other material of its arrangement the sample first
// takes a position that the other men would answer against its rules: a
// rook ending with no mate in one where a queen on the rook's square would
// mate, a queen's mate that a rook there has not, a knight where a bishop
// would give check to the king not to move (a position the library answers
// as forbidden, which for a legal position is a wrong value), and the like.
// Then it takes more positions one move from mate, mated positions and
// stalemates, which damaged blocks seldom score right.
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
// The score of a position the tables hold as forbidden (the side not to
// move in check). Every sampled position is legal, so it fits no sort.
constexpr int32_t tb_check_forbidden = tb_check_mate + 1;

// Asks the tables for the score of `b`; false when they give none.
using tb_check_probe = bool (*)(const board& b, int32_t* score);

// What the rules of play say of a position, and so which scores fit it.
enum class tb_check_sort : uint8_t {
  mate_in_one,  // the side to move has a mating move: mate - 1
  mated,        // in check without a legal move: -mate
  drawn,        // stalemate, or no side has the men to mate: 0
  open,         // a legal move and no mating move: neither mate - 1 nor -mate
};

// True when `score` fits a position of `sort`.
bool tb_check_score_fits(tb_check_sort sort, int32_t score);

struct tb_check_position {
  board b;
  tb_check_sort sort;
};

// Fills `positions` with up to tb_check_probe_limit positions of `table`
// and their sorts; returns how many.
int tb_check_sample(int32_t table, tb_check_position* positions);

enum class tb_check_verdict {
  sound,        // every sampled position got a score that fits it
  no_value,     // the tables gave no score for a sampled position
  wrong_value,  // a score against the rules (another material, or damage)
};

// The verdict on the answers of `table` through `probe` for its sample; the
// probes stop at the first wrong value.
tb_check_verdict tb_check_material(int32_t table, tb_check_probe probe);
