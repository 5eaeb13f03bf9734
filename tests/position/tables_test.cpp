// The geometry tables against their defining rules, recomputed here from
// board coordinates, and against the telling rows that pin down their
// sentinels and orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "position/tables.h"
#include "position_helpers.h"

namespace {

// The difference tables are indexed by a signed square difference shifted by delta_offset, so that
// negative differences land at index 0 or above. There is no range check here: delta must be a
// difference the table covers.
int at(const int* table, int delta) { return table[delta + delta_offset]; }

// A square is a byte with its row in the high four bits and its column in the low four. The
// playing squares have both in 4..11, which leaves a border four squares wide on every side.
TEST(SquareTables, NumberingAndLastRanks) {
  for (int s = 0; s < 256; ++s) {
    const int row = s >> 4, column = s & 15;
    const bool playing = row >= 4 && row <= 11 && column >= 4 && column <= 11;
    // For example 0x5b is row 5, column 11, so its index is 1 * 8 + 7 = 15. Border squares hold
    // -1.
    EXPECT_EQ(square_to_index64[s], playing ? (row - 4) * 8 + column - 4 : -1) << s;
    EXPECT_EQ(square_on_last_rank[s], playing && (row == 4 || row == 11)) << s;
    EXPECT_EQ(square_on_board(s), playing) << s;
  }
  // The round trip also proves the 64 squares distinct, since two equal ones could not give back
  // different indexes.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(square_to_index64[index64_to_square[i]], i);
  EXPECT_EQ(index64_to_square[0], 0x44);
  EXPECT_EQ(index64_to_square[63], 0xbb);
}

// Every difference of r rows and f files, f in -8..7, over the range the
// geometry builders use (sums of two square differences), splits back
// into r and f.
TEST(SquareTables, DifferenceRowsSplitsEveryDifference) {
  for (int rows = -16; rows <= 16; ++rows) {
    for (int files = -8; files <= 7; ++files) {
      // Sixteen consecutive file values make the split unique. A difference of 8 is therefore one
      // row up and eight files back, 16 - 8, and not eight files along the same row.
      const int d = 16 * rows + files;
      if (d < -264) continue;
      EXPECT_EQ(difference_rows(d), rows) << d;
    }
  }
}

TEST(PieceTables, IndexOrderAndSteps) {
  struct row {
    int code, index12, order6;
    const int* steps;
  };
  // The two codes of a piece type share their order6 and their steps, and index12 is twice order6
  // plus 0 or 1: codes 65 and 66 have order 3 and indexes 6 and 7.
  const row rows[] = {
      {5, 0, 0, nullptr},         {10, 1, 0, nullptr},        {17, 2, 1, knight_steps},
      {18, 3, 1, knight_steps},   {33, 4, 2, bishop_steps},   {34, 5, 2, bishop_steps},
      {65, 6, 3, rook_steps},     {66, 7, 3, rook_steps},     {97, 8, 4, queen_steps},
      {98, 9, 4, queen_steps},    {129, 10, 5, king_steps},   {130, 11, 5, king_steps},
  };
  std::vector<int> seen;
  for (const row& r : rows) {
    EXPECT_EQ(piece_index12[r.code], r.index12) << r.code;
    EXPECT_EQ(piece_order6[r.code], r.order6) << r.code;
    // This compares addresses: both codes of a type must point at the same step array, not at
    // equal copies.
    EXPECT_EQ(piece_steps[r.code], r.steps) << r.code;
    EXPECT_EQ(piece_codes12[r.index12], r.code);
    seen.push_back(r.code);
  }
  for (int code = 0; code < 256; ++code) {
    // The codes collected above were checked row by row; the rest of the 256 must hold the
    // sentinels, so that a lookup with a code that is no piece can be told from index 0.
    if (std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
    EXPECT_EQ(piece_index12[code], -1) << code;
    EXPECT_EQ(piece_order6[code], -1) << code;
    EXPECT_EQ(piece_steps[code], nullptr) << code;
    EXPECT_EQ(piece_attack_kind[code], -1) << code;
  }
  const int attack_kinds[][2] = {{17, 0}, {18, 0}, {33, 1}, {34, 1}, {65, 2}, {66, 2}, {97, 3}, {98, 3}};
  for (const auto& [code, kind] : attack_kinds) EXPECT_EQ(piece_attack_kind[code], kind) << code;
  // These four are piece codes, so the loop over the other codes skipped them, yet they have no
  // attack kind.
  for (int code : {5, 10, 129, 130}) EXPECT_EQ(piece_attack_kind[code], -1) << code;
}

// Every difference between two playing squares against the rules of each
// piece on an empty board; differences no pair has hold the sentinels.
TEST(AttackTables, MatchPieceGeometryForEveryDifference) {
  std::vector<bool> occurs(delta_table_size, false);
  for (int a : index64_to_square) {
    for (int b : index64_to_square) {
      // Files differ by at most 7 here, so equal differences come from equal row and file
      // distances. Pairs that share a table entry thus expect the same values.
      const int d = b - a;
      occurs[d + delta_offset] = true;
      const int dr = (b >> 4) - (a >> 4), df = (b & 15) - (a & 15);
      const int adr = std::abs(dr), adf = std::abs(df);
      const bool line = d != 0 && (adr == adf || dr == 0 || df == 0);
      // The bits are those of the piece codes, so a code ANDed with the mask tells whether that
      // piece attacks over the difference: 97 is 64 + 32 + 1 and meets both line bits. Bits 1 and
      // 2, which tell the two codes of a type apart, never occur in the mask.
      int mask = 0;
      if (dr == 1 && adf == 1) mask |= 4;
      if (dr == -1 && adf == 1) mask |= 8;
      if ((adr == 1 && adf == 2) || (adr == 2 && adf == 1)) mask |= 16;
      if (d != 0 && adr == adf) mask |= 32;
      if (d != 0 && (dr == 0 || df == 0)) mask |= 64;
      if (std::max(adr, adf) == 1) mask |= 128;
      // The signs of both distances make the one-square step: three rows down on one file, -48,
      // gives -16. Equal squares and differences off any line give 0.
      const int unit = line ? 16 * ((dr > 0) - (dr < 0)) + ((df > 0) - (df < 0)) : 0;
      ASSERT_EQ(at(delta_attack_mask, d), mask) << "delta " << d;
      ASSERT_EQ(at(delta_line_step, d), unit) << "delta " << d;
      // A knight's jump is its own step, which is where the two step tables part: for 33 this one
      // holds 33 and delta_line_step holds 0.
      ASSERT_EQ(at(delta_step, d), (mask & 16) ? d : unit) << "delta " << d;
      ASSERT_EQ(at(king_distance, d), std::max(adr, adf)) << "delta " << d;
    }
  }
  for (int j = 0; j < delta_table_size; ++j) {
    if (occurs[j]) continue;
    // The distance needs -1 here because 0 is the true distance of a square from itself.
    EXPECT_EQ(king_distance[j], -1) << "delta " << j - delta_offset;
    EXPECT_EQ(delta_attack_mask[j], 0) << "delta " << j - delta_offset;
  }
}

TEST(AttackTables, TellingEntries) {
  EXPECT_EQ(at(king_distance, 0), 0);
  EXPECT_EQ(at(king_distance, 33), 2);
  EXPECT_EQ(at(king_distance, 119), 7);
  EXPECT_EQ(at(king_distance, 8), -1);
  EXPECT_EQ(at(delta_attack_mask, 16), 64 | 128);
  EXPECT_EQ(at(delta_attack_mask, 17), 32 | 128 | 4);
  EXPECT_EQ(at(delta_attack_mask, -17), 32 | 128 | 8);
  EXPECT_EQ(at(delta_attack_mask, 34), 32);
  EXPECT_EQ(at(delta_step, -48), -16);
  for (int step = -17; step <= 17; ++step) {
    const int expected = (step == -17 || step == -15 || step == 15 || step == 17) ? 32
                         : (step == -16 || step == -1 || step == 1 || step == 16) ? 64
                                                                                   : 0;
    EXPECT_EQ(step_slider_mask[step + step_slider_offset], expected) << step;
  }
}

TEST(PawnBitTables, RowMasksFollowTheirDefinitions) {
  // Row r is bit r - 4. Clamping to 4..11 drops rows past the edge, and a low above the high gives
  // an empty mask: row 9 with its next three rows, 10 to 12, keeps only 10 and 11, 0xc0.
  auto rows = [](int low, int high) {
    int mask = 0;
    for (int r = std::max(low, 4); r <= std::min(high, 11); ++r) mask |= 1 << (r - 4);
    return mask;
  };
  for (int r = 0; r < 16; ++r) {
    const bool on = r >= 4 && r <= 11;
    EXPECT_EQ(rank_mask_bit[r], on ? rows(r, r) : 0) << r;
    EXPECT_EQ(rank_mask_below[r], on ? rows(4, r - 1) : 0) << r;
    EXPECT_EQ(rank_mask_upto[r], on ? rows(4, r) : 0) << r;
    EXPECT_EQ(rank_mask_above[r], on ? rows(r + 1, 11) : 0) << r;
    EXPECT_EQ(rank_mask_from[r], on ? rows(r, 11) : 0) << r;
    EXPECT_EQ(rank_mask_next1[r], on ? rows(r + 1, r + 1) : 0) << r;
    EXPECT_EQ(rank_mask_next2[r], on ? rows(r + 1, r + 2) : 0) << r;
    EXPECT_EQ(rank_mask_next3[r], on ? rows(r + 1, r + 3) : 0) << r;
  }
  // The telling rows, hexadecimal: bit, below, upto, above, from, next1..3.
  const int telling[][9] = {{4, 0x01, 0x00, 0x01, 0xfe, 0xff, 0x02, 0x06, 0x0e},
                            {9, 0x20, 0x1f, 0x3f, 0xc0, 0xe0, 0x40, 0xc0, 0xc0},
                            {11, 0x80, 0x7f, 0xff, 0x00, 0x80, 0x00, 0x00, 0x00}};
  for (const auto& t : telling) {
    const int r = t[0];
    const int got[8] = {rank_mask_bit[r],  rank_mask_below[r], rank_mask_upto[r],  rank_mask_above[r],
                        rank_mask_from[r], rank_mask_next1[r], rank_mask_next2[r], rank_mask_next3[r]};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], t[i + 1]) << "row " << r << " column " << i;
  }
}

TEST(PawnBitTables, MaskSummaries) {
  for (unsigned m = 0; m < 256; ++m) {
    // An empty mask gives lowest 11 and highest 4, the far ends, so its lowest lies above its
    // highest. Zero needs its own case, since the formulas would give 12 and 3.
    const int lowest = m ? 4 + std::countr_zero(m) : 11;
    const int highest = m ? 3 + std::bit_width(m) : 4;
    unsigned reversed = 0;
    for (int i = 0; i < 8; ++i) {
      // Reversal sends row r to row 15 - r: rows 5 and 6, 0x06, become rows 10 and 9, 0x60.
      if (m & (1u << i)) reversed |= 1u << (7 - i);
    }
    EXPECT_EQ(rank_mask_lowest[m], lowest) << m;
    EXPECT_EQ(rank_mask_highest[m], highest) << m;
    EXPECT_EQ(rank_mask_count[m], std::popcount(m)) << m;
    EXPECT_EQ(rank_mask_reversed[m], static_cast<int>(reversed)) << m;
  }
  EXPECT_EQ(rank_mask_lowest[0x06], 5);
  EXPECT_EQ(rank_mask_highest[0x06], 6);
  EXPECT_EQ(rank_mask_reversed[0x06], 0x60);
}

TEST(KingZoneTables, TellingRows) {
  struct row {
    int kind, delta;
    std::vector<int> reach;
  };
  const row rows[] = {
      {0, 1, {18, -14}},  {0, 16, {33, 31}}, {0, 17, {18, 33}}, {0, 33, {18}},
      {0, -32, {-31, -33}}, {1, 1, {17, -15}}, {1, 17, {34}},     {1, 32, {17, 15}},
      {1, 48, {}},        {2, 1, {2, 16}},   {2, 16, {1, 32}},  {2, 32, {16}},
      {2, 34, {}},        {3, 1, {2, 16}},   {3, 32, {16, 17}}, {3, 33, {16, 17}},
      {3, 34, {17}},      {3, -32, {-16, -15}}, {3, 16, {1, 32}},
  };
  for (const row& r : rows) {
    const int j = r.delta + delta_offset;
    const int count = king_zone_count[r.kind][j];
    // A wrong count must end the test here, or the loop could read past the end of r.reach.
    ASSERT_EQ(count, static_cast<int>(r.reach.size())) << "kind " << r.kind << " delta " << r.delta;
    for (int i = 0; i < count; ++i) {
      // The order within a list counts too, not only its members.
      EXPECT_EQ(king_zone_reach[r.kind][j][i], r.reach[i]) << "kind " << r.kind << " delta " << r.delta;
    }
    EXPECT_EQ(king_zone_reach[r.kind][j][count], 0);
  }
}

TEST(KingZoneTables, ListsAreShortAndTerminated) {
  for (int kind = 0; kind < 4; ++kind) {
    for (int j = 0; j < delta_table_size; ++j) {
      const int count = king_zone_count[kind][j];
      ASSERT_GE(count, 0);
      // Each list has three slots, and the last must stay free for the closing 0. The assertion
      // also keeps the index below within the list.
      ASSERT_LE(count, 2);
      EXPECT_EQ(king_zone_reach[kind][j][count], 0);
      if (count == 2) {
        EXPECT_NE(king_zone_reach[kind][j][0], king_zone_reach[kind][j][1]);
      }
    }
  }
}

// The builders run here over tables already filled, so one that added to old contents or relied on
// zeroed memory would change the result.
TEST(TableBuilders, RebuildingGivesTheSameTables) {
  const std::vector<int> distance(king_distance, king_distance + delta_table_size);
  // The copies must be taken before the builders run, because these write to the same global
  // arrays. The three-dimensional table is copied as one flat run of 4 kinds, delta_table_size
  // differences and 3 slots.
  const std::vector<int> reach(&king_zone_reach[0][0][0], &king_zone_reach[0][0][0] + 4 * delta_table_size * 3);
  const std::vector<int> lowest(rank_mask_lowest, rank_mask_lowest + 256);
  board_square_tables_build();
  board_piece_tables_build();
  board_pawn_bit_tables_build();
  board_distance_table_build();
  attack_tables_build();
  EXPECT_EQ(distance, std::vector<int>(king_distance, king_distance + delta_table_size));
  EXPECT_EQ(reach, std::vector<int>(&king_zone_reach[0][0][0], &king_zone_reach[0][0][0] + 4 * delta_table_size * 3));
  EXPECT_EQ(lowest, std::vector<int>(rank_mask_lowest, rank_mask_lowest + 256));
}

}  // namespace
