// The root of the search: the root move table with each move's latest
// result, the progress and best result of the running search, and the root
// passes that search every root move to an iteration's depth with MultiPV.
#pragma once

#include <cstdint>

#include "position/types.h"

struct board;
struct move_list;

constexpr int pv_capacity = 256;  // 255 moves and the terminating zero
constexpr int root_capacity = 256;

constexpr int bound_upper = 1;
constexpr int bound_lower = 2;
constexpr int bound_exact = 3;

struct root_entry {
  int32_t move;
  int32_t depth;     // iteration of the latest result; 0: not searched in this search
  int32_t seldepth;  // the search's selective depth when the entry was written
  int32_t value;
  int32_t bound;
  double time;       // elapsed seconds when the entry was written
  int64_t nodes;     // the search's node count when the entry was written
  int32_t sort_value;  // -32767 until searched; the value, or +-30000 for a bound
  uint16_t pv[pv_capacity];  // the move and the line below it, zero-terminated
};

struct root_table_record {
  int32_t count;
  root_entry entries[root_capacity + 1];  // one spare entry for the sort's sentinel
};

struct search_result_record {
  int32_t depth;       // the running iteration
  int32_t move;        // the root move being searched
  int32_t move_index;  // its index in the root table
  int32_t last_value;  // best_value at the end of the previous iteration
  uint8_t value_dropped;
  uint8_t value_dropped_prev;
  uint8_t best_changed;
  uint8_t easy_move;
  uint8_t should_stop;
  int32_t best_move;
  int32_t best_value;
  int32_t best_bound;
  int32_t best_depth;
  uint16_t best_pv[pv_capacity];  // zero-terminated; the second move is the ponder move
};

extern root_table_record root_table;
extern search_result_record search_result;

void search_result_reset();

// Fills the search settings, orders the root moves and fills the root table.
void search_prepare_root(const board& b, const move_list& root_moves);
// One root search at `depth` over the root table, on the working board; with
// `full_window` every root move gets the full window.
void search_root_pass(board& b, int depth, bool full_window);
// The pass of the first iteration: every root move gets a full-window value.
inline void search_root_pass_full(board& b, int depth) { search_root_pass(b, depth, true); }
// Stable sort, deepest and best first.
void search_sort_root_table(root_table_record& table);
