/*
 * Checks the text that the reporting functions print against lines written out in full. The tests
 * fill the engine's shared globals (root_table, search_settings, search_result, search_stats,
 * tt_table) by hand, without a search, then run one report function under capture_stdout_lines and
 * compare what it printed. Since that state outlives a test, the fixture resets the entry count
 * and the MultiPV setting beforehand, and a test sets up whatever else its report reads. The
 * progress test also replaces time with a scripted clock, so its figures are exact.
 */
#include "frontend/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/engine.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "search/root.h"
#include "search/settings.h"
#include "search/stats.h"
#include "search/tt.h"
#include "support/capture.h"
#include "support/scripted_clock.h"

namespace {

// e2e4, e7e5, g1f3 in the 0..63 numbering.
constexpr move e2e4 = move_make(12, 28);
// A square is 8 * rank + file, counted from a1 = 0: e7 is 8 * 6 + 4 = 52 and e5 is 8 * 4 + 4 = 36.
constexpr move e7e5 = move_make(52, 36);
constexpr move g1f3 = move_make(6, 21);
constexpr move d2d4 = move_make(11, 27);

// Fills one root entry with figures the expected lines rely on: a depth of 7 gives seldepth 10,
// and 0.25 s is printed as time 250. The variation is taken by value because a 0 is appended to
// mark its end before it is copied; without it, moves left by an earlier, longer variation could
// be printed. The caller sets root_table.count itself.
void set_entry(int index, move m, int depth, int value, int bound, std::vector<move> pv) {
  root_entry& entry = root_table.entries[index];
  entry.move = m;
  entry.depth = depth;
  entry.seldepth = depth + 3;
  entry.value = value;
  entry.bound = bound;
  entry.time = 0.25;
  entry.nodes = 1234;
  pv.push_back(0);
  for (std::size_t i = 0; i < pv.size(); ++i) entry.pv[i] = pv[i];
}

// The start-up initialisation runs once for the suite, while the two globals are put back before
// each test.
class Reports : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup_init(); }
  void SetUp() override {
    root_table.count = 0;
    search_settings.multipv = 1;
  }
};

}  // namespace

TEST(MateDistance, MovesToMateFromScores) {
  // The expected values fit (30001 - score) / 2 for a winning score and -(30000 + score) / 2 for a
  // losing one, in integer division: 29997 gives 4 / 2 = 2, and -29996 gives -(4 / 2) = -2. The
  // mate range ends at 29745 on both sides, so 29744 gives 0, as do 30000 and -29999.
  struct row {
    int score, moves;
  } rows[] = {{29999, 1}, {29997, 2}, {29998, 1}, {30000 - 5, 3}, {29745, 128}, {29744, 0},
              {30000, 0}, {-29998, -1}, {-29996, -2}, {4 - 30000, -2}, {-29999, 0}, {-29745, -127},
              {-29744, 0}, {0, 0}, {150, 0}};
  for (const row& r : rows) EXPECT_EQ(report_mate_distance(r.score), r.moves) << r.score;
}

TEST_F(Reports, MultiPvLinesFollowTheBoundAndScoreForms) {
  // A mate distance of 0 means the score is printed in centipawns, which is why 30000 appears as
  // "cp 30000" while 29995 becomes "mate 3".
  struct row {
    int value, bound;
    const char* line;
  } rows[] = {
      {150, bound_lower, "info multipv 1 depth 7 seldepth 10 score cp 150 lowerbound time 250 nodes 1234 pv e2e4 e7e5"},
      {-20, bound_upper, "info multipv 1 depth 7 seldepth 10 score cp -20 upperbound time 250 nodes 1234 pv e2e4 e7e5"},
      {31, bound_exact, "info multipv 1 depth 7 seldepth 10 score cp 31 time 250 nodes 1234 pv e2e4 e7e5"},
      {29995, bound_exact, "info multipv 1 depth 7 seldepth 10 score mate 3 time 250 nodes 1234 pv e2e4 e7e5"},
      {-29996, bound_lower, "info multipv 1 depth 7 seldepth 10 score mate -2 lowerbound time 250 nodes 1234 pv e2e4 e7e5"},
      {30000, bound_lower, "info multipv 1 depth 7 seldepth 10 score cp 30000 lowerbound time 250 nodes 1234 pv e2e4 e7e5"},
  };
  for (const row& r : rows) {
    root_table.count = 1;
    set_entry(0, e2e4, 7, r.value, r.bound, {e2e4, e7e5});
    // Comparing the whole vector also proves that no second line was printed.
    EXPECT_EQ(capture_stdout_lines(report_multipv), std::vector<std::string>{r.line});
  }
  set_entry(0, e2e4, 7, 10, 0, {e2e4});  // no bound: no line
  EXPECT_TRUE(capture_stdout_lines(report_multipv).empty());
}

TEST_F(Reports, MultiPvStopsAtTheSettingTheTableOrAnUnsearchedEntry) {
  root_table.count = 3;
  set_entry(0, e2e4, 5, 40, bound_exact, {e2e4, e7e5, g1f3});
  set_entry(1, d2d4, 5, 30, bound_exact, {d2d4});
  set_entry(2, g1f3, 0, 0, bound_exact, {g1f3});
  search_settings.multipv = 1;
  EXPECT_EQ(capture_stdout_lines(report_multipv).size(), 1u);
  // The setting and the table both allow three lines now, so the depth of 0 in the last entry is
  // what ends the list.
  search_settings.multipv = 3;
  std::vector<std::string> lines = capture_stdout_lines(report_multipv);
  ASSERT_EQ(lines.size(), 2u);  // the third entry has not been searched
  EXPECT_EQ(lines[1], "info multipv 2 depth 5 seldepth 8 score cp 30 time 250 nodes 1234 pv d2d4");
  root_table.count = 0;
  EXPECT_TRUE(capture_stdout_lines(report_multipv).empty());
}

TEST_F(Reports, BookLineUsesTheSinglePvForm) {
  // Both resets come first: the expected seldepth, time and nodes of 0 are what they leave behind,
  // and the fields set below would be lost if they ran later.
  search_stats_reset();
  search_result_reset();
  search_result.best_depth = 1;
  search_result.best_value = 1;
  search_result.best_bound = bound_exact;
  search_result.best_pv[0] = e2e4;
  search_result.best_pv[1] = e7e5;
  search_result.best_pv[2] = 0;
  EXPECT_EQ(capture_stdout_lines(report_best_line),
            std::vector<std::string>{"info depth 1 seldepth 0 score cp 1 time 0 nodes 0 pv e2e4 e7e5"});
}

TEST_F(Reports, HashFillCountsTheSpareEntries) {
  option_assign("Hash", "16");
  // The table has to be released and allocated again for the new Hash value to show in its size:
  // 16 gives 2^20 entries plus 3.
  tt_release();
  tt_allocate();
  ASSERT_EQ(tt_table.size, (1u << 20) + 3);
  // This is half of 2^20. Measured against all 1048579 entries the share is 499.9986 per thousand,
  // so a plain truncating division by tt_table.size would print 499 instead of the expected 500.
  tt_table.used = 524288;
  EXPECT_EQ(capture_stdout_lines(report_hashfull), std::vector<std::string>{"info hashfull 500"});
  tt_table.used = 0;
  EXPECT_EQ(capture_stdout_lines(report_hashfull), std::vector<std::string>{"info hashfull 0"});
  tt_release();
  tt_setup_empty();
}

TEST_F(Reports, ProgressLineComesOncePerSecondAtMost) {
  // The scripted clock exists before the timer starts, so that the elapsed times come from the row
  // values.
  scripted_clock clock;
  search_stats_reset();
  search_limits.last_report_time = 0.0;
  search_timer_start(search_stats.timer);
  // A written line restarts the one-second wait from its own time. After 1500 the next is due at
  // 2500, so 2499 stays silent and 2500 prints; 2600 is then too early again. The rows depend on
  // their order.
  struct row {
    int64_t ms;  // since the start of the search
    bool written;
  } rows[] = {{0, false}, {999, false}, {1500, true}, {2499, false}, {2500, true}, {2600, false}, {4000, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.ms);
    scripted_clock::ms = r.ms;
    scripted_clock::cpu_seconds = 0.001 * static_cast<double>(r.ms) / 2;  // half the wall time
    // With 2000 nodes per millisecond the speed is 2000000 nodes per second in each row, and CPU
    // time at half the wall time gives a load of 500 per thousand.
    search_stats.nodes = 2000 * r.ms;
    const std::vector<std::string> lines = capture_stdout_lines(report_progress);
    if (!r.written) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "info time %lld nodes %lld nps 2000000 tbhits 0 cpuload 500",
                  static_cast<long long>(r.ms), static_cast<long long>(2000 * r.ms));
    EXPECT_EQ(lines[0], expected);
    // Just the start of the line is compared, because this test does not set the table's fill.
    EXPECT_EQ(lines[1].rfind("info hashfull ", 0), 0u);
  }
}
