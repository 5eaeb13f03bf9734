/*
 * Checks how the clock figures of a "go" command become a soft and a hard time limit. The first
 * two tests call time_budget_compute directly, one with worked cases and one with a sweep over
 * extreme inputs that checks bounds instead of exact values. The fixture tests the same
 * calculation through a complete "go", where the allocation factor comes from the engine options
 * and the result is read from the global search_limits. All times are in seconds, while the UCI
 * text gives milliseconds.
 */
#include "frontend/time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "book/book.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "frontend/engine.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "frontend/uci.h"
#include "search/tt.h"
#include "support/go_in_process.h"
#include "tablebase/tablebase.h"

TEST(TimeBudget, PublishedCases) {
  // The clock fields are: clock present, time, increment, move time, moves to go, with -1 for
  // absent. The expected figures fit t1 = 0.95 * time - 1 plus the increment for all moves but
  // one, with at most 30 moves counted. For 300 s, 2 s and 40 moves: 284 + 29 * 2 = 342, so soft
  // is 1.2 * 342 / 30 = 13.68 and hard is 342 / 2 = 171. With one move to go, 1.2 * 8.5 = 10.2 is
  // cut to the 8.5 available. A move time gives itself as the hard limit and five times itself as
  // the soft one.
  struct row {
    const char* what;
    go_clock clock;
    double factor;
    bool limited;
    double soft, hard;
    bool deadline;  // only a move time is a deadline for the answer
  } rows[] = {
      {"wtime 60000", {true, 60.0, -1, -1, -1}, 1.2, true, 2.24, 28.0, false},
      {"300 s, 2 s increment, movestogo 40", {true, 300.0, 2.0, -1, 40}, 1.2, true, 13.68, 171.0, false},
      {"the same with pondering", {true, 300.0, 2.0, -1, 40}, 1.6, true, 18.24, 171.0, false},
      {"wtime 10000 movestogo 1", {true, 10.0, -1, -1, 1}, 1.2, true, 8.5, 8.5, false},
      {"wtime 500 winc 100", {true, 0.5, 0.1, -1, -1}, 1.2, true, 0.0, 0.0, false},
      {"movetime 3000 beats the clock", {true, 60.0, 1.0, 3.0, -1}, 1.2, true, 15.0, 3.0, true},
      {"movetime 50 alone", {false, -1, -1, 0.05, -1}, 1.2, true, 0.25, 0.05, true},
      {"no clock for the side to move", {false, -1, -1, -1, -1}, 1.2, false, 0.0, 0.0, false},
      // A side over its time has none left: the first iteration only.
      {"negative clock", {true, -0.1, -1, -1, -1}, 1.2, true, 0.0, 0.0, false},
      {"wtime -1000", {true, -1.0, -1, -1, -1}, 1.2, true, 0.0, 0.0, false},
      {"negative clock with an increment", {true, -0.1, 2.0, -1, -1}, 1.2, true, 0.0, 0.0, false},
      {"movestogo 0 counts as 30", {true, 60.0, -1, -1, 0}, 1.2, true, 2.24, 28.0, false},
      {"negative increment counts as 0", {true, 60.0, -5.0, -1, -1}, 1.2, true, 2.24, 28.0, false},
      {"negative allocation gives no soft time", {true, 60.0, -1, -1, -1}, -1.2, true, 0.0, 28.0, false},
      {"zero allocation", {true, 60.0, -1, -1, -1}, 0.0, true, 0.0, 28.0, false},
  };
  for (const row& r : rows) {
    time_budget budget = time_budget_compute(r.clock, r.factor);
    EXPECT_EQ(budget.limited, r.limited) << r.what;
    // The limits come from floating-point arithmetic, so they are compared with a tolerance.
    EXPECT_NEAR(budget.soft, r.soft, 1e-9) << r.what;
    EXPECT_NEAR(budget.hard, r.hard, 1e-9) << r.what;
    EXPECT_EQ(budget.deadline, r.deadline) << r.what;
  }
}

TEST(TimeBudget, NeverNegativeAndHardNotBelowSoft) {
  // The values crowd around the point where time runs out: 0.95 * 1.0 - 1 is negative, while 0.95
  // * 1.06 - 1 leaves 0.007 s.
  const double times[] = {-1e12, -1.0, -0.1, 0.0, 0.001, 0.9, 1.0, 1.06, 5.0, 120.0, 1e12};
  const double increments[] = {-1.0, 0.0, 0.5, 30.0, 1e9};
  const int moves[] = {-7, 0, 1, 2, 29, 30, 31, 1000};
  for (double time : times)
    for (double increment : increments)
      for (int movestogo : moves) {
        time_budget budget = time_budget_compute({true, time, increment, -1, movestogo}, 1.2);
        ASSERT_TRUE(budget.limited);
        ASSERT_GE(budget.soft, 0.0);
        ASSERT_GE(budget.hard, budget.soft) << time << " " << increment << " " << movestogo;
        // Even an increment of 1e9 must not let the hard limit exceed what is on the clock now,
        // since the increment is credited after the move.
        ASSERT_LE(budget.hard, std::max(time, 0.0));
      }
}

namespace {

// The engine after its start-up and set-up, the book off.
class GoTimeBudget : public testing::Test {
 protected:
  // The command state is cleared before engine_ensure_ready because it holds the setup_done flag.
  // The book is switched off afterwards so that a book move cannot take the place of a search.
  void SetUp() override {
    engine_startup_init();
    search_reset();
    uci_state = uci_state_record{};
    engine_ensure_ready();
    option_assign("OwnBook", "false");
  }
  // Clears the command state and gives up what the set-up allocated, so the next test starts
  // without it.
  void TearDown() override {
    uci_state = uci_state_record{};
    tt_release();
    pawn_cache_release();
    material_cache_release();
    book_close();
    tb_cache_release();
  }
};

}  // namespace

TEST_F(GoTimeBudget, GoTakesTheAllocationFactorFromTimeAllocationAndThePonderOption) {
  // Black is mated, so each search is over at once; a minute on black's
  // clock leaves t1 = 56 s over 30 moves, and the hard limit is half of it
  // unless the soft one is larger.
  const char* const mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
  // About 1.8667 s. The factor is 1.2 without the Ponder option and 1.6 with it, scaled by Time
  // Allocation / 100; 50 with pondering gives 0.8. At 1000 the soft limit is 16 * 1.8667 = 29.87
  // s, which is above 28 and so becomes the hard limit too.
  const double per_move = 56.0 / 30.0;
  struct row {
    const char* allocation;
    const char* ponder;  // the option
    const char* go;
    double soft, hard;
  } rows[] = {
      {"100", "false", "go btime 60000", 1.2 * per_move, 28.0},
      {"100", "true", "go btime 60000", 1.6 * per_move, 28.0},
      {"50", "false", "go btime 60000", 0.6 * per_move, 28.0},
      {"50", "true", "go btime 60000", 0.8 * per_move, 28.0},
      {"0", "true", "go btime 60000", 0.0, 28.0},
      {"1000", "true", "go btime 60000", 16.0 * per_move, 16.0 * per_move},
      // The go line's "ponder" is not the option.
      {"100", "false", "go ponder btime 60000", 1.2 * per_move, 28.0},
      {"100", "true", "go ponder btime 60000", 1.6 * per_move, 28.0},
      // A move time takes no factor.
      {"50", "true", "go movetime 3000", 15.0, 3.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.go) + ", Time Allocation " + r.allocation + ", Ponder " + r.ponder);
    // Both options are assigned in each row, because they would otherwise carry over from the one
    // before.
    option_assign("Time Allocation", r.allocation);
    option_assign("Ponder", r.ponder);
    // The limits are read after the search has ended; they stay in search_limits until another
    // "go" replaces them.
    go_in_process(mated, r.go);
    EXPECT_TRUE(search_limits.time_limited);
    EXPECT_NEAR(search_limits.soft_time, r.soft, 1e-9);
    EXPECT_NEAR(search_limits.hard_time, r.hard, 1e-9);
    uci_state = uci_state_record{};  // a held answer is dropped
  }
}
