/*
 * Maps a position key to a cluster of four entries: the low half picks the starting slot, the high
 * half is the lock that tells positions apart. A store merges into the entry with its lock or else
 * claims the most expendable of the four, and a probe hit renews the entry's date, which shields
 * it from replacement. The state lives in tt_table, which tt_allocate must fill first; without
 * entries, stores are dropped and probes miss.
 */
#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "frontend/options.h"
#include "frontend/util.h"
#include "position/board.h"
#include "position/make_move.h"

tt_table_record tt_table;

namespace {

constexpr int64_t tt_standard_mb = 16;

// Depth -128 scores 128 in tt_store, one above the shallowest real entry of the same age, so
// within one age empty slots are filled first.
constexpr tt_entry empty_entry = {0, 0, -128, 0, -128, 0, -128, -128, tt_no_lower, tt_no_upper};

// Depths are held in a signed byte; -128 is reserved for "absent".
int8_t depth_byte(int depth) {
  if (depth > 127) return 127;
  if (depth < -127) return -127;
  return static_cast<int8_t>(depth);
}

uint32_t key_lock_of(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

tt_entry* cluster_of(uint64_t key) {
  return tt_table.entries + (static_cast<uint32_t>(key) & tt_table.mask);
}

// The entry of `key` in its cluster, or null.
tt_entry* find_entry(uint64_t key) {
  if (tt_table.entries == nullptr) return nullptr;
  tt_entry* cluster = cluster_of(key);
  uint32_t lock = key_lock_of(key);
  for (int i = 0; i < 4; ++i)
    if (cluster[i].key_lock == lock) return &cluster[i];
  return nullptr;
}

void touch(tt_entry& entry) {
  if (entry.date != tt_table.date) {
    ++tt_table.used;
    entry.date = static_cast<uint8_t>(tt_table.date);
  }
}

// Move, lower and upper bound are each replaced only by a store at least as deep as their own
// depth. A depth 6 store with only an upper bound thus leaves a depth 8 lower bound standing, and
// a store without a move keeps the old one.
void update_entry(tt_entry& entry, move m, int8_t depth, int lower, int upper) {
  ++tt_table.write_hit;
  touch(entry);
  if (depth > entry.depth) entry.depth = depth;
  if (m != 0 && depth >= entry.move_depth) {
    entry.move = m;
    entry.move_depth = depth;
  }
  if (lower > tt_no_lower && depth >= entry.min_depth) {
    entry.min_value = static_cast<int16_t>(lower);
    entry.min_depth = depth;
  }
  if (upper < tt_no_upper && depth >= entry.max_depth) {
    entry.max_value = static_cast<int16_t>(upper);
    entry.max_depth = depth;
  }
}

void claim_entry(tt_entry& entry, uint32_t lock, move m, int8_t depth, int lower, int upper) {
  if (entry.date == tt_table.date)
    ++tt_table.write_collision;
  else
    ++tt_table.used;
  entry.key_lock = lock;
  entry.date = static_cast<uint8_t>(tt_table.date);
  entry.depth = depth;
  entry.move = m;
  entry.move_depth = m != 0 ? depth : -128;
  entry.min_value = static_cast<int16_t>(lower);
  entry.min_depth = lower > tt_no_lower ? depth : -128;
  entry.max_value = static_cast<int16_t>(upper);
  entry.max_depth = upper < tt_no_upper ? depth : -128;
}

}  // namespace

uint64_t tt_entry_count_for(int64_t megabytes) {
  const option_range declared = option_declared_range("Hash");
  // Below the declared minimum the table is not the smallest one but the
  // standard 16 MB; above the maximum it is the largest.
  if (megabytes < declared.low) megabytes = tt_standard_mb;
  if (megabytes > declared.high) megabytes = declared.high;
  uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
  // The entry count must be a power of two for count - 1 to work as the mask: 100 MB rounds down
  // to 64 MB, which is 4194304 entries.
  uint64_t power = 1;
  while (power * 2 <= bytes) power *= 2;
  return power / sizeof(tt_entry);
}

void tt_setup_empty() {
  tt_table.entries = nullptr;
  tt_table.size = 0;
  tt_table.mask = 0;
  tt_set_generation(0);
  tt_wipe();
}

// Overwrites the entries pointer without freeing it, so an existing table has to go through
// tt_release first.
void tt_allocate() {
  uint64_t count = tt_entry_count_for(my_parse_int64(option_get("Hash")));
  tt_table.size = static_cast<uint32_t>(count + 3);
  tt_table.mask = static_cast<uint32_t>(count - 1);
  tt_table.entries = static_cast<tt_entry*>(my_malloc(tt_table.size * sizeof(tt_entry)));
  tt_wipe();
}

void tt_release() {
  std::free(tt_table.entries);
  tt_table.entries = nullptr;
  tt_table.size = 0;
  tt_table.mask = 0;
}

void tt_wipe() {
  tt_set_generation(0);
  // Each entry is written as one 16-byte block: an assignment field by field
  // takes several times the stores.
  tt_entry* entries = tt_table.entries;
  const uint32_t size = tt_table.size;
  for (uint32_t i = 0; i < size; ++i) std::memcpy(entries + i, &empty_entry, sizeof empty_entry);
}

void tt_set_generation(int date) {
  tt_table.date = date;
  // Adding 16 keeps the remainder from going negative: with date 2, an entry dated 15 has age 3.
  for (int d = 0; d < 16; ++d) tt_table.age[d] = (date - d + 16) % 16;
  tt_table.used = 0;
  tt_table.read = tt_table.read_hit = 0;
  tt_table.write = tt_table.write_hit = tt_table.write_collision = 0;
}

void tt_advance_generation() { tt_set_generation((tt_table.date + 1) % 16); }

// Mate bounds must arrive already converted by score_to_tt; nothing is converted here.
void tt_store(uint64_t key, move m, int depth, int lower, int upper) {
  if (tt_table.entries == nullptr) return;
  ++tt_table.write;
  // Bounds beyond the score range cannot be held: they are stored as absent.
  if (lower < tt_no_lower || lower > tt_no_upper) lower = tt_no_lower;
  if (upper > tt_no_upper || upper < tt_no_lower) upper = tt_no_upper;
  int8_t stored_depth = depth_byte(depth);
  tt_entry* cluster = cluster_of(key);
  uint32_t lock = key_lock_of(key);
  tt_entry* candidate = nullptr;
  int best_score = -32767;
  for (int i = 0; i < 4; ++i) {
    tt_entry& entry = cluster[i];
    if (entry.key_lock == lock) {
      update_entry(entry, m, stored_depth, lower, upper);
      return;
    }
    // One generation outweighs the whole depth range: depth 127 at age 1 scores 129, depth -127 at
    // age 0 only 127. Scores never fall below -127, so a candidate is always found, and ties keep
    // the earlier slot.
    int score = tt_table.age[entry.date & 15] * 256 - entry.depth;
    if (score > best_score) {
      best_score = score;
      candidate = &entry;
    }
  }
  claim_entry(*candidate, lock, m, stored_depth, lower, upper);
}

bool tt_probe(uint64_t key, move* m, int* lower_depth, int* upper_depth, int* lower, int* upper) {
  ++tt_table.read;
  tt_entry* entry = find_entry(key);
  if (entry == nullptr) return false;
  ++tt_table.read_hit;
  touch(*entry);
  *m = entry->move;
  *lower_depth = entry->min_depth;
  *upper_depth = entry->max_depth;
  *lower = entry->min_value;
  *upper = entry->max_value;
  return true;
}

bool tt_probe_node(const board& b, int alpha, int beta, int depth, int height, int node_type,
                   move* hash_move, int* value) {
  ++tt_table.read;
  *hash_move = 0;
  tt_entry* entry = find_entry(b.key);
  if (entry == nullptr) return false;
  ++tt_table.read_hit;
  touch(*entry);
  *hash_move = entry->move;
  // A PV node takes only the move, never a cut-off.
  if (node_type == 0) return false;

  int lower_depth = entry->min_depth;
  int upper_depth = entry->max_depth;
  // A mate bound holds at any depth.
  if (entry->min_value > mate_threshold && lower_depth < depth) lower_depth = depth;
  if (entry->max_value < -mate_threshold && upper_depth < depth) upper_depth = depth;

  int lower = tt_no_lower;
  if (lower_depth >= depth) {
    // Makes a mate score relative to the root again: 29950 read at height 4 becomes 29946.
    lower = score_from_tt(entry->min_value, height);
    if (lower >= beta) {
      *value = lower;
      return true;
    }
  }
  int upper = tt_no_upper;
  if (upper_depth >= depth) {
    upper = score_from_tt(entry->max_value, height);
    if (upper <= alpha) {
      *value = upper;
      return true;
    }
  }
  // Equal bounds are an exact score inside the window; two absent bounds, -30000 and 30000, never
  // match.
  if (lower == upper) {
    *value = lower;
    return true;
  }
  return false;
}

void tt_store_pv(const move* pv, board& b) {
  move m = pv[0];
  if (m == move_none || m == move_null) return;
  take_back_record record;
  move_play(b, record, m);
  tt_store_pv(pv + 1, b);
  move_take_back(b, record, m);
  // The take-back has to come first, so that b.key is again the position m is played from. Depth
  // -127 is the lowest real depth, so a move already stored from a deeper search stays.
  tt_store(b.key, m, -127, tt_no_lower, tt_no_upper);
}
