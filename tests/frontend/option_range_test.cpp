// Spin options set far outside their declared ranges: the option keeps the
// text as given, the search works with the value held inside the range, so
// the answer is a legal move and no mate is reported where there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

constexpr int wait_ms = 60000;

struct range_case {
  const char* option;
  const char* value;
};

// A lone bishop cannot mate: every line ends in a draw, whose value is the
// contempt, so an unbounded contempt shows up as a mate score.
constexpr char bishop_draw_fen[] = "8/8/8/4k3/8/8/8/2B1K3 w - - 0 1";

TEST(OptionRange, ExtremeSpinValuesStillGiveALegalMoveAndNoMateScore) {
  const range_case rows[] = {
      {"Contempt Factor", "-800000"},     {"Contempt Factor", "800000"},
      {"Contempt Factor", "-2147483648"}, {"Contempt Factor", "2147483647"},
      {"Contempt Factor", "-99999999999"}, {"NullMove Reduction", "1000000"},
      {"Verification Reduction", "-7"},   {"History Threshold", "-2147483648"},
      {"Extended Futility Margin", "2147483647"},
  };
  for (const char* fen : {bishop_draw_fen, "8/8/8/4k3/8/8/8/2B1K3 b - - 0 1"}) {
    for (const range_case& row : rows) {
      SCOPED_TRACE(std::string(fen) + ", " + row.option + " " + row.value);
      engine_process engine;
      engine.send(std::string("setoption name ") + row.option + " value " + row.value);
      engine.send(std::string("position fen ") + fen);
      const std::vector<std::string> lines = search_lines(engine, "go depth 4", wait_ms);
      ASSERT_FALSE(lines.empty());
      const uci_line answer = parse_uci_line(lines.back());
      ASSERT_EQ(answer.kind, uci_line_kind::bestmove);
      ASSERT_FALSE(answer.pv.empty());
      EXPECT_TRUE(followed_game(fen).legal(answer.pv[0])) << lines.back();
      int scores = 0;
      for (const std::string& text : lines) {
        const uci_line line = parse_uci_line(text);
        if (line.kind != uci_line_kind::multipv) continue;
        ++scores;
        EXPECT_FALSE(line.mate) << text;
        EXPECT_LE(std::abs(line.score), 1000) << text;
      }
      EXPECT_GT(scores, 0);
    }
  }
}

}  // namespace
