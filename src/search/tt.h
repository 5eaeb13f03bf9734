// The transposition table: per position key a move and a lower and an upper
// bound, each with the depth that proved it. Entries sit in overlapping
// clusters of four; a generation date ages entries so that replacement
// prefers old and shallow ones. Mate scores are held relative to the entry's
// own position (score_to_tt / score_from_tt).
#pragma once

#include <cstdint>

#include "position/types.h"

struct board;

struct tt_entry {
  uint32_t key_lock;  // upper half of the position key
  uint16_t move;
  int8_t depth;       // deepest store since the entry was claimed
  uint8_t date;       // generation of the last claim, update or probe hit
  int8_t move_depth;  // -128: no move
  uint8_t reserved;
  int8_t min_depth;   // -128: no lower bound
  int8_t max_depth;   // -128: no upper bound
  int16_t min_value;
  int16_t max_value;
};
static_assert(sizeof(tt_entry) == 16, "a table entry is 16 bytes");

struct tt_table_record {
  tt_entry* entries;  // null before the first allocation and after a release
  uint32_t size;      // 2^n + 3 entries: the last cluster needs three spares
  uint32_t mask;      // 2^n - 1
  int32_t date;       // current generation 0..15
  int32_t age[16];    // age[d] = (date - d) mod 16
  uint32_t used;      // entries given the current date since it was set
  uint64_t read;
  uint64_t read_hit;
  uint64_t write;     // stores since the date was set
  uint64_t write_hit;
  uint64_t write_collision;
};

extern tt_table_record tt_table;

// No lower bound / no upper bound, wherever a bound pair is passed or stored.
constexpr int tt_no_lower = -30000;
constexpr int tt_no_upper = 30000;
// Scores beyond this are mate scores.
constexpr int mate_threshold = 29744;

// Entry count for a Hash value in megabytes: values below Hash's declared
// minimum give 16 MB, values above its maximum the maximum; the largest
// power of two of entries that fits.
uint64_t tt_entry_count_for(int64_t megabytes);

void tt_setup_empty();
// Sizes the table from the Hash option, allocates and wipes it.
void tt_allocate();
void tt_release();
void tt_wipe();
void tt_set_generation(int date);
void tt_advance_generation();

void tt_store(uint64_t key, move m, int depth, int lower, int upper);
// The key's entry as stored; false (outputs untouched) when none.
bool tt_probe(uint64_t key, move* m, int* lower_depth, int* upper_depth, int* lower, int* upper);
// Node probe: sets the hash move; true when the node ends on the table's
// bounds, with the value it returns in *value. Node type 0 PV, 1 cut, -1 all.
bool tt_probe_node(const board& b, int alpha, int beta, int depth, int height, int node_type,
                   move* hash_move, int* value);
// Starts loading the cluster of `key` into the processor's cache, so that a
// probe soon after finds it there; changes nothing.
inline void tt_prefetch(uint64_t key) {
  const tt_entry* cluster = tt_table.entries + (static_cast<uint32_t>(key) & tt_table.mask);
  __builtin_prefetch(cluster);
  __builtin_prefetch(cluster + 3);  // a cluster may straddle two cache lines
}
// Stores the moves of a zero-terminated line, last position first.
void tt_store_pv(const move* pv, board& b);

constexpr int score_to_tt(int value, int height) {
  return value > mate_threshold ? value + height : value < -mate_threshold ? value - height : value;
}
constexpr int score_from_tt(int value, int height) {
  return value > mate_threshold ? value - height : value < -mate_threshold ? value + height : value;
}
