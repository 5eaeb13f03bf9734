// The trial of table files before they are used. A file may be damaged or
// hold another material than its name says, and the library that reads it
// may then crash or answer wrongly. So every table is first tried in a child
// process on a fixed sample of its positions, and only a table whose child
// lives through the trial and whose answers agree with the rules of play is
// used.
//
// The sample holds random legal placements of the table's men, some of them
// one move from mate. A sound table answers every one of them and every
// position their moves lead to in the table, and each score is the best of
// the scores its moves lead to, one ply further from the mate: a position
// without moves is mated (in check) or a draw, so a position one move from
// mate must be a mate in one ply. The positions after a capture or a
// promotion belong to other tables; their scores count when those tables
// have passed their trial already, else the score only has to be at least
// the best of the moves that are known. From a won or lost position the
// trial follows the line of best moves for some plies, checking each
// position on it the same way.
#pragma once

#include <cstdint>

#include "position/board.h"

// Trial scores, from the side to move's point of view in plies: mate - n
// for a mate in n plies, -mate + n when mated in n plies, 0 for a draw.
constexpr int32_t tb_trial_mate = 30000;

// Asks the tables for the score of `b`; false when they give none.
using tb_trial_probe = bool (*)(const board& b, int32_t* score);

// True when the answers of `table` through `probe` agree with the rules on
// the table's sample positions. usable[t] tells whether table t has passed
// its trial, so that its answers count for the positions a capture or a
// promotion leads to.
bool tb_trial_table(int32_t table, tb_trial_probe probe, const bool* usable);

// Orders tables so that those a capture or a promotion leads to come first:
// fewer men first, then fewer pawns.
void tb_trial_order(int32_t* tables, int count);

// Sets up the tables in a child before its trials; false when it cannot.
using tb_trial_prepare = bool (*)();
// The trial of one table in a child, with the verdicts so far.
using tb_trial_check = bool (*)(int32_t table, const bool* sound);

// Sets sound[t] for each of the `count` tables, in their order, from trials
// in child processes: a child runs `prepare` and then `check` for each table
// and reports each verdict. A table during which the child ends or stays
// silent for `timeout_ms` is unsound, and a new child goes on with the next.
// The tables left when a child cannot be started or fails to prepare are
// all unsound. The children write nothing to the engine's streams and leave
// no core file.
void tb_trial_in_children(const int32_t* tables, int count, tb_trial_prepare prepare,
                          tb_trial_check check, int timeout_ms, bool* sound);
