// The full-width node search: its entry rules (quiescence at depth 0, draws,
// mate-distance bounds, height limit), the null move with its depth, its
// mate cap and its verification, internal deepening, the extensions, history
// reduction and its re-search, futility at the last two plies, the
// principal-variation re-search, the killer and history updates, what is
// stored, and the abort. The depth a child was searched at shows in the
// depth its entry is stored with.
#include "search/node.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    fresh();
    return search(b, alpha, beta, depth, height, type);
  }
  // Settings from the options, an empty table, fresh ordering tables.
  static void fresh() {
    search_settings_load();
    tt_wipe();
    order_reset();
  }
  // One call on the tables as they are, its nodes in `nodes`.
  int search(board& b, int alpha, int beta, int depth, int height, int type) {
    const int64_t before = search_stats.nodes;
    const int value = search_node(b, alpha, beta, depth, height, pv, type);
    nodes = search_stats.nodes - before;
    return value;
  }
  move pv[pv_capacity];
  int64_t nodes = 0;
};

// The table's entry for a position, as tt_probe reads it.
struct table_entry {
  bool found;
  move m;
  int lower_depth, upper_depth, lower, upper;
};
table_entry entry_of(const board& b) {
  table_entry e{false, move_none, -128, -128, tt_no_lower, tt_no_upper};
  e.found = tt_probe(b.key, &e.m, &e.lower_depth, &e.upper_depth, &e.lower, &e.upper);
  return e;
}

bool table_holds(const board& b) { return entry_of(b).found; }

// The depth a node stored its result at: the deeper of its two bound
// depths; -128 when the table holds no bound for the position.
int stored_depth(const board& b) {
  const table_entry e = entry_of(b);
  return std::max(e.lower_depth, e.upper_depth);
}

// The position after `text` is played.
board after(const board& b, const std::string& text) {
  board child = b;
  take_back_record record;
  move_play(child, record, parse_move(b, text));
  return child;
}

// The position of a FEN with white to move after white passes: the same
// men with black to move (the fixtures have no en-passant square).
board after_pass(const std::string& fen) {
  std::string text = fen;
  text.replace(text.find(" w "), 3, " b ");
  return board_from(text);
}

// A table entry that gives the position a hash move and no bounds.
void seed_hash_move(const board& b, move m) { tt_store(b.key, m, -127, tt_no_lower, tt_no_upper); }

// The moves a fresh full-width picker serves at a node not in check, with
// the value it reports for each, on the ordering tables as they are.
struct served_move {
  move m;
  int value;
};
std::vector<served_move> served_order(board& b, int height) {
  checker_set checkers;
  attack_checkers(b, checkers);
  move_picker picker;
  order_picker_init_full(picker, b, checkers, move_none, height);
  std::vector<served_move> order;
  for (move m; (m = order_pick_next(picker)) != move_none;) order.push_back({m, picker.value});
  return order;
}

const char* const middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

// White is a queen up.
const char* const queen_up = "4k3/pp3ppp/8/8/8/8/PPQ2PPP/4K3 w - - 0 1";

// White's queen stands attacked by a pawn that it cannot take safely; its
// other moves are quiet, several of them checks.
const char* const attacked_queen = "6k1/8/1p6/2p5/3Q4/8/PPP2PPP/6K1 w - - 0 1";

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

TEST_F(NullMove, SearchedAtDepthMinusRMinusOne) {
  // The position after the pass is the same one with black to move: the
  // null-move search stores it at depth 5 - R - 1.
  const board passed = after_pass(middlegame);
  for (int r : {1, 2, 3}) {
    SCOPED_TRACE("R " + std::to_string(r));
    option_assign("NullMove Reduction", std::to_string(r).c_str());
    board b = board_from(middlegame);
    run(b, -1, 0, 5, 1, node_cut);
    EXPECT_EQ(stored_depth(passed), 5 - r - 1);
  }
}

TEST_F(NullMove, FailHighNeverClaimsAMate) {
  // After a pass black's only move, Kb8, allows Qh8 mate: against beta 29000
  // the null-move search returns a mate score, and the node cuts with 29744
  // instead, stored as a lower bound without a move. Searching the moves
  // finds a real mate.
  board b = board_from("k7/8/1K6/8/8/7Q/8/8 w - - 0 1");
  EXPECT_EQ(run(b, 28999, 29000, 5, 1, node_cut), 29744);
  const table_entry e = entry_of(b);
  ASSERT_TRUE(e.found);
  EXPECT_EQ(e.m, move_none);
  EXPECT_EQ(e.lower, 29744);
  EXPECT_EQ(e.lower_depth, 5);
  EXPECT_EQ(e.upper_depth, -128);
  option_assign("NullMove Pruning", "Never");
  EXPECT_GT(run(b, 28999, 29000, 5, 1, node_cut), 29744);
}

TEST_F(NullMove, VerificationRunsAboveItsReductionWhereItsModeAllows) {
  // A null move fails high against a low beta. With R 3 and VR 5, at depth
  // 5 the node is its null-move search alone (black to move at depth 1),
  // whatever the verification setting. At depth 6 the verification follows
  // at depth 1, with "Always" everywhere and with "Endgame" only where the
  // side to move has its king and one piece; it ends on its first move,
  // Qxh7 (the only capture, and nothing guards h7), which reaches beta: the
  // node's value is then that of the quiescence search after Qxh7.
  struct row {
    const char* what;
    const char* fen;
    bool few_pieces;
  };
  const row rows[] = {
      {"king and queen", queen_up, true},
      {"king, queen and knight", "4k3/pp3ppp/8/8/8/8/PPQ2PPP/1N2K3 w - - 0 1", false},
  };
  for (const row& r : rows) {
    const board start = board_from(r.fen);
    board passed = after_pass(r.fen);
    board captured = after(start, "c2h7");
    for (int depth : {5, 6}) {
      fresh();
      const int null_value = -search(passed, 500, 501, depth - 3 - 1, 2, node_all);
      const int64_t null_nodes = nodes;
      for (const char* mode : {"Always", "Endgame", "Never"}) {
        SCOPED_TRACE(std::string(r.what) + ", " + mode + " at depth " + std::to_string(depth));
        option_assign("Verification Search", mode);
        const bool verifies = *mode == 'A' || (*mode == 'E' && r.few_pieces);
        board b = start;
        const int value = run(b, -501, -500, depth, 1, node_cut);
        if (depth == 6 && verifies) {
          const int64_t before = search_stats.nodes;
          move line[pv_capacity];
          EXPECT_EQ(value, -search_quiesce(captured, 500, 501, 0, 2, line));
          EXPECT_EQ(nodes, 1 + null_nodes + 1 + (search_stats.nodes - before));
          EXPECT_EQ(move_text(pv[0]), "c2h7");
        } else {
          EXPECT_EQ(value, null_value);
          EXPECT_EQ(nodes, 1 + null_nodes);
        }
      }
    }
  }
}

TEST_F(NullMove, VerificationSearchesAtDepthMinusVRAndEndsAtItsFirstCut) {
  // VR 2 at depth 5: after the null move fails high the verification
  // searches at depth 3, its hash move first. That move reaches beta, so it
  // is the node's only child, searched at depth 2, or 3 when it gives check:
  // the node is the null-move search and that child's search.
  option_assign("Verification Reduction", "2");
  const board start = board_from(queen_up);
  board passed = after_pass(queen_up);
  for (const char* first : {"a2a3", "c2c8"}) {
    SCOPED_TRACE(first);
    board b = start;
    const move m = parse_move(b, first);
    board child = after(b, first);
    const int depth = move_gives_check(b, m) ? 3 : 2;
    fresh();
    search(passed, 500, 501, 1, 2, node_all);
    int64_t parts = nodes;
    const int verified = -search(child, 500, 501, depth, 2, node_all);
    parts += nodes;

    fresh();
    seed_hash_move(b, m);
    EXPECT_EQ(search(b, -501, -500, 5, 1, node_cut), verified);
    EXPECT_EQ(nodes, 1 + 1 + parts);  // the node, the verification, their searches
    EXPECT_EQ(pv[0], m);
    for (const move other : legal_set(b))
      EXPECT_EQ(stored_depth(after(b, move_text(other))), other == m ? depth : -128) << move_text(other);
  }
}

TEST_F(Node, InternalDeepeningSearchesDepthMinusTwoAndLeadsWithItsMove) {
  // A PV node at depth 3 without a hash move first searches itself at depth
  // 1, again from -30000 when that fails low, and then its moves with the
  // move found first. So it is the same as those depth-1 searches followed
  // by the depth-3 search on the table they leave, where the entry they
  // stored gives the hash move: the same value and line, the nodes adding up.
  // The queen must move, while the picker serves gxf3 first, and would
  // serve the move found (as a killer) only after it.
  board b = board_from("6k1/8/1p6/2p5/3Q4/5p2/PPP2PPP/6K1 w - - 0 1");
  fresh();
  const move served_first = served_order(b, 1)[0].m;
  ASSERT_EQ(move_text(served_first), "g2f3");
  const int eval = eval_position(b);
  struct row {
    const char* what;
    int alpha, beta;
    bool fails_low;  // at depth 1
  };
  const std::vector<row> rows = {
      {"value inside the window", -30000, 30000, false},
      {"value below the window", eval + 1000, eval + 1100, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const int value = run(b, r.alpha, r.beta, 3, 1, node_pv);
    const int64_t whole = nodes;
    const std::string line = line_text(pv);

    fresh();
    const int shallow = search(b, r.alpha, r.beta, 1, 1, node_pv);
    int64_t parts = nodes;
    ASSERT_EQ(shallow <= r.alpha, r.fails_low);
    if (r.fails_low) {
      search(b, -30000, r.beta, 1, 1, node_pv);
      parts += nodes;
    }
    ASSERT_NE(pv[0], move_none);
    ASSERT_NE(pv[0], served_first);
    EXPECT_EQ(search(b, r.alpha, r.beta, 3, 1, node_pv), value);
    EXPECT_EQ(line_text(pv), line);
    EXPECT_EQ(parts + nodes, whole);
  }
}

TEST_F(Node, InternalDeepeningOnlyAtPVNodesFromDepthThreeWithoutAHashMove) {
  // A hash move from an empty square: the picker drops it, so the moves
  // come in the order they have without one, but the node has a hash move
  // and does not deepen. Where the node would not deepen anyway, both trees
  // are the same.
  option_assign("NullMove Pruning", "Never");
  struct row {
    const char* what;
    int depth, type, alpha, beta;
    bool deepens;
  };
  const std::vector<row> rows = {
      {"PV node at depth 3", 3, node_pv, -30000, 30000, true},
      {"PV node at depth 2", 2, node_pv, -30000, 30000, false},
      {"cut node at depth 3", 3, node_cut, -1, 0, false},
      {"all node at depth 3", 3, node_all, -1, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    board b = board_from(middlegame);
    const int value = run(b, r.alpha, r.beta, r.depth, 1, r.type);
    const int64_t plain = nodes;
    fresh();
    seed_hash_move(b, move_make(16, 24));  // a3a4: both squares empty
    const int seeded = search(b, r.alpha, r.beta, r.depth, 1, r.type);
    if (r.deepens) {
      EXPECT_NE(nodes, plain);
    } else {
      EXPECT_EQ(nodes, plain);
      EXPECT_EQ(seeded, value);
    }
  }
}

TEST_F(Node, PVNodeSearchesAgainWithTheFullWindowAMoveThatBeatsAlpha) {
  // The hash move Kd1 comes first; Rxa5, which wins the knight, follows
  // with a zero window, rises above alpha and is searched again with the
  // full window: its child then holds an exact value at depth 1.
  board b = board_from("4k3/7p/8/n7/8/8/7P/R3K3 w - - 0 1");
  fresh();
  seed_hash_move(b, parse_move(b, "e1d1"));
  const int value = search(b, -30000, 30000, 2, 1, node_pv);
  EXPECT_EQ(move_text(pv[0]), "a1a5");
  const table_entry e = entry_of(after(b, "a1a5"));
  EXPECT_EQ(e.lower_depth, 1);
  EXPECT_EQ(e.upper_depth, 1);
  EXPECT_EQ(e.lower, -value);
  EXPECT_EQ(e.upper, -value);
}

TEST_F(Node, PVNodeSearchesAgainWithTheFullWindowAMoveThatReachesBeta) {
  // The same position against beta 350: Kd1 stays below it and raises
  // alpha; Rxa5 then beats alpha with the zero window by more than beta,
  // and is still searched again with the window (alpha, beta) before its
  // cut-off. So the node is those three child searches, in that order, on
  // the tables they leave, and returns the value of the last.
  const int beta = 350;
  board b = board_from("4k3/7p/8/n7/8/8/7P/R3K3 w - - 0 1");
  board king_step = after(b, "e1d1");
  board capture = after(b, "a1a5");
  fresh();
  const int first = -search(king_step, -beta, 30000, 1, 2, node_pv);
  int64_t parts = nodes;
  ASSERT_LT(first, beta);
  ASSERT_GT(first, -30000);
  const int zero_window = -search(capture, -first - 1, -first, 1, 2, node_cut);
  parts += nodes;
  ASSERT_GE(zero_window, beta);
  const int again = -search(capture, -beta, -first, 1, 2, node_pv);
  parts += nodes;

  fresh();
  seed_hash_move(b, parse_move(b, "e1d1"));
  EXPECT_EQ(search(b, -30000, beta, 2, 1, node_pv), again);
  EXPECT_EQ(nodes, 1 + parts);
  EXPECT_EQ(move_text(pv[0]), "a1a5");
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

TEST_F(Node, ExtendedMovesAreSearchedOnePlyDeeper) {
  // A depth-2 node searches every move here (no null move, no futility, no
  // cut-off: the cut-node window lies far above every value); each child
  // stores its result at the depth it was searched, 2 when extended, else 1.
  option_assign("NullMove Pruning", "Never");
  option_assign("Extended Futility Pruning", "false");
  struct row {
    const char* what;
    const char* fen;
    const char* capture;  // played first, so that it sets the last capture square
    int type;
    const char* move;
    bool extended;
  };
  // The h-pawns keep the positions clear of the recognised draws.
  const char* const recapture = "4k3/7p/4p3/3N4/4P3/8/7P/4K3 b - - 0 1";
  const char* const seventh = "4k3/7p/P7/8/8/8/7P/4K3 w - - 0 1";
  const char* const rook = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
  const std::vector<row> rows = {
      {"single reply", "7k/8/8/8/8/7N/6PP/r6K w - - 0 1", nullptr, node_cut, "h3g1", true},
      {"one of two evasions", "7k/8/8/8/8/5N2/6PP/r6K w - - 0 1", nullptr, node_cut, "f3g1", false},
      {"recapture winning a pawn, PV node", recapture, "e6d5", node_pv, "e4d5", true},
      {"the same recapture at a cut node", recapture, "e6d5", node_cut, "e4d5", false},
      {"recapture of exchange value 0", "4k3/7p/4pn2/3P4/8/2N5/7P/4K3 b - - 0 1", "f6d5", node_pv,
       "c3d5", false},
      {"winning capture off the last capture square", "4k3/7p/8/3p4/4P3/8/7P/4K3 w - - 0 1", nullptr,
       node_pv, "e4d5", false},
      {"safe push to the seventh, PV node", seventh, nullptr, node_pv, "a6a7", true},
      {"black push to its seventh, PV node", "4k3/7p/8/8/8/p7/7P/4K3 b - - 0 1", nullptr, node_pv,
       "a3a2", true},
      {"the same push at a cut node", seventh, nullptr, node_cut, "a6a7", false},
      {"push to the sixth", "4k3/7p/8/P7/8/8/7P/4K3 w - - 0 1", nullptr, node_pv, "a5a6", false},
      {"push to the seventh that loses the pawn", "4k3/1r5p/P7/8/8/8/7P/4K3 w - - 0 1", nullptr,
       node_pv, "a6a7", false},
      {"check at a cut node", rook, nullptr, node_cut, "a1a8", true},
      {"check at a PV node", rook, nullptr, node_pv, "a1a8", true},
      {"quiet move", rook, nullptr, node_pv, "a1a7", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    board b = board_from(r.fen);
    if (r.capture) b = after(b, r.capture);
    if (r.type == node_pv)
      run(b, -30000, 30000, 2, 1, node_pv);
    else
      run(b, 20000, 20001, 2, 1, r.type);
    EXPECT_EQ(stored_depth(after(b, r.move)), r.extended ? 2 : 1);
  }
}

TEST_F(Node, FutilitySkipsOnlyQuietMovesAndOnlyAtTheLastTwoPlies) {
  // White stands far below alpha = evaluation + margin, at a cut node: a
  // node that skips every move counts 1; one that searches a move counts more.
  struct row {
    const char* what;
    const char* fen;
    int depth;
    int margin;  // alpha above the evaluation
    bool searched;
  };
  const std::vector<row> rows = {
      {"king moves and pawn pushes", "3qk3/8/8/8/8/8/P7/K7 w - - 0 1", 1, 100, false},
      {"push to the sixth", "3qk3/8/8/P7/8/8/8/K7 w - - 0 1", 1, 100, false},
      {"castling", "3qk3/8/8/8/8/8/7P/4K2R w K - 0 1", 1, 100, false},
      {"push to the seventh", "3qk3/8/P7/8/8/8/8/K7 w - - 0 1", 1, 100, true},
      {"black push to its seventh", "k7/p7/8/8/8/4p3/8/3QK3 b - - 0 1", 1, 100, true},
      {"promotion", "3qk3/P7/8/8/8/8/8/K7 w - - 0 1", 1, 100, true},
      {"capture", "3qk3/8/8/8/8/8/p7/K7 w - - 0 1", 1, 100, true},
      {"en passant", "3qk3/8/8/Pp6/8/8/8/K7 w - b6 0 2", 1, 100, true},
      {"check", "3qk3/8/8/8/8/8/8/K6R w - - 0 1", 1, 100, true},
      {"push to the seventh at depth 2", "3qk3/8/P7/8/8/8/8/K7 w - - 0 1", 2, 300, true},
      {"depth 3", "3qk3/8/8/8/8/8/P7/K7 w - - 0 1", 3, 1000, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    board b = board_from(r.fen);
    const int alpha = eval_position(b) + r.margin;
    run(b, alpha, alpha + 1, r.depth, 2, node_cut);
    if (r.searched)
      EXPECT_GT(nodes, 1);
    else
      EXPECT_EQ(nodes, 1);
  }
}

TEST_F(Node, FutilityNeverSkipsChecksOrPushesToTheSeventh) {
  // Queen against rook and two pawns, at depth 2 with the extended margin.
  // The quiet moves of the king come first and are pruned; then the rook's,
  // of which g1 and h8 give check; then the pawns', of which b7 reaches the
  // seventh rank. The checks and the push are searched by the full-width
  // search, which stores their positions in the table; the pruned moves
  // around them are not. Every searched move fails low, and the node
  // returns the futility value.
  board b = board_from("3q2k1/8/1P6/8/8/8/P7/K6R w - - 0 1");
  const int optimistic = eval_position(b) + option_read_int("Extended Futility Margin");
  EXPECT_EQ(run(b, optimistic, optimistic + 1, 2, 2, node_cut), optimistic);
  for (const char* searched : {"h1g1", "h1h8", "b6b7"}) {
    board child = b;
    take_back_record record;
    move_play(child, record, parse_move(b, searched));
    EXPECT_TRUE(table_holds(child)) << searched;
  }
  for (const char* pruned : {"a1b1", "h1f1", "a2a3"}) {
    board child = b;
    take_back_record record;
    move_play(child, record, parse_move(b, pruned));
    EXPECT_FALSE(table_holds(child)) << pruned;
  }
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

// Without null moves, so that the zero-window nodes search their moves.
class HistoryReduction : public Node {
 protected:
  void SetUp() override {
    Node::SetUp();
    option_assign("NullMove Pruning", "Never");
  }
  // Fresh tables in which every move has the record `hit` of `total`, and
  // the attacked queen's position.
  static board with_records(int hit, int total) {
    fresh();
    std::fill(std::begin(history_hit), std::end(history_hit), hit);
    std::fill(std::begin(history_total), std::end(history_total), total);
    return board_from(attacked_queen);
  }
};

TEST_F(HistoryReduction, LateQuietMovesWithAPoorRecordLoseAPly) {
  // An all node whose window lies far above every value: every move is
  // searched and fails low, so no white node below learns anything and the
  // records stay as set. Each child stores its result at the depth it was
  // searched: 3 for a check, 1 for a reduced move, else 2.
  board b = with_records(1, 10000);
  const move good_record = parse_move(b, "a2a3");
  history_hit[history_index(good_record, b)] = 10000;
  const std::vector<served_move> order = served_order(b, 1);
  const int threshold = search_settings.history_threshold;
  search(b, 20000, 20001, 3, 1, node_all);
  int reduced = 0, late_checks = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const move m = order[i].m;
    SCOPED_TRACE(std::to_string(i) + " " + move_text(m));
    const bool check = move_gives_check(b, m);
    const bool reduce = !check && i >= 3 && order[i].value < threshold;
    EXPECT_EQ(stored_depth(after(b, move_text(m))), check ? 3 : reduce ? 1 : 2);
    reduced += reduce;
    late_checks += check && i >= 3;
    if (m == good_record) {
      EXPECT_GE(order[i].value, threshold);
    }
    if (i == 2) {
      EXPECT_FALSE(check);  // so that reducing the third move would show
    }
  }
  EXPECT_GT(reduced, 0);
  EXPECT_GT(late_checks, 0);
}

TEST_F(HistoryReduction, NotAtPVNodesNorBelowDepthThreeNorAtTheThreshold) {
  struct row {
    const char* what;
    int depth, type, threshold_percent, hit, total;
  };
  // A record of 5000 in 10000 is exactly the threshold of 50 percent.
  const std::vector<row> rows = {
      {"PV node", 3, node_pv, 70, 1, 10000},
      {"depth 2", 2, node_all, 70, 1, 10000},
      {"record at the threshold", 3, node_all, 50, 5000, 10000},
  };
  option_assign("Extended Futility Pruning", "false");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    option_assign("History Threshold", std::to_string(r.threshold_percent).c_str());
    board b = with_records(r.hit, r.total);
    if (r.type == node_pv)
      search(b, -30000, 30000, r.depth, 1, r.type);
    else
      search(b, 20000, 20001, r.depth, 1, r.type);
    // Nothing is reduced: every child stores at depth - 1, a check at depth.
    for (const move m : legal_set(b)) {
      SCOPED_TRACE(move_text(m));
      EXPECT_EQ(stored_depth(after(b, move_text(m))), move_gives_check(b, m) ? r.depth : r.depth - 1);
    }
  }
}

TEST_F(HistoryReduction, AReducedMoveThatFailsHighIsSearchedAgainAtFullDepth) {
  // Only the queen moves keep the queen; the safe d3 comes right after the
  // other pieces' moves, so it is reduced, and it fails high.
  board b = with_records(1, 10000);
  const move safe = parse_move(b, "d4d3");
  for (const move m : legal_set(b)) {
    const bool queen = move_text(m).substr(0, 2) == "d4";
    history_score[history_index(m, b)] = m == safe ? 100 : queen ? 0 : 200;
  }
  const std::vector<served_move> order = served_order(b, 1);
  size_t position = 0;
  while (order[position].m != safe) ++position;
  ASSERT_GE(position, 3u);
  ASSERT_LT(order[position].value, search_settings.history_threshold);
  const int eval = eval_position(b);
  const int alpha = eval - 450;  // between keeping the queen and losing it
  EXPECT_GT(search(b, alpha, alpha + 1, 3, 1, node_all), alpha);
  // The reduced search left depth 1; the search again, depth 2.
  EXPECT_EQ(stored_depth(after(b, "d4d3")), 2);
  // The moves before it failed low, the reduced ones at depth 1.
  EXPECT_EQ(stored_depth(after(b, move_text(order[position - 1].m))), 1);
}

TEST_F(Node, QuietCutOffTeachesKillersAndHistory) {
  // At a PV node of height 2 the mate a1a8 reaches beta (29999 - 2).
  board b = board_from("6k1/5ppp/8/8/8/8/8/R6K w - - 0 1");
  const move mate = parse_move(b, "a1a8");
  // The quiet moves a fresh picker serves before the mate are searched
  // before it and count as failed tries; the mate counts as a success.
  std::vector<int> tried(history_size, 1), hits(history_size, 1);
  order_reset();
  for (const served_move& served : served_order(b, 2)) {
    if (served.m == mate) break;
    if (order_move_is_quiet(served.m, b)) ++tried[history_index(served.m, b)];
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
