#include "frontend/time_budget.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(TimeBudget, PublishedCases) {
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
    EXPECT_NEAR(budget.soft, r.soft, 1e-9) << r.what;
    EXPECT_NEAR(budget.hard, r.hard, 1e-9) << r.what;
    EXPECT_EQ(budget.deadline, r.deadline) << r.what;
  }
}

TEST(TimeBudget, NeverNegativeAndHardNotBelowSoft) {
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
        ASSERT_LE(budget.hard, std::max(time, 0.0));
      }
}
