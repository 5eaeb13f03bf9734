// The search's fingerprint: fixed-depth searches over the bench positions,
// with the settings of `kolvar-tool bench` (a fresh table for each, default
// options, no book), give the recorded total node count and, for each
// position, the recorded best move.
//
// A change to the rules of the search or of the evaluation moves these
// values: it must update them here, and its commit must say why the tree
// changed. A change meant only to make the engine faster leaves them as they
// are.
#include "search/bench.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "frontend/options.h"
#include "search/records.h"
#include "search_helpers.h"
#include "support/capture.h"

namespace {

#ifdef KOLVAR_SANITIZE
// The sanitizers make the search about five times slower: two plies less,
// with their own values.
constexpr int recorded_depth = 7;
constexpr int64_t recorded_total_nodes = 1920614;
constexpr const char* recorded_best_moves[] = {
    "b1c3", "e2a6", "b4f4", "c4c5", "d7c8q", "c3d5", "e6e2", "a1c1", "c1c3", "d8h4", "c1g5",
    "c6b4", "f7f8", "f6d5", "a5c4", "h3g3", "d7c7", "e3g4", "b1c3", "b1c3", "f1d3", "e1e8",
    "c1c8", "g7g5", "d1d8", "e3f4", "d4e4", "c2d3", "d1e2", "e1d2",
};
#else
// The depth and total that `kolvar-tool bench` prints by default.
constexpr int recorded_depth = 9;
constexpr int64_t recorded_total_nodes = 9390768;
constexpr const char* recorded_best_moves[] = {
    "b1c3", "e2a6", "b4c4", "c4c5", "d7c8q", "c3d5", "e6e2", "a1c1", "c1c3", "d8h4", "c1g5",
    "c8b7", "f7f8", "f6d5", "a5c4", "h3g3", "d7c7", "e3g4", "b1c3", "b1c3", "f1d3", "e1e8",
    "c1c8", "g7g6", "d1d8", "e3f4", "d4e4", "a1a6", "d1e2", "e1d2",
};
#endif
// In the order of bench_positions, one for each.
static_assert(std::size(recorded_best_moves) == std::size(bench_positions));

TEST(Bench, FixedDepthSearchesGiveTheRecordedNodesAndBestMoves) {
  search_test_reset();
  option_assign("OwnBook", "false");
  int64_t total = 0;
  std::string nodes_by_position;
  for (std::size_t i = 0; i < std::size(bench_positions); ++i) {
    bench_result result{};
    capture_stdout([&] { result = bench_search(bench_positions[i], recorded_depth); });
    EXPECT_EQ(move_text(result.best_move), recorded_best_moves[i]) << bench_positions[i];
    total += result.nodes;
    nodes_by_position.append("\n").append(std::to_string(result.nodes)).append(" ").append(bench_positions[i]);
  }
  EXPECT_EQ(total, recorded_total_nodes) << "nodes at depth " << recorded_depth << ":" << nodes_by_position;
  search_reset();
}

}  // namespace
