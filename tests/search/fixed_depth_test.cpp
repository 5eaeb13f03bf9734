// Whole searches through the fixed-depth test entry point: known mates with
// their exact distance under every null-move setting, repeatability with a
// fresh table, no heap allocation while searching, and the same search as a
// "go depth" gives.
#include "search/fixed_depth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "search/records.h"
#include "search/tt.h"
#include "search_helpers.h"
#include "support/capture.h"
#include "support/go_in_process.h"

namespace {

// Counts every allocation through operator new while `counting` is set.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// The replacements pair operator new with malloc and operator delete with
// free, which the compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class FixedDepth : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
  void TearDown() override { search_reset(); }
  search_fixed_result result;
};

struct mate_case {
  const char* fen;
  int plies;  // to the mate
  int depth;  // searched
  const char* first_move;
};

const std::vector<mate_case> mates = {
    {"6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", 1, 1, "a1a8"},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1, 2, "h5f7"},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 3, 3, "d5f6"},
    {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 5, 5, "f6a6"},
};

TEST_F(FixedDepth, KnownMatesAtTheirExactDistanceUnderEveryNullMoveSetting) {
  for (const char* mode : {"Never", "Always", "Fail High"}) {
    for (const mate_case& c : mates) {
      SCOPED_TRACE(std::string(c.fen) + " NullMove Pruning " + mode);
      option_load_defaults();
      option_assign("NullMove Pruning", mode);
      search_fixed_depth(c.fen, c.depth, result);
      EXPECT_EQ(result.value, 30000 - c.plies);
      EXPECT_EQ(move_text(result.best_move), c.first_move);
      EXPECT_EQ(result.pv[0], result.best_move);
      // The line holds the mate: as many moves as plies.
      int length = 0;
      while (result.pv[length] != move_none) ++length;
      EXPECT_EQ(length, c.plies) << line_text(result.pv);
    }
  }
}

TEST_F(FixedDepth, MatedAndStalematedRootsHaveNoMove) {
  for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    SCOPED_TRACE(fen);
    search_fixed_depth(fen, 3, result);
    EXPECT_EQ(result.best_move, move_none);
    EXPECT_EQ(result.value, -32767);
    EXPECT_EQ(result.pv[0], move_none);
  }
}

TEST_F(FixedDepth, SameSearchSameTree) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
  search_fixed_depth(fen, 5, result);
  const int64_t nodes = result.nodes;
  const std::string line = line_text(result.pv);
  search_fixed_depth(fen, 5, result);
  EXPECT_EQ(result.nodes, nodes);
  EXPECT_EQ(line_text(result.pv), line);
}

TEST_F(FixedDepth, SearchingAllocatesNothing) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
  allocations = 0;
  counting = true;
  search_fixed_depth(fen, 6, result);
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(result.nodes, 1000);
}

// The entry point runs the go command's driver: the same tree, answer and
// line as "go depth" on a fresh table, and the driver's own rules, such as
// the four plies of a root with one move.
TEST_F(FixedDepth, SearchesAsGoDepthDoes) {
  option_assign("OwnBook", "false");
  struct row {
    const char* fen;
    int depth;
    int iterations;
  } rows[] = {
      {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", 5, 5},
      {"8/5pk1/6p1/8/3R4/6P1/5PK1/1r6 w - - 0 40", 6, 6},
      {"7k/p7/8/8/8/8/P5q1/7K w - - 0 1", 9, 4},  // one legal move
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fen);
    const std::vector<std::string> lines = capture_stdout_lines([&] { search_fixed_depth(r.fen, r.depth, result); });
    int iterations = 0;
    for (const std::string& line : lines)
      if (line.rfind("info depth ", 0) == 0 && line.find(" seldepth ") != std::string::npos) ++iterations;
    EXPECT_EQ(iterations, r.iterations);
    tt_wipe();
    go_in_process(r.fen, "go depth " + std::to_string(r.depth));
    EXPECT_EQ(search_stats.nodes, result.nodes);
    EXPECT_EQ(search_result.best_move, result.best_move);
    EXPECT_EQ(line_text(search_result.best_pv), line_text(result.pv));
    EXPECT_EQ(search_result.best_value, result.value);
  }
}

}  // namespace
