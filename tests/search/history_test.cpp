// Ordering knowledge: the score of each kind of move, the history tables
// and their halving, killers, the stage table, the stable sort and the
// canonical root order.
#include "search/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/movegen.h"
#include "search_helpers.h"

namespace {

// Exercises the move-ordering code, from the value of a single move to the order of a whole list.
// A move's value comes from the hash move, exchange results, killers or history; list scoring
// stores such values beside the moves, and the sort puts the highest first. History, killers and
// the stage table are globals shared by all of this, so the fixture resets before each test, and a
// test that plants entries for several cases must reset between them.
class Ordering : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
};

struct score_case {
  const char* fen;
  const char* move;
  const char* hash;     // "" none
  const char* killer1;  // "" none, at height 3
  const char* killer2;
  int history;          // history_score of the move's index
  int expected;
};

// Values fall into bands: 32766 for the hash move, around 4000 for good tactical moves, 4 and 3
// for killers, -24000 plus history for quiet moves, around -28000 for losing exchanges and
// under-promotions. With pieces ordered pawn 0 to king 5, the capture offsets here fit 6 * victim
// + 5 - attacker: pawn takes queen is 24 + 5 - 0 = 29, queen takes pawn 0 + 5 - 4 = 1.
TEST_F(Ordering, MoveScoreOfEveryKind) {
  const std::vector<score_case> cases = {
      // The hash move outranks everything, also when it is a killer.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", "e2e4", "e2e4", "", 0, 32766},
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5", "", "", 0, 32766},
      // En passant always 4000 + 5.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", "", "", "", 0, 4005},
      // Pawn takes queen; queen takes an undefended and a defended pawn.
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", "", "", "", 0, 4029},
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", "", "", "", 0, 4001},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", "", "", "", 0, -27999},
      // Quiet queen promotion by its exchange value; every under-promotion.
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", "", "", "", 0, 3999},
      {"r7/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8q", "", "", "", 0, -28001},
      {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7e8n", "", "", "", 0, -28004},
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7d8q", "", "", "", 0, 4023},
      {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7d8r", "", "", "", 0, -27977},
      // Killers, then history.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4", "", "e2e4", "e2e3", 50, 4},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3", "", "e2e4", "e2e3", 50, 3},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3", "", "", "", 50, -23950},
      // Castling is quiet: a killer or its history, never tactical.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "", "", "", 7, -23993},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "", "e1a1", "", 0, 4},
  };
  for (const score_case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    // Killers and history planted by the previous case would otherwise leak into this one.
    order_reset();
    board b = board_from(c.fen);
    const move m = parse_move(b, c.move);
    const move hash = *c.hash ? parse_move(b, c.hash) : move_none;
    // Height 3 must match the height passed to order_move_score, or the killers would not be
    // found.
    order_killers[3][0] = *c.killer1 ? parse_move(b, c.killer1) : move_none;
    order_killers[3][1] = *c.killer2 ? parse_move(b, c.killer2) : move_none;
    // Planted even when a killer applies: e2e4 with history 50 still scores 4, while e2e3 without
    // killers gives -24000 + 50 = -23950.
    history_score[history_index(m, b)] = static_cast<uint16_t>(c.history);
    EXPECT_EQ(order_move_score(m, b, 3, hash), c.expected);
  }
}

// Castling is written as the king taking its own rook, but the index uses the king's final square.
// White's e1h1 gives 10 * 64 + 6 = 646, the entry of a plain king move to g1, and the Chess960
// rows reach the same squares from b1.
TEST_F(Ordering, CastlingSharesTheIndexOfTheKingsStepToItsCastlingSquare) {
  struct row {
    const char* fen;
    const char* move;
    int index;  // 12-index of the moving piece * 64 + destination
  };
  const std::vector<row> rows = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 10 * 64 + 6},   // as e1g1
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", 10 * 64 + 2},   // as e1c1
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", 11 * 64 + 58},  // as e8c8
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", 11 * 64 + 62},  // as e8g8
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 10 * 64 + 5},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 6 * 64 + 56},
      // Chess960: king b1 with rooks a1 and h1.
      {"1r4kr/8/8/8/8/8/8/RK5R w HAhb - 0 1", "b1h1", 10 * 64 + 6},
      {"1r4kr/8/8/8/8/8/8/RK5R w HAhb - 0 1", "b1a1", 10 * 64 + 2},
  };
  for (const row& r : rows) {
    board b = board_from(r.fen);
    EXPECT_EQ(history_index(parse_move(b, r.move), b), r.index) << r.fen << " " << r.move;
  }
}

TEST_F(Ordering, HistoryScoreHalvesTheWholeTableAtTheLimit) {
  board b = board_from("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const int index = history_index(parse_move(b, "e2e4"), b);
  history_score[index] = 16383;
  history_score[5] = 3;
  history_score[6] = 1;
  // The bonus fits the square of the second argument: 16383 + 1 reaches 16384 and halves every
  // entry to 8192, and the later call with 4 adds 16. Halving rounds up, so 3 becomes 2 and 1
  // stays 1.
  history_add_success(index, 1);
  EXPECT_EQ(history_score[index], 8192);
  EXPECT_EQ(history_score[5], 2);
  EXPECT_EQ(history_score[6], 1);
  EXPECT_EQ(history_score[7], 0);
  history_add_success(index, 4);
  EXPECT_EQ(history_score[index], 8208);
}

TEST_F(Ordering, TryCountersHalveTogetherAndNeverFallBelowOne) {
  board b = board_from("4k3/8/8/3p4/8/8/4P3/4K3 w - - 0 1");
  const move quiet = parse_move(b, "e2e4");
  const int index = history_index(quiet, b);
  history_total[index] = 16383;
  // The failed try lifts the total to 16384, which halves both counters. Rounding up keeps the hit
  // count at 1 and the total, the divisor of the ratio, above zero.
  history_count_fail(quiet, b, false, 0);
  EXPECT_EQ(history_total[index], 8192);
  EXPECT_EQ(history_hit[index], 1);
  // The ratio is scaled so that 16384 means every try succeeded: 1 * 16384 / 8192 = 2.
  EXPECT_EQ(history_success_ratio(index), 2);
  history_count_fail(quiet, b, false, 0);
  EXPECT_EQ(history_total[index], 8193);
  // A noisy move counts nothing; the halve-only form works on the index given.
  board c = board_from("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  const move capture = parse_move(c, "e4d5");
  history_count_fail(capture, c, false, 0);
  EXPECT_EQ(history_total[history_index(capture, c)], 1);
  history_hit[9] = 5;
  history_total[9] = 7;
  // With the flag set, the counters at index 9 halve although 7 is far below the limit: 5 becomes
  // 3 and 7 becomes 4.
  history_count_fail(quiet, b, true, 9);
  EXPECT_EQ(history_hit[9], 3);
  EXPECT_EQ(history_total[9], 4);
  EXPECT_EQ(history_success_ratio(9), 3 * 16384 / 4);
}

TEST_F(Ordering, KillerRecordKeepsTwoDistinctMoves) {
  order_killer_record(100, 7);
  // Recording the first killer again must not shift it down, or both slots would hold the same
  // move and the second would be wasted.
  order_killer_record(100, 7);
  EXPECT_EQ(order_killers[7][0], 100);
  EXPECT_EQ(order_killers[7][1], 0);
  order_killer_record(200, 7);
  EXPECT_EQ(order_killers[7][0], 200);
  EXPECT_EQ(order_killers[7][1], 100);
  EXPECT_EQ(order_killers[6][0], 0);
}

TEST_F(Ordering, ResetWritesTheStageTable) {
  // An entry past the fifteen used ones is dirtied to show that the reset clears the rest of the
  // table as well.
  order_stage_table[40] = 9;
  order_reset();
  // The table is several runs laid end to end, each closed by 10. The start constants below point
  // at their first entries: the run at 2 is 2, 3, 5, 6, 4, 10 and the one at 13 is 8, 10.
  const int32_t expected[15] = {1, 10, 2, 3, 5, 6, 4, 10, 7, 10, 8, 9, 10, 8, 10};
  for (int i = 0; i < 256; ++i) EXPECT_EQ(order_stage_table[i], i < 15 ? expected[i] : 0) << i;
  EXPECT_EQ(stage_start_list, 0);
  EXPECT_EQ(stage_start_full, 2);
  EXPECT_EQ(stage_start_qs_evasions, 8);
  EXPECT_EQ(stage_start_qs_checks, 10);
  EXPECT_EQ(stage_start_qs_captures, 13);
  for (int i = 0; i < history_size; ++i) {
    ASSERT_EQ(history_score[i], 0);
    // Hits and totals start at 1, not 0, so the ratio of an untried move is defined and at its
    // full 16384.
    ASSERT_EQ(history_hit[i], 1);
    ASSERT_EQ(history_total[i], 1);
  }
}

TEST_F(Ordering, SortIsStableAndWritesItsSentinel) {
  struct row {
    std::vector<int> values;
    std::vector<int> order;  // input positions in output order
  };
  const std::vector<row> rows = {
      {{}, {}},
      {{-32000}, {0}},
      {{5, 3, 5, 3, 7}, {4, 0, 2, 1, 3}},
      {{1, 2, 3, 4}, {3, 2, 1, 0}},
      {{-32768, -32768, 0}, {2, 0, 1}},
  };
  for (const row& r : rows) {
    move_list list;
    list.count = static_cast<int>(r.values.size());
    for (int i = 0; i < list.count; ++i) {
      // Each move encodes its input position, which makes the order of equal values visible: 5, 3,
      // 5, 3, 7 must come out as positions 4, 0, 2, 1, 3.
      list.moves[i] = static_cast<move>(100 + i);
      list.values[i] = static_cast<int16_t>(r.values[i]);
    }
    // A wrong value is planted behind the last move, so the sentinel can only come from the sort.
    // It is written for an empty list too, and real values of -32768 must still survive.
    list.values[list.count] = 1234;
    order_sort_list(list);
    EXPECT_EQ(list.values[list.count], -32768);
    for (int i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.moves[i], 100 + r.order[i]);
      EXPECT_EQ(list.values[i], r.values[r.order[i]]);
    }
  }
}

TEST_F(Ordering, ScoreListLeavesShortListsAlone) {
  board b = board_from("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  move_list list;
  list.count = 1;
  list.moves[0] = parse_move(b, "e2e4");
  list.values[0] = 77;
  order_score_list(list, move_none, b, 0);
  // A single move needs no ordering, so its old value stays; from two moves on, values are
  // overwritten.
  EXPECT_EQ(list.values[0], 77);
  list.count = 2;
  list.moves[1] = parse_move(b, "e2e3");
  order_score_list(list, list.moves[1], b, 0);
  EXPECT_EQ(list.values[0], -24000);
  EXPECT_EQ(list.values[1], 32766);
}

TEST_F(Ordering, CanonicalRootOrderOfTheStartPosition) {
  board b = board_from(start_position_fen);
  move_list legal;
  movegen_legal_list(b, legal);
  move_list list;
  order_list_copy(list, legal);
  ASSERT_EQ(list.count, legal.count);
  // The canonical order is sorted in first. Every opening move then scores the same -24000, so the
  // second, stable sort must leave that order intact; an unstable one would scramble it.
  order_canonical_values(list);
  order_sort_list(list);
  order_score_list(list, move_none, b, 0);
  order_sort_list(list);
  EXPECT_EQ(list_text(list),
            "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 "
            "g2g3 g2g4 h2h3 h2h4");
}

TEST_F(Ordering, CanonicalValuesOrderPromotionPieces) {
  board b = board_from("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  move_list list;
  list.count = 0;
  // Fed in mixed order: the result must go by destination first, d8 before e8, then by piece from
  // knight up to queen.
  for (const char* text : {"e7e8q", "e7d8n", "e7e8r", "e7e8n", "e7d8b", "e7e8b"})
    list.moves[list.count++] = parse_move(b, text);
  order_canonical_values(list);
  order_sort_list(list);
  EXPECT_EQ(list_text(list), "e7d8n e7d8b e7e8n e7e8b e7e8r e7e8q");
}

}  // namespace
