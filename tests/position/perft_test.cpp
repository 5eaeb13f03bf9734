// Move-path counts (perft) of the reference positions, standard, Chess960
// and tricky, against the counts in tests/data/perft.epd: to depth two with
// every board checked against its cells, then every count up to the CI limit
// with perft_count, and the kolvar-tool perft command's output; the
// kolvar-tool movegen command's report.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "position/make_move.h"
#include "position/perft.h"
#include "position_helpers.h"
#include "support/engine_process.h"
#include "support/perft_cases.h"
#include "support/perft_limit.h"

namespace {

// Every board reached is checked against its cells and every take-back
// against the board before the move.
uint64_t checked_perft(board& b, int depth) {
  const std::vector<move> moves = legal_moves(b);
  if (depth == 1) return moves.size();
  uint64_t nodes = 0;
  for (move m : moves) {
    const uint64_t key = b.key;
    int32_t cells[256];
    std::memcpy(cells, b.cells, sizeof cells);
    take_back_record record;
    move_play(b, record, m);
    expect_board_consistent(b, "perft");
    nodes += checked_perft(b, depth - 1);
    move_take_back(b, record, m);
    EXPECT_EQ(b.key, key);
    EXPECT_EQ(std::memcmp(cells, b.cells, sizeof cells), 0);
  }
  return nodes;
}

TEST(Perft, ReferenceCountsToDepthTwoWithChecks) {
  const std::vector<perft_case> cases = read_perft_cases();
  ASSERT_GE(cases.size(), 50u);
  scoped_random_psq psq(7);
  for (const perft_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    EXPECT_EQ(checked_perft(*b, 1), c.counts.at(0)) << c.fen;
    EXPECT_EQ(checked_perft(*b, 2), c.counts.at(1)) << c.fen;
    if (testing::Test::HasFailure()) return;
  }
}

class PerftCounts : public testing::TestWithParam<perft_case> {};

TEST_P(PerftCounts, EveryDepthUpToTheLimit) {
  const perft_case& c = GetParam();
  auto b = std::make_unique<board>(board_from(c.fen));
  const board before = *b;
  for (std::size_t depth = 1; depth <= c.counts.size(); ++depth) {
    if (c.counts[depth - 1] > perft_ci_leaf_limit) break;
    EXPECT_EQ(perft_count(*b, static_cast<int>(depth)), c.counts[depth - 1]) << c.fen << " depth " << depth;
  }
  EXPECT_EQ(perft_count(*b, 0), 1u);
  expect_boards_equal(before, *b, c.fen);
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, PerftCounts, testing::ValuesIn(read_perft_cases()));

std::vector<std::string> run_tool(const std::vector<std::string>& args, int* exit_code) {
  engine_process tool(KOLVAR_TOOL_PATH, args);
  *exit_code = tool.wait_exit(60000);
  return tool.lines();
}

TEST(PerftTool, LastLineIsTheCount) {
  int code = 0;
  std::vector<std::string> lines = run_tool({"perft", "3"}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "8902");  // the start position without a FEN

  // The FEN as one argument or as several.
  lines = run_tool({"perft", "4", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}, &code);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "4085603");
  lines = run_tool({"perft", "5", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", "w", "-", "-", "0", "1"}, &code);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "674624");

  run_tool({"perft", "deep"}, &code);
  EXPECT_EQ(code, 2);
}

TEST(PerftTool, DivideListsEveryRootMove) {
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  int code = 0;
  const std::vector<std::string> lines = run_tool({"perft", "--divide", "3", fen}, &code);
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "97862");

  auto b = std::make_unique<board>(board_from(fen));
  std::map<std::string, uint64_t> divided;
  uint64_t sum = 0;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || colon > 5) continue;
    const uint64_t nodes = std::stoull(line.substr(colon + 2));
    divided[line.substr(0, colon)] = nodes;
    sum += nodes;
  }
  EXPECT_EQ(sum, 97862u);
  const std::vector<move> moves = legal_moves(*b);
  ASSERT_EQ(divided.size(), moves.size());
  for (move m : moves) {
    const std::string text = moves_text(&m, 1);
    ASSERT_EQ(divided.count(text), 1u) << text;
    take_back_record record;
    move_play(*b, record, m);
    EXPECT_EQ(divided[text], perft_count(*b, 2)) << text;
    move_take_back(*b, record, m);
  }
}

// The speed report names every operation once, with calls and a per-call
// yield; the legal list yields between one and 218 moves a position.
TEST(MovegenTool, SpeedReportListsEveryOperation) {
  int code = 0;
  const std::vector<std::string> lines = run_tool({"movegen", "--speed", "1"}, &code);
  EXPECT_EQ(code, 0);
  const std::vector<std::string> operations = {"legal list", "captures", "quiet moves", "quiet checks", "evasions",
                                               "checkers",   "legality", "gives check", "exchanges"};
  for (const std::string& name : operations) {
    int found = 0;
    for (const std::string& line : lines) {
      if (line.rfind(name + " ", 0) != 0) continue;
      ++found;
      std::istringstream fields(line.substr(name.size()));
      long calls = 0;
      double seconds = -1, per_second = -1, per_call = -1;
      fields >> calls >> seconds >> per_second >> per_call;
      EXPECT_FALSE(fields.fail()) << line;
      EXPECT_GT(calls, 0) << line;
      if (name == "legal list") {
        EXPECT_GE(per_call, 1.0) << line;
        EXPECT_LE(per_call, 218.0) << line;
      }
    }
    EXPECT_EQ(found, 1) << name;
  }

  run_tool({"movegen"}, &code);
  EXPECT_EQ(code, 2);
  run_tool({"movegen", "--speed", "0"}, &code);
  EXPECT_EQ(code, 2);
}

}  // namespace
