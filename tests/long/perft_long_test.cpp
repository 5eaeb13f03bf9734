// The move-path counts of tests/data/perft.epd above the CI limit, counted
// by the kolvar-tool perft command (the counts below the limit run in
// test_position). Minutes under the sanitizers: CTest label `long`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/perft_cases.h"
#include "support/perft_limit.h"

namespace {

TEST(PerftLong, DeepCountsByTheTool) {
  int deep = 0;
  for (const perft_case& c : read_perft_cases()) {
    for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
      if (c.counts[depth - 1] <= perft_ci_leaf_limit) continue;
      ++deep;
      engine_process tool(KOLVAR_TOOL_PATH, {"perft", std::to_string(depth), c.fen});
      EXPECT_EQ(tool.wait_exit(1800000), 0) << c.fen << " depth " << depth;
      ASSERT_FALSE(tool.lines().empty()) << c.fen;
      EXPECT_EQ(tool.lines().back(), std::to_string(c.counts[depth - 1])) << c.fen << " depth " << depth;
    }
  }
  EXPECT_GT(deep, 0) << "no count above the limit";
}

}  // namespace
