// The search driver's rules with scripted values and a scripted clock: the
// fall of the score, the bookkeeping after an iteration with its easy-move
// margin, the stop rules after an iteration and at a poll, and a stop that
// arrives on the input during a search.
#include "search/iterate.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/clock.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "frontend/uci.h"
#include "position/movegen.h"
#include "search/records.h"
#include "search/root.h"
#include "search/stats.h"
#include "search/tt.h"
#include "search_helpers.h"
#include "support/capture.h"
#include "support/go_in_process.h"
#include "support/scripted_clock.h"

namespace {

const char* const middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
// Depth 1 alone needs more nodes than the poll interval.
const char* const slow_first_iteration = "k7/8/2b2b2/1QQQQQQ1/2n2n2/8/8/K7 w - - 0 1";

class Driver : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
  void TearDown() override { search_reset(); }
};

TEST_F(Driver, ScoreFallsByFortyOrMoreFromTheLastIteration) {
  struct row {
    int best_depth, last_value, best_value;
    bool dropped_before;
    bool dropped;  // after the new best; a fall also clears the easy move and the stop
  } rows[] = {
      {2, 100, 60, false, true},     {2, 100, 59, false, true},   {2, 100, 61, true, false},
      {2, 100, 100, true, false},    {2, 100, 300, true, false},  {5, -20, -60, false, true},
      {5, -20, -59, true, false},    {9, 29990, 29950, false, true},
      // At depth 1 nothing is measured: the flags stay as they are.
      {1, 100, -500, false, false},  {1, 100, 500, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.best_depth << ": " << r.last_value << " -> " << r.best_value);
    search_result.best_depth = r.best_depth;
    search_result.last_value = r.last_value;
    search_result.best_value = r.best_value;
    search_result.value_dropped = r.dropped_before;
    search_result.easy_move = 1;
    search_result.should_stop = 1;
    search_on_new_best();
    EXPECT_EQ(search_result.value_dropped, r.dropped);
    const bool fell = r.dropped && !r.dropped_before;
    EXPECT_EQ(search_result.easy_move, !fell);
    EXPECT_EQ(search_result.should_stop, !fell);
  }
}

TEST_F(Driver, AfterAnIterationTheEasyMoveAndTheFallFlagsAreSet) {
  struct row {
    const char* what;
    int depth;
    int count;                  // root entries
    int first_sort, second_sort;
    bool dropped;               // the score fell in this iteration
    bool easy_before;
    bool easy, dropped_prev;    // afterwards
  } rows[] = {
      {"150 above the second", 1, 2, 200, 50, false, false, true, false},
      {"149 above", 1, 2, 199, 50, false, false, false, false},
      {"far above, in mate scores", 1, 5, 29999, -29998, false, false, true, false},
      {"a single entry", 1, 1, 0, -32768, false, false, false, false},
      {"later depths keep the flag", 2, 2, 0, 0, false, true, true, false},
      {"or its absence", 2, 2, 500, 0, false, false, false, false},
      {"a fall becomes the last iteration's", 3, 2, 0, 0, true, false, false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    search_reset();
    root_table.count = r.count;
    root_table.entries[0].sort_value = r.first_sort;
    root_table.entries[1].sort_value = r.second_sort;
    search_result.value_dropped = r.dropped;
    search_result.easy_move = r.easy_before;
    search_result.best_value = 77;
    search_close_iteration(r.depth);
    EXPECT_EQ(search_result.easy_move, r.easy);
    EXPECT_EQ(search_result.value_dropped_prev, r.dropped_prev);
    EXPECT_EQ(search_result.value_dropped, 0);
    EXPECT_EQ(search_result.last_value, 77);
    EXPECT_EQ(search_limits.abort_allowed, 1);
  }
}

TEST_F(Driver, IterationStopRulesMeasureTheSoftTime) {
  // Soft time 10 s, after depth 2 (so the easy-move flag is kept as given).
  struct row {
    double t;
    bool dropped, best_changed, easy;
    bool stop;
  } rows[] = {
      {10.0, false, true, false, true},   // the whole soft time
      {10.0, true, false, false, false},  // not after a fall of the score
      {100.0, true, true, false, false},
      {7.5, false, true, false, true},    // three quarters
      {7.49, false, true, false, false},
      {7.5, true, false, false, false},
      {5.0, false, false, false, true},   // half, when no move beat the best
      {4.99, false, false, false, false},
      {5.0, false, true, false, false},
      {5.0, true, false, false, false},
      {2.0, false, true, true, true},     // a fifth with an easy move
      {1.99, false, true, true, false},
      {2.0, false, false, false, false},
      {0.0, false, false, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "t " << r.t << " dropped " << r.dropped << " changed " << r.best_changed
                                    << " easy " << r.easy);
    search_reset();
    search_limits.time_limited = 1;
    search_limits.soft_time = 10.0;
    search_limits.hard_time = 20.0;
    search_stats.time = r.t;
    search_result.value_dropped = r.dropped;
    search_result.best_changed = r.best_changed;
    search_result.easy_move = r.easy;
    search_close_iteration(2);
    EXPECT_EQ(search_result.should_stop, r.stop);
  }
  // Without a time limit no time counts.
  search_reset();
  search_stats.time = 1e9;
  search_result.easy_move = 1;
  search_close_iteration(2);
  EXPECT_EQ(search_result.should_stop, 0);
}

TEST_F(Driver, IterationDepthRule) {
  for (int depth = 1; depth <= 6; ++depth) {
    SCOPED_TRACE(depth);
    search_reset();
    search_limits.depth_limited = 1;
    search_limits.depth_limit = 4;
    search_close_iteration(depth);
    EXPECT_EQ(search_result.should_stop, depth >= 4);
  }
}

// Runs the poll; true when it abandons the iteration.
bool poll_abandons() {
  try {
    search_poll();
  } catch (const search_abort&) {
    return true;
  }
  return false;
}

// A fresh search limited to `soft` and `hard` seconds whose timer started at
// 0 ms, with the first iteration done and no periodic line due.
void start_timed_search(double soft, double hard) {
  search_reset();
  search_limits.time_limited = 1;
  search_limits.soft_time = soft;
  search_limits.hard_time = hard;
  search_limits.abort_allowed = 1;
  search_limits.last_report_time = 1e9;
  scripted_clock::ms = 0;
  search_timer_start(search_stats.timer);
}

TEST_F(Driver, PollStopsAtTheHardTimeOrAtTheSoftTimeOnTheFirstMove) {
  scripted_clock clock;
  struct row {
    const char* what;
    int64_t ms;     // since the start of the search
    int move_index;
    bool dropped, dropped_prev;
    bool abandons;
  } rows[] = {
      {"hard time", 4000, 3, true, true, true},
      {"before it", 3999, 3, false, false, false},
      {"soft time on the first move", 2000, 0, false, false, true},
      {"before it", 1999, 0, false, false, false},
      {"soft time on a later move", 2000, 1, false, false, false},
      {"soft time after a fall in this iteration", 3999, 0, true, false, false},
      {"soft time after a fall in the last one", 3999, 0, false, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_timed_search(2.0, 4.0);
    scripted_clock::ms = r.ms;
    search_result.move_index = r.move_index;
    search_result.value_dropped = r.dropped;
    search_result.value_dropped_prev = r.dropped_prev;
    EXPECT_EQ(poll_abandons(), r.abandons);
    EXPECT_EQ(search_result.should_stop, r.abandons);
  }
}

TEST_F(Driver, PollDepthRuleFlagsAndDeadline) {
  scripted_clock clock;
  struct row {
    const char* what;
    int64_t ms;
    bool time_limited;
    int depth_limit;     // -1: none
    int depth;           // of the running iteration
    bool abort_allowed, no_stop, stop_request, answer_due;
    bool should_stop, abandons;
  } rows[] = {
      {"past the depth limit", 0, false, 3, 4, true, false, false, false, true, true},
      {"at it", 0, false, 3, 3, true, false, false, false, false, false},
      {"no time limit", 100000, false, -1, 9, true, false, false, false, false, false},
      {"hard time in the first iteration", 1000, true, -1, 1, false, false, false, false, true, false},
      {"hard time while the answer waits", 1000, true, -1, 5, true, true, false, false, true, false},
      {"a stop request", 0, false, -1, 5, true, true, true, false, false, true},
      {"a stop request in the first iteration", 0, false, -1, 1, false, false, true, false, false, false},
      // A move time of 1 s read at 0: the answer is due 3 ms before it.
      {"4 ms before the deadline", 996, true, -1, 5, true, false, false, true, false, false},
      {"2 ms before the deadline", 998, true, -1, 5, true, false, false, true, true, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_timed_search(5.0, 1.0);
    search_limits.time_limited = r.time_limited;
    search_limits.answer_due = r.answer_due;
    search_limits.answer_deadline = 1.0;
    search_limits.depth_limited = r.depth_limit >= 0;
    search_limits.depth_limit = r.depth_limit;
    search_limits.abort_allowed = r.abort_allowed;
    search_limits.no_stop = r.no_stop;
    search_limits.stop_request = r.stop_request;
    scripted_clock::ms = r.ms;
    search_result.depth = r.depth;
    search_result.move_index = 2;
    EXPECT_EQ(poll_abandons(), r.abandons);
    EXPECT_EQ(search_result.should_stop, r.should_stop);
  }
}

// While it lives, standard input is a pipe holding `text` and staying open.
class piped_input {
 public:
  explicit piped_input(const std::string& text) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    saved_ = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    writer_ = fds[1];
  }
  ~piped_input() {
    dup2(saved_, 0);
    close(saved_);
    close(writer_);
  }

 private:
  int saved_ = -1, writer_ = -1;
};

// The last "info depth" line: the start of an iteration or its end.
std::string last_depth_line(const std::vector<std::string>& lines) {
  std::string last;
  for (const std::string& line : lines)
    if (line.rfind("info depth ", 0) == 0) last = line;
  return last;
}

int completed_iterations(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& line : lines)
    if (line.rfind("info depth ", 0) == 0 && line.find(" seldepth ") != std::string::npos) ++n;
  return n;
}

TEST_F(Driver, StopOnTheInputEndsTheSearchAtThatPoll) {
  option_assign("OwnBook", "false");
  struct row {
    const char* what;
    const char* fen;
    int64_t first_iteration_nodes;  // at least
    bool abandoned;
  } rows[] = {
      // Depth 1 is done long before the first poll, at the poll interval's
      // last node: the running iteration is left there, without a node more.
      {"after depth 1", middlegame, 0, true},
      // Depth 1 alone needs more nodes than the interval: the stop read at
      // its first poll ends the search when depth 1 is complete.
      {"during depth 1", slow_first_iteration, search_poll_interval, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> lines;
    {
      piped_input input("stop\n");
      lines = go_in_process(r.fen, "go infinite");
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << "the stop releases the answer";
    EXPECT_EQ(uci_state.bestmove_pending, 0);
    EXPECT_EQ(search_limits.stop_request, 1);
    if (r.abandoned) {
      EXPECT_EQ(search_stats.nodes, search_poll_interval);
      EXPECT_GE(completed_iterations(lines), 1);
      EXPECT_EQ(last_depth_line(lines).find(" seldepth "), std::string::npos)
          << "the running iteration has no end line: " << last_depth_line(lines);
    } else {
      EXPECT_EQ(completed_iterations(lines), 1);
      EXPECT_GT(search_stats.nodes, r.first_iteration_nodes);
      EXPECT_EQ(last_depth_line(lines).rfind("info depth 1 seldepth ", 0), 0u) << last_depth_line(lines);
    }
  }
}

// The principal-variation lines of each iteration, by depth.
std::vector<int> pv_lines_per_depth(const std::vector<std::string>& lines) {
  std::vector<int> count(64, 0);
  for (const std::string& line : lines) {
    int depth = 0;
    if (std::sscanf(line.c_str(), "info multipv 1 depth %d", &depth) == 1) ++count[depth];
  }
  return count;
}

TEST_F(Driver, ItsOwnIterationsFlagsDecideEachStop) {
  // Iteration d ends at d steps of the clock; the soft time is 5 s. In the
  // middlegame two moves beat the first at depth 2 and none at depth 3 (one
  // line each at depths 1 and 3, more at 2), and the score never falls by 40.
  scripted_clock clock;
  struct row {
    int64_t step_ms;
    int last_depth;
  } rows[] = {
      {1000, 3},  // depth 3 ends past half the soft time with no move beating the best
      {1300, 3},  // depth 2 ends past half, but a move beat the best in it
      {1900, 2},  // past three quarters at depth 2: whatever beat the best
  };
  static int64_t step;
  scripted_clock::reading = [] { return int64_t{search_result.depth} * step; };
  for (const row& r : rows) {
    SCOPED_TRACE(r.step_ms);
    step = r.step_ms;
    board_from_fen(game_board, middlegame);
    tt_wipe();
    search_reset();
    search_limits.time_limited = 1;
    search_limits.soft_time = 5.0;
    search_limits.hard_time = 100.0;
    movegen_legal_list(game_board, search_limits.root_moves);
    go_refresh_settings();
    const std::vector<std::string> lines = capture_stdout_lines(search_run_iterations);
    const std::vector<int> pv_lines = pv_lines_per_depth(lines);
    EXPECT_EQ(completed_iterations(lines), r.last_depth);
    EXPECT_EQ(pv_lines[1], 1);
    EXPECT_GT(pv_lines[2], 1);
    if (r.last_depth >= 3) {
      EXPECT_EQ(pv_lines[3], 1);
    }
  }
}

// A clock that the search's own work drives: every nodes_per_ms nodes make
// a millisecond, after clock_offset_ms.
constexpr int64_t nodes_per_ms = 200;
int64_t clock_offset_ms = 0;
int64_t clock_of_the_nodes() { return clock_offset_ms + search_stats.nodes / nodes_per_ms; }

// Performs `go` on `fen` in the process on that clock, the line read at 0 ms
// and the search started `setup_ms` later, as a first go's set-up delays it;
// the lines written.
std::vector<std::string> go_on_the_node_clock(const char* fen, const std::string& go, int64_t setup_ms) {
  board_from_fen(game_board, fen);
  search_stats.nodes = 0;
  clock_offset_ms = 0;
  const double read_time = clock_now_seconds();
  clock_offset_ms = setup_ms;
  static char line[64];
  std::snprintf(line, sizeof line, "%s", go.c_str());
  return capture_stdout_lines([read_time] { parse_go(line, read_time); });
}

TEST_F(Driver, MoveTimeEndsTheSearchTheMarginBeforeTheDeadline) {
  // The answer is due the move time after the reading of the go line. The
  // search ends 3 ms before that, in the millisecond step of the clock where
  // the 3 ms begin, wherever it is in its iteration, and not earlier: the
  // soft limit of five move times fires no iteration rule first.
  option_assign("OwnBook", "false");
  scripted_clock clock;
  scripted_clock::reading = clock_of_the_nodes;
  struct row {
    const char* what;
    int64_t setup_ms;  // from the reading of the go line to the search
    long movetime;
  } rows[] = {
      {"read as the search starts", 0, 100},
      {"a longer move time", 0, 400},
      {"read 90 ms before the search starts: 7 ms are left", 90, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tt_wipe();
    const std::vector<std::string> lines =
        go_on_the_node_clock(middlegame, "go movetime " + std::to_string(r.movetime), r.setup_ms);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
    EXPECT_GE(clock_of_the_nodes(), r.movetime - 3);
    EXPECT_LE(clock_of_the_nodes(), r.movetime - 2);
    EXPECT_EQ(std::lround(search_stats.time * 1000.0), clock_of_the_nodes() - r.setup_ms) << "the search's own time";
    // The poll ended it: the running iteration has no end line.
    EXPECT_GE(completed_iterations(lines), 2);
    EXPECT_EQ(last_depth_line(lines).find(" seldepth "), std::string::npos) << last_depth_line(lines);
  }
}

TEST_F(Driver, PollsComeCloserTogetherAsTheDeadlineNears) {
  // The nodes from a poll to the next, with a move time of 1 s read at 0 ms
  // (the search ends at 997 ms) and a million nodes a second searched unless
  // a row says otherwise: half the nodes that fit into the time left, no
  // fewer than 100 and no more than the poll interval.
  scripted_clock clock;
  struct row {
    const char* what;
    int64_t ms;
    int64_t nodes;
    bool answer_due, no_stop;
    int32_t countdown;  // after the poll
  } rows[] = {
      {"at the start no speed is known: the fewest", 0, 0, true, false, 100},
      {"996 ms left: the interval at most", 1, 1000, true, false, search_poll_interval},
      {"10 ms left", 987, 987000, true, false, 5000},
      {"2 ms left", 995, 995000, true, false, 1000},
      {"1 ms left", 996, 996000, true, false, 500},
      {"1 ms left at a tenth of the speed: the fewest", 996, 99600, true, false, 100},
      {"past the deadline while the answer is held: the interval", 998, 998000, true, true, search_poll_interval},
      {"a clock budget has no deadline: the interval", 996, 996000, false, false, search_poll_interval},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    start_timed_search(5.0, 1.0);
    search_limits.answer_due = r.answer_due;
    search_limits.answer_deadline = r.answer_due ? 1.0 : 0.0;
    search_limits.no_stop = r.no_stop;
    search_result.move_index = 2;
    scripted_clock::ms = r.ms;
    search_stats.nodes = r.nodes;
    search_limits.poll_countdown = search_poll_interval;  // as a node leaves it for the poll
    EXPECT_FALSE(poll_abandons());
    EXPECT_NEAR(search_limits.poll_countdown, r.countdown, 1);
  }
}

TEST_F(Driver, FirstIterationCompletesPastTheDeadline) {
  // Depth 1 of this position takes more than the poll interval's nodes,
  // 50 ms and more on the node clock: the polls during it find the deadline
  // passed and leave the iteration to finish; the search ends after it.
  option_assign("OwnBook", "false");
  scripted_clock clock;
  scripted_clock::reading = clock_of_the_nodes;
  for (const char* go : {"go movetime 10", "go movetime 0"}) {
    SCOPED_TRACE(go);
    const std::vector<std::string> lines = go_on_the_node_clock(slow_first_iteration, go, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
    EXPECT_GT(search_stats.nodes, search_poll_interval);
    EXPECT_EQ(completed_iterations(lines), 1);
    EXPECT_EQ(last_depth_line(lines).rfind("info depth 1 seldepth ", 0), 0u) << last_depth_line(lines);
    EXPECT_EQ(search_result.should_stop, 1);
  }
}

}  // namespace
