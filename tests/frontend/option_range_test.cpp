// Spin options set outside their declared ranges: the option keeps the text
// as given and the search works with the value held inside the range, the
// nearest end of the declared one; set far outside, the answer is still a
// legal move and no mate is reported where there is none.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "search/settings.h"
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

// What the search takes from an end of the range when a value lies beyond it.
enum class beyond { the_end, as_given };

struct setting_case {
  const char* option;
  int32_t search_settings_record::*field;
  beyond below;
  beyond above;
};

int32_t setting_for(const setting_case& c, const std::string& text) {
  option_assign(c.option, text.c_str());
  search_settings_load();
  return search_settings.*c.field;
}

// The search parameters read at each search start, from texts one step, one
// range's width and as far as a number reads beyond each declared end.
TEST(OptionRange, SearchSettingsBeyondTheDeclaredEndsAreTheEnds) {
  const setting_case rows[] = {
      {"NullMove Reduction", &search_settings_record::null_reduction, beyond::the_end, beyond::the_end},
      {"Verification Reduction", &search_settings_record::verification_reduction, beyond::the_end, beyond::the_end},
      {"History Threshold", &search_settings_record::history_threshold, beyond::the_end, beyond::the_end},
      {"Extended Futility Margin", &search_settings_record::extended_futility_margin, beyond::the_end,
       beyond::the_end},
      // The MultiPV-th root entry must exist; more lines than root moves
      // show them all.
      {"MultiPV", &search_settings_record::multipv, beyond::the_end, beyond::as_given},
  };
  option_load_defaults();
  for (const setting_case& c : rows) {
    SCOPED_TRACE(c.option);
    const option_range range = option_declared_range(c.option);
    const int64_t width = int64_t{range.high} - range.low;
    const int32_t at_low = setting_for(c, std::to_string(range.low));
    const int32_t at_high = setting_for(c, std::to_string(range.high));
    // Inside the range the setting follows the value.
    EXPECT_NE(setting_for(c, std::to_string(range.low + 1)), at_low);
    EXPECT_NE(setting_for(c, std::to_string(range.high - 1)), at_high);
    const struct {
      beyond rule;
      int32_t end;
      std::string texts[3];
    } sides[] = {
        {c.below, at_low,
         {std::to_string(range.low - int64_t{1}), std::to_string(range.low - width - 1), "-99999999999"}},
        {c.above, at_high,
         {std::to_string(range.high + int64_t{1}), std::to_string(range.high + width + 1), "99999999999"}},
    };
    for (const auto& side : sides) {
      for (const std::string& text : side.texts) {
        const int32_t used = setting_for(c, text);
        EXPECT_EQ(used, side.rule == beyond::the_end ? side.end : option_read_int(c.option)) << text;
      }
    }
  }
  option_load_defaults();
}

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
