#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frontend/engine.h"
#include "frontend/options.h"
#include "position/board.h"
#include "position/make_move.h"

namespace {

uint64_t key_of(uint32_t lock, uint32_t index) { return (static_cast<uint64_t>(lock) << 32) | index; }

struct probed {
  bool found;
  move m;
  int lower_depth, upper_depth, lower, upper;
};

probed probe(uint64_t key) {
  probed p{false, 0, 0, 0, 0, 0};
  p.found = tt_probe(key, &p.m, &p.lower_depth, &p.upper_depth, &p.lower, &p.upper);
  return p;
}

// A 4 MB table (2^18 entries), wiped, at date 1 as at the start of a search.
class Table : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup_init(); }
  void SetUp() override {
    option_load_defaults();
    option_assign("Hash", "4");
    tt_release();
    tt_allocate();
    tt_advance_generation();
  }
  void TearDown() override {
    tt_release();
    tt_setup_empty();
  }
};

}  // namespace

TEST(TableSizing, EntryCountsForHashValues) {
  struct row {
    int64_t megabytes;
    uint64_t entries;
  } rows[] = {
      {4, 1u << 18},  {5, 1u << 18},  {16, 1u << 20},  {100, 1u << 22},   {1023, 1u << 25},
      {1024, 1u << 26}, {2047, 1u << 26}, {2048, 1u << 26}, {0, 1u << 20}, {3, 1u << 20},
      {-1, 1u << 20}, {INT64_MIN, 1u << 20}, {99999999999LL, 1u << 26},
  };
  for (const row& r : rows) EXPECT_EQ(tt_entry_count_for(r.megabytes), r.entries) << r.megabytes;

  // The same rules at the ends Hash declares: above the maximum the table
  // has the maximum's size (twice the maximum would give twice the entries);
  // below the minimum it is not the smallest table but the 16 MB one.
  const option_range declared = option_declared_range("Hash");
  const uint64_t largest = tt_entry_count_for(declared.high);
  EXPECT_EQ(tt_entry_count_for(int64_t{declared.high} + 1), largest);
  EXPECT_EQ(tt_entry_count_for(int64_t{declared.high} * 2), largest);
  EXPECT_EQ(tt_entry_count_for(int64_t{declared.low} - 1), tt_entry_count_for(16));
  EXPECT_NE(tt_entry_count_for(declared.low), tt_entry_count_for(16));
}

TEST(TableSizing, AllocationReadsTheHashText) {
  option_load_defaults();
  struct row {
    const char* text;
    uint32_t entries;
  } rows[] = {{"4", 1u << 18}, {"abc", 1u << 20}, {"-1", 1u << 20}, {"3", 1u << 20}, {"8MB", 1u << 19}};
  for (const row& r : rows) {
    option_assign("Hash", r.text);
    tt_release();
    tt_allocate();
    EXPECT_EQ(tt_table.size, r.entries + 3) << r.text;
    EXPECT_EQ(tt_table.mask, r.entries - 1) << r.text;
    EXPECT_EQ(tt_table.date, 0);
    EXPECT_EQ(tt_table.entries[tt_table.size - 1].min_value, tt_no_lower);
  }
  tt_release();
  tt_setup_empty();
}

TEST_F(Table, StoreClaimsAndProbeFindsWithUntouchedOutputsOnMiss) {
  uint64_t key = key_of(0xabcdef01u, 77);
  tt_store(key, 0x1234, 5, 40, 90);
  probed p = probe(key);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.m, 0x1234);
  EXPECT_EQ(p.lower_depth, 5);
  EXPECT_EQ(p.upper_depth, 5);
  EXPECT_EQ(p.lower, 40);
  EXPECT_EQ(p.upper, 90);

  move m = 77;
  int a = 1, b = 2, c = 3, d = 4;
  EXPECT_FALSE(tt_probe(key_of(0x11111111u, 77), &m, &a, &b, &c, &d));
  EXPECT_EQ(m, 77);
  EXPECT_EQ(a + b + c + d, 10);
}

TEST_F(Table, UpdateReplacesEachPartOnlyFromAtLeastItsDepth) {
  uint64_t key = key_of(0x5555u, 10);
  tt_store(key, 0x0101, 6, 100, tt_no_upper);
  // Shallower store: depth stays, the move and the lower bound stay, the
  // absent upper bound is taken.
  tt_store(key, 0x0202, 3, 200, 300);
  probed p = probe(key);
  EXPECT_EQ(p.m, 0x0101);
  EXPECT_EQ(p.lower, 100);
  EXPECT_EQ(p.lower_depth, 6);
  EXPECT_EQ(p.upper, 300);
  EXPECT_EQ(p.upper_depth, 3);
  // Same depth replaces (>=); a store without a move or lower bound keeps them.
  tt_store(key, 0, 6, tt_no_lower, 250);
  p = probe(key);
  EXPECT_EQ(p.m, 0x0101);
  EXPECT_EQ(p.lower, 100);
  EXPECT_EQ(p.upper, 250);
  EXPECT_EQ(p.upper_depth, 6);
  tt_store(key, 0x0303, 6, 150, tt_no_upper);
  p = probe(key);
  EXPECT_EQ(p.m, 0x0303);
  EXPECT_EQ(p.lower, 150);
  EXPECT_EQ(tt_table.entries[10].depth, 6);
}

TEST_F(Table, KeyInThirdEntryLeavesTheFirstTwoAlone) {
  tt_store(key_of(1, 20), 11, 4, 1, 2);
  tt_store(key_of(2, 21), 12, 4, 1, 2);  // cluster 21 starts at 21: fills 21
  tt_store(key_of(3, 20), 13, 4, 1, 2);  // cluster 20: entries 20, 21 taken, claims 22
  ASSERT_EQ(tt_table.entries[22].key_lock, 3u);
  tt_entry first = tt_table.entries[20], second = tt_table.entries[21];
  tt_store(key_of(3, 20), 14, 9, 5, 6);
  EXPECT_EQ(tt_table.entries[22].move, 14);
  EXPECT_EQ(tt_table.entries[22].depth, 9);
  EXPECT_EQ(std::memcmp(&tt_table.entries[20], &first, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&tt_table.entries[21], &second, sizeof second), 0);
}

TEST_F(Table, ReplacementPrefersOldThenShallowThenFirst) {
  const uint32_t base = 100;
  // Four current-date entries of equal depth: the first is replaced.
  for (uint32_t i = 0; i < 4; ++i) tt_store(key_of(10 + i, base + i), 1, 5, 0, 0);
  tt_store(key_of(99, base), 2, 5, 0, 0);
  EXPECT_EQ(tt_table.entries[base].key_lock, 99u);
  EXPECT_EQ(tt_table.write_collision, 1u);

  // Within one date the shallowest goes.
  tt_store(key_of(50, base + 2), 3, 1, 0, 0);  // no lock 50 in cluster base+2: claims the empty base+4
  tt_table.entries[base + 3].depth = -20;
  tt_store(key_of(98, base), 4, 5, 0, 0);
  EXPECT_EQ(tt_table.entries[base + 3].key_lock, 98u);

  // An older entry at depth 60 goes before a current one at depth -127.
  tt_wipe();
  tt_advance_generation();                       // date 1
  tt_store(key_of(7, 300), 1, 60, 0, 0);         // entry 300, date 1
  tt_advance_generation();                       // date 2
  for (uint32_t i = 1; i < 4; ++i) tt_store(key_of(20 + i, 300 + i), 1, -127, 0, 0);
  tt_store(key_of(8, 300), 2, 0, 0, 0);
  EXPECT_EQ(tt_table.entries[300].key_lock, 8u);
  EXPECT_EQ(tt_table.used, 4u);
}

TEST_F(Table, LastClusterUsesTheSpareEntries) {
  uint32_t last = tt_table.mask;
  for (uint32_t i = 0; i < 4; ++i) tt_store(key_of(1000 + i, last), 1, 10, 0, 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(tt_table.entries[last + i].key_lock, 1000 + i);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(probe(key_of(1000 + i, last)).found);
}

TEST_F(Table, WipeWritesTheEmptyPatternIntoEveryEntryAndRestartsTheDate) {
  const uint32_t last = tt_table.mask;
  for (uint32_t i = 0; i < 4; ++i) tt_store(key_of(1000 + i, last), 1, 10, -5, 5);
  tt_store(key_of(77, 0), 2, 3, -5, 5);
  tt_wipe();
  EXPECT_EQ(tt_table.date, 0);
  EXPECT_EQ(tt_table.used, 0u);
  EXPECT_EQ(tt_table.write, 0u);
  ASSERT_EQ(tt_table.size, (1u << 18) + 3);
  for (uint32_t i = 0; i < tt_table.size; ++i) {
    const tt_entry& e = tt_table.entries[i];
    const bool empty = e.key_lock == 0 && e.move == 0 && e.depth == -128 && e.date == 0 &&
                       e.move_depth == -128 && e.reserved == 0 && e.min_depth == -128 &&
                       e.max_depth == -128 && e.min_value == -30000 && e.max_value == 30000;
    ASSERT_TRUE(empty) << "entry " << i;
  }
}

TEST_F(Table, ZeroLockMatchesAnEmptyEntry) {
  probed p = probe(key_of(0, 5));
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.m, 0);
  EXPECT_EQ(p.lower_depth, -128);
  EXPECT_EQ(p.upper_depth, -128);
  EXPECT_EQ(tt_table.read_hit, 1u);
  EXPECT_EQ(tt_table.used, 1u);
  EXPECT_EQ(tt_table.entries[5].date, tt_table.date);
}

TEST_F(Table, DatesWrapAfterFifteen) {
  tt_store(key_of(3, 40), 1, 2, 0, 0);  // date 1
  for (int i = 0; i < 16; ++i) tt_advance_generation();
  EXPECT_EQ(tt_table.date, 1);
  EXPECT_EQ(tt_table.age[0], 1);
  EXPECT_EQ(tt_table.age[15], 2);
  // Entries dated 1 count as current again: claiming the shallowest of
  // them (entry 41) is a collision.
  for (uint32_t i = 1; i < 4; ++i) {
    tt_table.entries[40 + i].key_lock = 100 + i;
    tt_table.entries[40 + i].date = 1;
  }
  tt_store(key_of(9, 40), 1, 2, 0, 0);
  EXPECT_EQ(tt_table.write_collision, 1u);
  EXPECT_EQ(tt_table.used, 0u);
}

TEST_F(Table, OutOfRangeDepthsAndBoundsAreHeldSafely) {
  uint64_t key = key_of(0x77, 500);
  tt_store(key, 5, 300, 40000, -40000);
  probed p = probe(key);
  EXPECT_EQ(p.lower_depth, -128);  // lower bound above the range: absent
  EXPECT_EQ(p.upper_depth, -128);
  EXPECT_EQ(tt_table.entries[500].depth, 127);
  EXPECT_EQ(tt_table.entries[500].move_depth, 127);
}

TEST_F(Table, NodeProbeRows) {
  board b;
  board_from_fen(b, start_position_fen);
  const uint64_t key = b.key;
  struct row {
    const char* what;
    int stored_depth, lower, upper;   // stored bounds (table convention)
    int alpha, beta, depth, height, node_type;
    bool ends;
    int value;
  } rows[] = {
      {"PV node never ends", 20, 35, 35, -100, 100, 5, 3, 0, false, 0},
      {"exact inside window", 20, 35, 35, -100, 100, 5, 3, 1, true, 35},
      {"lower bound at beta", 5, 100, tt_no_upper, 0, 100, 5, 3, 1, true, 100},
      {"lower bound too shallow", 4, 100, tt_no_upper, 0, 100, 5, 3, -1, false, 0},
      {"upper bound at alpha", 5, tt_no_lower, -10, -10, 50, 5, 3, -1, true, -10},
      {"bounds apart inside window", 5, -20, 20, -50, 50, 5, 3, 1, false, 0},
      {"mate lower bound at any depth", 2, 29900, tt_no_upper, 0, 29890, 9, 4, 1, true, 29896},
      {"mate lower bound below beta", 2, 29900, tt_no_upper, 0, 29897, 9, 4, 1, false, 0},
      {"plain lower bound at depth 2", 2, 500, tt_no_upper, 0, 100, 9, 4, 1, false, 0},
      {"mated upper bound at any depth", 1, tt_no_lower, -29900, -29000, 0, 9, 4, -1, true, -29896},
  };
  for (const row& r : rows) {
    tt_wipe();
    tt_advance_generation();
    tt_store(key, 0x0abc, r.stored_depth, r.lower, r.upper);
    move hash_move = 1;
    int value = 12345;
    bool ends = tt_probe_node(b, r.alpha, r.beta, r.depth, r.height, r.node_type, &hash_move, &value);
    EXPECT_EQ(ends, r.ends) << r.what;
    EXPECT_EQ(hash_move, 0x0abc) << r.what;
    if (r.ends) {
      EXPECT_EQ(value, r.value) << r.what;
    }
  }
  tt_wipe();
  move hash_move = 1;
  int value = 0;
  board other;
  board_from_fen(other, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_FALSE(tt_probe_node(other, -10, 10, 3, 1, 1, &hash_move, &value));
  EXPECT_EQ(hash_move, 0);
}

TEST(MateScores, ShiftRoundTrips) {
  for (int height = 0; height <= 255; ++height) {
    for (int v = -29999; v <= 29999; v += (v > -29700 && v < 29700) ? 97 : 1)
      ASSERT_EQ(score_from_tt(score_to_tt(v, height), height), v) << v << " at " << height;
  }
  EXPECT_EQ(score_to_tt(29744, 10), 29744);
  EXPECT_EQ(score_to_tt(29745, 10), 29755);
  EXPECT_EQ(score_to_tt(-29745, 10), -29755);
}

TEST_F(Table, PrincipalVariationIsSeededLastPositionFirst) {
  board b;
  board_from_fen(b, start_position_fen);
  board before = b;
  // e2e4 e7e5 g1f3 in the 0..63 numbering.
  const move line[] = {move_make(12, 28), move_make(52, 36), move_make(6, 21), 0};
  tt_store_pv(line, b);
  // Taking the line back restores the record (the key stack above its
  // count holds scratch entries).
  EXPECT_EQ(std::memcmp(&b, &before, offsetof(board, key_stack)), 0);
  EXPECT_EQ(std::memcmp(b.key_stack, before.key_stack, sizeof(uint64_t) * before.key_count), 0);

  uint64_t keys[3];
  board walk = before;
  take_back_record record;
  for (int i = 0; i < 3; ++i) {
    keys[i] = walk.key;
    move_play(walk, record, line[i]);
  }
  for (int i = 0; i < 3; ++i) {
    probed p = probe(keys[i]);
    ASSERT_TRUE(p.found) << i;
    EXPECT_EQ(p.m, line[i]) << i;
    EXPECT_EQ(p.lower_depth, -128);
    EXPECT_EQ(p.upper_depth, -128);
  }
  EXPECT_EQ(tt_table.write, 3u);

  // An empty line and a line starting with the null move store nothing.
  tt_wipe();
  const move empty[] = {0};
  const move null_first[] = {move_null, move_make(12, 28), 0};
  tt_store_pv(empty, b);
  tt_store_pv(null_first, b);
  EXPECT_EQ(tt_table.write, 0u);

  // An existing entry keeps its depth and bounds and takes the seeded move
  // only when it has no move of its own.
  tt_store(before.key, move_make(11, 27), 8, 10, 20);
  tt_store_pv(line, b);
  probed p = probe(before.key);
  EXPECT_EQ(p.m, move_make(11, 27));
  EXPECT_EQ(p.lower, 10);
}

TEST_F(Table, ShallowerUpdateKeepsTheDepthThatReplacementReads) {
  const uint32_t base = 600;
  tt_store(key_of(1, base), 1, 10, 0, 0);
  for (uint32_t i = 1; i < 4; ++i) tt_store(key_of(1 + i, base + i), 1, 5, 0, 0);
  // A depth-1 update leaves the entry at depth 10, so the new key takes the
  // first of the depth-5 entries, not this one.
  tt_store(key_of(1, base), 2, 1, tt_no_lower, 50);
  EXPECT_EQ(tt_table.entries[base].depth, 10);
  tt_store(key_of(9, base), 3, 5, 0, 0);
  EXPECT_EQ(tt_table.entries[base].key_lock, 1u);
  EXPECT_EQ(tt_table.entries[base + 1].key_lock, 9u);
}

TEST_F(Table, ClaimWithoutAMoveTakesTheNextMoveFromAnyDepth) {
  // A full cluster of the previous search; its first entry got its move at
  // depth 20 by an update.
  const uint32_t index = 700;
  for (uint32_t i = 0; i < 4; ++i) tt_store(key_of(1 + i, index + i), 0, 20, tt_no_lower, 0);
  tt_store(key_of(1, index), 0x0111, 20, 0, tt_no_upper);
  ASSERT_EQ(tt_table.entries[index].move_depth, 20);
  tt_advance_generation();
  // A fail-low claims it: an upper bound, no move.
  const uint64_t key = key_of(8, index);
  tt_store(key, 0, 8, tt_no_lower, -40);
  ASSERT_EQ(tt_table.entries[index].key_lock, 8u);
  EXPECT_EQ(tt_table.entries[index].move_depth, -128);
  probed p = probe(key);
  EXPECT_EQ(p.m, 0);
  EXPECT_EQ(p.lower_depth, -128);
  EXPECT_EQ(p.upper_depth, 8);
  // A move seeded from the principal variation at depth -127 is taken.
  tt_store(key, 0x0222, -127, tt_no_lower, tt_no_upper);
  p = probe(key);
  EXPECT_EQ(p.m, 0x0222);
  EXPECT_EQ(p.upper_depth, 8);
}

TEST_F(Table, NodeProbeHitDatesTheEntryAndCountsItUsed) {
  board b;
  board_from_fen(b, start_position_fen);
  const uint32_t lock = static_cast<uint32_t>(b.key >> 32);
  const uint32_t index = static_cast<uint32_t>(b.key) & tt_table.mask;
  for (int node_type : {0, 1, -1}) {
    SCOPED_TRACE(node_type);
    tt_wipe();
    tt_advance_generation();
    // Four equal entries of one search, the probed position's first.
    tt_store(b.key, 0x0abc, 5, 0, 0);
    for (uint32_t i = 1; i < 4; ++i) tt_store(key_of(100 + i, index + i), 1, 5, 0, 0);
    ASSERT_EQ(tt_table.entries[index].key_lock, lock);
    tt_advance_generation();
    move hash_move = 0;
    int value = 0;
    for (int probes = 1; probes <= 2; ++probes) {
      tt_probe_node(b, -10, 10, 3, 1, node_type, &hash_move, &value);
      EXPECT_EQ(hash_move, 0x0abc);
      EXPECT_EQ(tt_table.entries[index].date, tt_table.date);
      EXPECT_EQ(tt_table.used, 1u);  // the second hit finds it current
    }
    // The refreshed entry is current; the next claim takes the oldest one.
    tt_store(key_of(999, index), 2, 5, 0, 0);
    EXPECT_EQ(tt_table.entries[index].key_lock, lock);
    EXPECT_EQ(tt_table.entries[index + 1].key_lock, 999u);
  }
}
