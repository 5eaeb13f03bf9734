// Input as users and scripts send it, through the engine process: the end of
// input while a search runs or its answer is held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

constexpr int wait_ms = 60000;  // generous: CI runs sanitized builds in parallel

const std::string no_book = "setoption name OwnBook value false\n";
// Every iteration ends at once: a search reaches its last depth and finishes.
const std::string bare_kings = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";

// The lines of a search's answer that do not depend on timing: the ends of
// the iterations and the bestmove line, with the final node count.
std::vector<std::string> answer_shape(const std::vector<std::string>& lines) {
  std::vector<std::string> shape;
  for (const std::string& line : lines) {
    const uci_line parsed = parse_uci_line(line);
    if (parsed.kind == uci_line_kind::depth_end || parsed.kind == uci_line_kind::bestmove ||
        parsed.kind == uci_line_kind::statistics)
      shape.push_back(strip_timing(line));
  }
  return shape;
}

int bestmove_count(const std::vector<std::string>& lines) {
  int count = 0;
  for (const std::string& line : lines) count += parse_uci_line(line).kind == uci_line_kind::bestmove;
  return count;
}

// The answer closes the output: statistics, hash fill and one legal
// "bestmove" whose ponder move, when given, is legal after it.
void expect_answer_last(const engine_run_result& run, const followed_game& game) {
  const std::vector<std::string>& lines = run.lines;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(bestmove_count(lines), 1);
  const uci_line best = parse_uci_line(lines.back());
  ASSERT_EQ(best.kind, uci_line_kind::bestmove) << lines.back();
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 3]).kind, uci_line_kind::statistics);
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 2]).kind, uci_line_kind::hashfull);
  EXPECT_TRUE(game.line_is_legal(best.pv)) << lines.back();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error_text, "");
}

}  // namespace

// At the end of its input a search stops as on "stop" and answers, held
// answer or not: the same iterations and the same answer as a "stop" that
// waits in the input from the start.
TEST(InputProtocol, EndOfInputDuringASearchStopsItAndAnswers) {
  for (const char* go : {"go depth 8", "go infinite", "go ponder", "go wtime 600000 btime 600000"}) {
    SCOPED_TRACE(go);
    const std::string search = no_book + "position startpos\n" + go + "\n";
    const engine_run_result ended = engine_run(search);
    expect_answer_last(ended, followed_game());
    EXPECT_EQ(parse_uci_line(ended.lines.back()).pv.size(), 2u) << "a ponder move";
    const engine_run_result stopped = engine_run(search + "stop\n");
    EXPECT_EQ(answer_shape(ended.lines), answer_shape(stopped.lines));
    // The first iteration is complete before the search stops.
    EXPECT_GE(answer_shape(ended.lines).size(), 3u);
  }
}

// A search that has finished holds its answer until "stop" or "ponderhit";
// the end of input releases it as well.
TEST(InputProtocol, EndOfInputReleasesAHeldAnswer) {
  for (const char* go : {"go infinite", "go ponder"}) {
    SCOPED_TRACE(go);
    engine_process engine;
    engine.send_raw(no_book + "position fen " + bare_kings + "\n" + go + "\n");
    ASSERT_TRUE(engine.wait_for_prefix("info depth 63 seldepth", wait_ms));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms));
    EXPECT_EQ(bestmove_count(engine.lines()), 0) << "held";
    engine.close_input();
    const int exit_code = engine.wait_exit(wait_ms);
    expect_answer_last({engine.lines(), engine.error_text(), exit_code}, followed_game(bare_kings));
  }
}
