// The root pass: which root moves are searched a ply deeper, the window of a
// move beyond the MultiPV range and what its fail-high clears, the bound and
// sort value each result leaves in the table, when the MultiPV lines and the
// current-move lines are written.
#include "search/root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/go.h"
#include "frontend/options.h"
#include "position/make_move.h"
#include "search/history.h"
#include "search/node.h"
#include "search/records.h"
#include "search/settings.h"
#include "search/stats.h"
#include "search/tt.h"
#include "search_helpers.h"
#include "support/capture.h"
#include "support/scripted_clock.h"

namespace {

class RootPass : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
  void TearDown() override { search_reset(); }

  // A root table of `moves` in the given order (the first searched first),
  // on fresh tables, as the driver prepares it.
  void prepare(board& b, const std::vector<std::string>& moves) {
    search_reset();
    tt_wipe();
    order_reset();
    move_list list;
    list.count = 0;
    for (const std::string& text : moves) move_list_add(list, parse_move(b, text));
    search_prepare_root(b, list);
    ASSERT_EQ(root_table.count, static_cast<int>(moves.size()));
    for (int i = 0; i < root_table.count; ++i) {
      root_table.entries[i].move = list.moves[i];
      root_table.entries[i].depth = 0;
      root_table.entries[i].sort_value = score_none;
    }
  }

  // One pass; its protocol lines.
  std::vector<std::string> pass(board& b, int depth, bool full_window) {
    return capture_stdout_lines([&] { search_root_pass(b, depth, full_window); });
  }

  const root_entry& entry_of(const board& b, const std::string& text) {
    const move m = parse_move(b, text);
    for (int i = 0; i < root_table.count; ++i)
      if (root_table.entries[i].move == m) return root_table.entries[i];
    ADD_FAILURE() << text << " not in the table";
    return root_table.entries[0];
  }

  // Nodes of the full-window node search of the position after `text` at
  // `depth`, from height 1, on fresh tables: what the root pass spends on
  // that move when it searches it first at that new depth.
  int64_t child_nodes(board b, const std::string& text, int depth) {
    tt_wipe();
    order_reset();
    search_stats_reset();
    take_back_record record;
    move_play(b, record, parse_move(b, text));
    move pv[pv_capacity];
    search_node(b, -30000, 30000, depth, 1, pv, node_pv);
    return search_stats.nodes;
  }
};

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

// The board of `fen` after the moves of `played` (which set its last-capture square).
board after(const std::string& fen, const std::vector<std::string>& played) {
  board b = board_from(fen);
  for (const std::string& text : played) {
    take_back_record record;
    move_play(b, record, parse_move(b, text));
  }
  return b;
}

TEST_F(RootPass, ExtendedMovesAreSearchedAtThePassDepth) {
  struct row {
    const char* what;
    const char* fen;
    std::vector<std::string> played;  // before the root
    std::vector<std::string> table;   // the root table; its first move is measured
    bool extended;
  } rows[] = {
      {"the only reply to a check", "7k/p7/8/8/8/8/P5q1/7K w - - 0 1", {}, {"h1g2"}, true},
      {"in check with a root table of one move", "7k/8/8/8/8/8/8/r6K w - - 0 1", {}, {"h1g2"}, true},
      {"in check with two root moves", "7k/8/8/8/8/8/8/r6K w - - 0 1", {}, {"h1g2", "h1h2"}, false},
      {"a single root move out of check", "7k/8/8/8/8/8/8/R3K3 w - - 0 1", {}, {"e1d1"}, false},
      {"a winning recapture", "7k/8/8/4N3/8/2b5/8/4RK2 b - - 0 1", {"c3e5"}, {"e1e5", "f1g1"}, true},
      {"the same capture with no capture before it", "7k/8/8/4b3/8/8/8/4RK2 w - - 0 1", {}, {"e1e5", "f1g1"},
       false},
      {"an even recapture", "7k/8/3p1p2/4N3/3P4/8/8/6K1 b - - 0 1", {"d6e5"}, {"d4e5", "g1g2"}, false},
      {"a pawn to the seventh, safe", "7k/8/4P3/8/8/8/8/6K1 w - - 0 1", {}, {"e6e7", "g1g2"}, true},
      {"a pawn to the seventh, lost", "4r2k/8/4P3/8/8/8/8/6K1 w - - 0 1", {}, {"e6e7", "g1g2"}, false},
      {"a black pawn to the second", "6k1/8/8/8/8/4p3/8/K7 b - - 0 1", {}, {"e3e2", "g8g7"}, true},
      {"a pawn to the sixth", "7k/8/8/4P3/8/8/8/6K1 w - - 0 1", {}, {"e5e6", "g1g2"}, false},
      {"a rook to the seventh", "7k/8/8/8/8/8/8/R5K1 w - - 0 1", {}, {"a1a7", "g1g2"}, false},
      {"a check", "7k/8/8/8/8/8/8/R5K1 w - - 0 1", {}, {"a1a8", "g1g2"}, true},
  };
  const int depth = 2;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    board b = after(r.fen, r.played);
    const int64_t deeper = child_nodes(b, r.table[0], depth);
    const int64_t normal = child_nodes(b, r.table[0], depth - 1);
    ASSERT_NE(deeper, normal);
    prepare(b, r.table);
    pass(b, depth, true);
    // The pass counts one node of its own before its first move.
    EXPECT_EQ(entry_of(b, r.table[0]).nodes - 1, r.extended ? deeper : normal);
    EXPECT_EQ(entry_of(b, r.table[0]).depth, depth) << "recorded at the pass depth";
  }
}

// White wins the queen a2 with the rook; the king's step lets the queen take
// the rook instead.
const char* const queen_hangs = "7k/8/8/8/8/8/q7/R5K1 w - - 0 1";

TEST_F(RootPass, FailHighBeyondTheMultiPvRangeClearsTheStopFlags) {
  struct row {
    std::vector<std::string> table;
    bool fail_high;  // a later move beats the first
  } rows[] = {
      {{"g1f1", "a1a2"}, true},
      {{"a1a2", "g1f1"}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.table[0]);
    board b = board_from(queen_hangs);
    prepare(b, r.table);
    search_result.easy_move = 1;
    search_result.should_stop = 1;
    search_result.last_value = -30000;  // no fall of the score
    const std::vector<std::string> lines = pass(b, 2, false);
    EXPECT_EQ(search_result.best_changed, r.fail_high);
    EXPECT_EQ(search_result.easy_move, !r.fail_high);
    EXPECT_EQ(search_result.should_stop, !r.fail_high);
    // The winning move ends the pass as the best, with an exact value that
    // is its sort value; the losing one fell below its window.
    EXPECT_EQ(move_text(static_cast<move>(search_result.best_move)), "a1a2");
    EXPECT_EQ(move_text(static_cast<move>(root_table.entries[0].move)), "a1a2");
    EXPECT_EQ(root_table.entries[0].bound, bound_exact);
    EXPECT_EQ(root_table.entries[0].sort_value, root_table.entries[0].value);
    EXPECT_GT(root_table.entries[0].value, 300);
    if (r.fail_high) {
      // The first move had the full window: exact, and now second.
      EXPECT_EQ(root_table.entries[1].bound, bound_exact);
      EXPECT_LT(root_table.entries[1].value, -300);
    } else {
      EXPECT_EQ(root_table.entries[1].bound, bound_upper);
      EXPECT_EQ(root_table.entries[1].sort_value, -30000);
    }
    // A line after the first move, and one after the move that beat it.
    EXPECT_EQ(count_prefix(lines, "info multipv 1 "), r.fail_high ? 2 : 1);
  }
}

TEST_F(RootPass, FailLowsSortBehindTheExactEntriesInTheirSearchOrder) {
  // After the rook takes the queen every other move falls short of it.
  board b = board_from(queen_hangs);
  const std::vector<std::string> table = {"a1a2", "g1h1", "a1a8", "g1f2", "a1b1", "g1h2", "a1a3"};
  prepare(b, table);
  pass(b, 3, false);
  ASSERT_EQ(root_table.count, static_cast<int>(table.size()));
  for (int i = 0; i < root_table.count; ++i) {
    SCOPED_TRACE(table[i]);
    const root_entry& entry = root_table.entries[i];
    EXPECT_EQ(move_text(static_cast<move>(entry.move)), table[i]);
    EXPECT_EQ(entry.depth, 3);
    if (i == 0) {
      EXPECT_EQ(entry.bound, bound_exact);
      EXPECT_EQ(entry.sort_value, entry.value);
    } else {
      EXPECT_EQ(entry.bound, bound_upper);
      EXPECT_EQ(entry.sort_value, -30000);
      EXPECT_LE(entry.value, root_table.entries[0].value);
    }
  }
}

TEST_F(RootPass, MultiPvLinesAtDepthOneOnlyAfterTheLastMove) {
  const std::vector<std::string> table = {"a1a2", "g1h1", "g1f1", "a1a8"};
  for (const int multipv : {1, 3}) {
    SCOPED_TRACE(multipv);
    board b = board_from(queen_hangs);
    option_assign("MultiPV", std::to_string(multipv).c_str());
    prepare(b, table);
    // Depth 1 as the driver runs it: every move with the full window.
    std::vector<std::string> lines = pass(b, 1, true);
    ASSERT_EQ(count_prefix(lines, "info multipv "), multipv);
    EXPECT_EQ(lines.back().rfind("info multipv " + std::to_string(multipv) + " depth 1 ", 0), 0u) << lines.back();
    // From depth 2 a block after each move inside the MultiPV range.
    lines = pass(b, 2, false);
    EXPECT_EQ(count_prefix(lines, "info multipv 1 depth 2 "), multipv);
  }
}

TEST_F(RootPass, EachPassSeedsTheTableWithItsBestLine) {
  // No node below the root stores the root position (no line of these
  // depths returns to it), so its entry comes from the seeding alone: the
  // best move, with no bounds. Each pass runs on an empty table; the best
  // value is high in the one position and far below 0 in the other.
  struct row {
    const char* fen;
    std::vector<std::string> table;
  } rows[] = {
      {queen_hangs, {"g1f1", "a1a2", "g1h1", "a1a8"}},
      {"7k/8/8/8/8/8/q7/6K1 w - - 0 1", {"g1f1", "g1h1"}},
  };
  for (const row& r : rows) {
    board b = board_from(r.fen);
    prepare(b, r.table);
    for (int depth = 1; depth <= 3; ++depth) {
      SCOPED_TRACE(std::string(r.fen) + " depth " + std::to_string(depth));
      tt_wipe();
      pass(b, depth, depth == 1);
      ASSERT_NE(search_result.best_move, move_none);
      ASSERT_EQ(search_result.best_pv[0], search_result.best_move);
      move m = move_none;
      int lower_depth, upper_depth, lower, upper;
      ASSERT_TRUE(tt_probe(b.key, &m, &lower_depth, &upper_depth, &lower, &upper));
      EXPECT_EQ(m, search_result.best_move);
      EXPECT_EQ(lower_depth, -128);
      EXPECT_EQ(upper_depth, -128);
    }
    EXPECT_EQ(search_result.best_value > 0, r.fen == queen_hangs) << search_result.best_value;
  }
}

TEST_F(RootPass, CurrentMoveLinesFromOneSecondOn) {
  scripted_clock clock;
  const std::vector<std::string> table = {"a1a2", "g1h1", "g1f1"};
  struct row {
    int64_t ms;
    bool written;
  } rows[] = {{999, false}, {1000, true}, {5000, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.ms);
    board b = board_from(queen_hangs);
    prepare(b, table);
    scripted_clock::ms = 0;
    search_timer_start(search_stats.timer);
    scripted_clock::ms = r.ms;
    const std::vector<std::string> lines = pass(b, 2, false);
    std::vector<std::string> currmoves;
    for (const std::string& line : lines)
      if (line.rfind("info currmove ", 0) == 0) currmoves.push_back(line);
    if (!r.written) {
      EXPECT_TRUE(currmoves.empty());
    } else {
      EXPECT_EQ(currmoves, (std::vector<std::string>{"info currmove a1a2 currmovenumber 1",
                                                     "info currmove g1h1 currmovenumber 2",
                                                     "info currmove g1f1 currmovenumber 3"}));
    }
  }
}

}  // namespace
