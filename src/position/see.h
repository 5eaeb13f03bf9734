// Static exchange evaluation: what a move wins or loses in material when both
// sides keep capturing on its destination with their cheapest man first, each
// free to stop. Interface: see_init_values (exchange values and the draw
// contempt pair, per search), see_move_value, and the attacker-list
// operations the exchange is built from (see_collect_attackers,
// see_list_insert, see_list_remove, see_list_add_hidden, see_exchange_gain),
// which other exchange users share. The board is only read.
#pragma once

#include <cstdint>

#include "eval/weights.h"
#include "position/board.h"
#include "position/types.h"

// Exchange value by piece code: 0 for an empty or off-board cell, 100, 325,
// 325, 500, 1000 and 10000 for pawn to king, -1 for codes that are no man.
extern int32_t see_piece_value[256];
constexpr int see_king_value = 10000;

// The draw-value pair read by the evaluation's draw score: the Contempt
// Factor option for the side to move in the game position, opening only.
extern eval_score_pair eval_contempt_draw;

// Rebuilds see_piece_value and eval_contempt_draw; at start-up and before
// every search.
void see_init_values();

// Material the side to move gains (negative: loses) by the pseudo-legal move
// and the exchange that follows on its destination; 0 for castling.
int see_move_value(const board& b, move m);

// The men of one colour bearing on a target square, in descending order of
// their piece code: the last entry is the cheapest and captures next. A
// colour has at most 16 men, each entered at most once.
constexpr int see_list_capacity = 16;
struct see_attacker_list {
  int32_t count;
  int32_t entries[see_list_capacity];
};

// Inserts `square` by the code standing on it, after every entry whose code
// is not smaller.
void see_list_insert(see_attacker_list& list, int square, const board& b);
// Removes the entry at the 0-based index, shifting later entries down.
void see_list_remove(see_attacker_list& list, int index);
// Inserts into the list every man of `colour` that attacks `target`, pieces
// in piece-list order, then the pawn on the higher file, then the one on the
// lower file (which so captures first).
void see_collect_attackers(const board& b, see_attacker_list& list, int target, int colour);
// The man first met behind `square` on the line from `target` joins the list
// of its colour (lists indexed by colour) when it slides along that line.
void see_list_add_hidden(see_attacker_list lists[2], const board& b, int square, int target);
// What `side` gains (at least 0) by capturing first on `target`, where the
// man standing there is worth `victim`; consumes entries of both lists.
int see_exchange_gain(see_attacker_list lists[2], const board& b, int side, int target, int victim);
