// The full-width node search: its entry rules (quiescence at depth 0, draws,
// mate-distance bounds, height limit), null-move gating and verification,
// futility at the last two plies, the killer and history updates, what is
// stored, and the abort.
#include "search/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/eval.h"
#include "frontend/options.h"
#include "position/make_move.h"
#include "search/history.h"
#include "search/picker.h"
#include "search/quiesce.h"
#include "search/records.h"
#include "search/rules.h"
#include "search/tt.h"
#include "search_helpers.h"

namespace {

class Node : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
  void TearDown() override { search_reset(); }

  // Fresh tables and records, then one call.
  int run(board& b, int alpha, int beta, int depth, int height, int type) {
    search_settings_load();
    tt_wipe();
    order_reset();
    const int64_t before = search_stats.nodes;
    const int value = search_node(b, alpha, beta, depth, height, pv, type);
    nodes = search_stats.nodes - before;
    return value;
  }
  move pv[pv_capacity];
  int64_t nodes = 0;
};

bool table_holds(const board& b) {
  move m;
  int lower_depth, upper_depth, lower, upper;
  return tt_probe(b.key, &m, &lower_depth, &upper_depth, &lower, &upper);
}

const char* const middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

TEST_F(Node, DepthZeroIsTheQuiescenceSearch) {
  board b = board_from(middlegame);
  move qpv[pv_capacity];
  search_stats_reset();
  const int expected = search_quiesce(b, -50, 50, 0, 3, qpv);
  const int64_t expected_nodes = search_stats.nodes;
  for (int depth : {0, -2}) {
    EXPECT_EQ(run(b, -50, 50, depth, 3, node_pv), expected);
    EXPECT_EQ(nodes, expected_nodes);
    EXPECT_EQ(line_text(pv), line_text(qpv));
  }
}

TEST_F(Node, DrawByRule) {
  struct row {
    int clock;
    int key_count;
    int repeated_at;  // plies back holding the position's key; 0 none
    bool fifty_only;
    bool drawn;
  };
  const std::vector<row> rows = {
      {3, 10, 4, false, false},   // clock below 4: no test
      {4, 10, 4, false, true},
      {5, 10, 4, false, true},
      {5, 10, 6, false, false},   // beyond the clock
      {6, 10, 6, false, true},
      {10, 10, 2, false, false},  // two plies back never counts
      {10, 10, 5, false, false},  // odd distances are not compared
      {50, 5, 4, false, true},
      {50, 5, 6, false, false},   // would lie below the bottom of the key stack
      {50, 3, 0, false, false},
      {99, 10, 0, false, false},
      {100, 10, 4, false, true},  // the fifty-move rule, not mated
      {101, 10, 0, false, true},
      {100, 10, 0, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("clock " + std::to_string(r.clock) + " keys " + std::to_string(r.key_count) +
                 " repeated " + std::to_string(r.repeated_at));
    board b = board_from(middlegame);
    b.halfmove_clock = r.clock;
    b.key_count = r.key_count;
    for (int i = 0; i < r.key_count; ++i) b.key_stack[i] = b.key ^ (i + 1);
    if (r.repeated_at && r.repeated_at <= r.key_count) b.key_stack[r.key_count - r.repeated_at] = b.key;
    // The field just below the stack holds the key too: a look-back that
    // ran below the bottom would find it.
    b.material_key = b.key;
    EXPECT_EQ(search_rule_draw(b, r.fifty_only), r.drawn);
  }
  // Exactly 100 with the side to move mated is no draw; above 100 it is.
  board mated = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 100 80");
  EXPECT_FALSE(search_rule_draw(mated, true));
  EXPECT_FALSE(search_rule_draw(mated, false));
  mated.halfmove_clock = 101;
  EXPECT_TRUE(search_rule_draw(mated, true));
}

TEST_F(Node, RepetitionInTheGameLineIsADraw) {
  board b = board_from(start_position_fen);
  take_back_record record;
  for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"}) move_play(b, record, parse_move(b, text));
  EXPECT_EQ(run(b, -100, 100, 3, 1, node_pv), eval_draw_value(b));
  EXPECT_EQ(nodes, 1);
  EXPECT_FALSE(table_holds(b));
}

TEST_F(Node, MateDistanceBounds) {
  board b = board_from(middlegame);
  // No mate can be delivered before height + 1.
  EXPECT_EQ(run(b, 29990, 30000, 4, 10, node_pv), 29999 - 10);
  EXPECT_EQ(nodes, 1);
  EXPECT_FALSE(table_holds(b));
  // Not mated here, so not before height + 2.
  EXPECT_EQ(run(b, -30000, 10 - 29998, 4, 10, node_cut), 10 - 29998);
  // Mated here: the bound is the mate score itself.
  board mated = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run(mated, -30000, 4 - 30000, 3, 4, node_cut), 4 - 30000);
  EXPECT_EQ(nodes, 1);
}

TEST_F(Node, MateAndStalemateAreReturnedButNotStored) {
  board mated = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run(mated, -100, -99, 2, 3, node_cut), 3 - 30000);
  EXPECT_FALSE(table_holds(mated));
  EXPECT_EQ(run(mated, -30000, 30000, 2, 3, node_pv), 3 - 30000);
  EXPECT_FALSE(table_holds(mated));
  board stalemate = board_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run(stalemate, -100, 100, 2, 3, node_pv), eval_draw_value(stalemate));
  EXPECT_FALSE(table_holds(stalemate));
}

TEST_F(Node, HeightLimitReturnsTheEvaluation) {
  board b = board_from(middlegame);
  EXPECT_EQ(run(b, -30000, 30000, 5, 255, node_pv), eval_position(b));
  EXPECT_EQ(nodes, 1);
}

// Nodes of one depth-2 call with the null move allowed and forbidden.
struct null_pair {
  int64_t with_null;
  int64_t without;
};

class NullMove : public Node {
 protected:
  null_pair compare(const char* fen, int alpha, int beta, int depth, int type) {
    null_pair result{};
    for (const char* mode : {"Always", "Never"}) {
      option_assign("NullMove Pruning", mode);
      board b = board_from(fen);
      run(b, alpha, beta, depth, 1, type);
      (*mode == 'A' ? result.with_null : result.without) = nodes;
    }
    return result;
  }
};

TEST_F(NullMove, TriedOnlyWhereItsConditionsHold) {
  struct row {
    const char* what;
    const char* fen;
    int alpha;
    int type;
    bool tried;
  };
  // At depth 2 only the called node can try a null move: its children
  // have depth 1.
  const std::vector<row> rows = {
      {"zero window, pieces", middlegame, 0, node_cut, true},
      {"all node", middlegame, 0, node_all, true},
      {"PV node", middlegame, 0, node_pv, false},
      {"beta beyond the evaluation range", middlegame, 29744, node_cut, false},
      {"beta below it", middlegame, -29746, node_cut, false},
      {"king and pawns only", "4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 1", 0, node_cut, false},
      {"in check", "4k3/8/8/8/8/8/3PPq2/3QK3 w - - 0 1", 0, node_cut, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const int beta = r.type == node_pv ? r.alpha + 100 : r.alpha + 1;
    const null_pair n = compare(r.fen, r.alpha, beta, 2, r.type);
    if (r.tried)
      EXPECT_NE(n.with_null, n.without);
    else
      EXPECT_EQ(n.with_null, n.without);
  }
  // Depth 1 never tries it.
  const null_pair shallow = compare(middlegame, 0, 1, 1, node_cut);
  EXPECT_EQ(shallow.with_null, shallow.without);
}

TEST_F(NullMove, FailHighOnlyEvaluatesBeyondDepthRPlusOne) {
  // With "Fail High" and R = 3, up to depth 4 the null move is tried
  // whatever the evaluation, so the whole tree is that of "Always"; at
  // depth 5 it is tried only when the evaluation reaches beta.
  board b = board_from(middlegame);
  const int high = eval_position(b) + 5000;
  for (int depth : {4, 5}) {
    option_assign("NullMove Pruning", "Fail High");
    run(b, high, high + 1, depth, 1, node_cut);
    const int64_t fail_high_only = nodes;
    option_assign("NullMove Pruning", "Always");
    run(b, high, high + 1, depth, 1, node_cut);
    if (depth == 4)
      EXPECT_EQ(nodes, fail_high_only);
    else
      EXPECT_NE(nodes, fail_high_only);
  }
}

TEST_F(NullMove, VerificationRunsOnlyAboveItsReduction) {
  // White is a queen up: a null move fails high against a low beta. With
  // VR 5, depth 5 cuts on the null move alone, so verification changes
  // nothing; at depth 6 it searches the node's moves at depth 1.
  const char* fen = "4k3/pp3ppp/8/8/8/8/PPQ2PPP/4K3 w - - 0 1";
  for (int depth : {5, 6}) {
    int64_t counts[2];
    int values[2];
    for (int i = 0; i < 2; ++i) {
      option_assign("Verification Search", i == 0 ? "Always" : "Never");
      board b = board_from(fen);
      values[i] = run(b, -501, -500, depth, 1, node_cut);
      counts[i] = nodes;
    }
    EXPECT_GE(values[0], -500);
    EXPECT_GE(values[1], -500);
    if (depth == 5)
      EXPECT_EQ(counts[0], counts[1]);
    else
      EXPECT_GT(counts[0], counts[1]);
  }
}

TEST_F(Node, FutilityAtTheLastTwoPlies) {
  // White has king and pawn against a queen; none of its moves captures,
  // checks or pushes to the seventh rank.
  const char* fen = "3qk3/8/8/8/8/8/P7/K7 w - - 0 1";
  board b = board_from(fen);
  const int eval = eval_position(b);
  // Depth 1: every move is skipped; the node returns eval + 100 with an
  // empty line and stores it as an upper bound without a move.
  pv[0] = 1234;
  EXPECT_EQ(run(b, eval + 100, eval + 101, 1, 2, node_cut), eval + 100);
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(pv[0], move_none);
  move m = 1;
  int lower_depth, upper_depth, lower, upper;
  ASSERT_TRUE(tt_probe(b.key, &m, &lower_depth, &upper_depth, &lower, &upper));
  EXPECT_EQ(m, move_none);
  EXPECT_EQ(lower_depth, -128);
  EXPECT_EQ(upper_depth, 1);
  EXPECT_EQ(upper, eval + 100);
  // Above that alpha nothing qualifies; at a PV node nothing is pruned.
  run(b, eval + 99, eval + 100, 1, 2, node_cut);
  EXPECT_GT(nodes, 1);
  run(b, eval + 100, eval + 200, 1, 2, node_pv);
  EXPECT_GT(nodes, 1);
  // Depth 2 with the extended margin, and without it.
  const int margin = option_read_int("Extended Futility Margin");
  EXPECT_EQ(run(b, eval + margin, eval + margin + 1, 2, 2, node_cut), eval + margin);
  EXPECT_EQ(nodes, 1);
  option_assign("Extended Futility Pruning", "false");
  run(b, eval + margin, eval + margin + 1, 2, 2, node_cut);
  EXPECT_GT(nodes, 1);
}

TEST_F(Node, HistoryReductionChangesTheTree) {
  // Without null moves, so that the zero window is searched move by move.
  option_assign("NullMove Pruning", "Never");
  int64_t counts[2];
  for (int i = 0; i < 2; ++i) {
    option_assign("History Pruning", i == 0 ? "true" : "false");
    board b = board_from(middlegame);
    run(b, -1, 0, 5, 1, node_cut);
    counts[i] = nodes;
  }
  EXPECT_NE(counts[0], counts[1]);
}

TEST_F(Node, QuietCutOffTeachesKillersAndHistory) {
  // At a PV node of height 2 the mate a1a8 reaches beta (29999 - 2).
  board b = board_from("6k1/5ppp/8/8/8/8/8/R6K w - - 0 1");
  const move mate = parse_move(b, "a1a8");
  // The quiet moves a fresh picker serves before the mate are searched
  // before it and count as failed tries; the mate counts as a success.
  std::vector<int> tried(history_size, 1), hits(history_size, 1);
  {
    order_reset();
    checker_set checkers;
    attack_checkers(b, checkers);
    move_picker picker;
    order_picker_init_full(picker, b, checkers, move_none, 2);
    for (move m; (m = order_pick_next(picker)) != mate;) {
      ASSERT_NE(m, move_none);
      if (order_move_is_quiet(m, b)) ++tried[history_index(m, b)];
    }
  }
  const int index = history_index(mate, b);
  ++tried[index];
  ++hits[index];
  EXPECT_EQ(run(b, -30000, 30000, 1, 2, node_pv), 29997);
  EXPECT_EQ(pv[0], mate);
  EXPECT_EQ(order_killers[2][0], mate);
  EXPECT_EQ(order_killers[2][1], move_none);
  for (int i = 0; i < history_size; ++i) {
    ASSERT_EQ(history_total[i], tried[i]) << i;
    ASSERT_EQ(history_hit[i], hits[i]) << i;
    ASSERT_EQ(history_score[i], i == index ? 1 : 0) << i;
  }
}

TEST_F(Node, BestMoveWithoutCutOffTeachesKillerAndScoreOnly) {
  board b = board_from("4k3/8/8/8/8/8/4PP2/4K1N1 w - - 0 1");
  const int value = run(b, -30000, 30000, 1, 2, node_pv);
  ASSERT_LT(value, 29997);
  const move best = pv[0];
  ASSERT_TRUE(order_move_is_quiet(best, b));
  EXPECT_EQ(order_killers[2][0], best);
  for (int i = 0; i < history_size; ++i) {
    ASSERT_EQ(history_hit[i], 1);
    ASSERT_EQ(history_total[i], 1);
    ASSERT_EQ(history_score[i], i == history_index(best, b) ? 1 : 0);
  }
}

TEST_F(Node, PollAbandonsTheSearchOnlyOnceAllowed) {
  board b = board_from(middlegame);
  search_limits.stop_request = 1;
  search_limits.poll_countdown = 5;
  // Until the first iteration is complete a requested stop abandons nothing.
  EXPECT_NO_THROW(run(b, -30000, 30000, 4, 1, node_pv));
  search_limits.abort_allowed = 1;
  search_limits.poll_countdown = 5;
  EXPECT_THROW(run(b, -30000, 30000, 4, 1, node_pv), search_abort);
}

}  // namespace
