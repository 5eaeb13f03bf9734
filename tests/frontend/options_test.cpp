/*
 * Checks that an option keeps the text it was given while the flag, integer and clamped views each
 * interpret that same text in their own way. The tests store a text with option_assign and read it
 * back through one view or more. The option table outlives a single test, so the fixture reloads
 * the defaults before each one. The range parser is checked at compile time, and the lookups that
 * end the process are checked as death tests.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class Options : public testing::Test {
 protected:
  void SetUp() override { option_load_defaults(); }
};

}  // namespace

TEST_F(Options, TableHasThirtyTwoDeclaredRowsThenTheEndRow) {
  const option_row* rows = option_rows();
  for (int i = 0; i < option_count; ++i) {
    ASSERT_NE(rows[i].name, nullptr) << i;
    EXPECT_EQ(rows[i].declared, 1) << rows[i].name;
    EXPECT_STREQ(rows[i].value, rows[i].default_text) << rows[i].name;
  }
  // The null name ends the table; the clamped view test below walks the rows until it meets it.
  EXPECT_EQ(rows[option_count].name, nullptr);
}

TEST_F(Options, AssignFindsNamesCaseInsensitively) {
  EXPECT_TRUE(option_assign("hash", "32"));
  EXPECT_STREQ(option_get("Hash"), "32");
  EXPECT_TRUE(option_assign("HASH", "48"));
  EXPECT_STREQ(option_get("hAsH"), "48");
  // The trailing blank is part of the name, so nothing matches, and a failed assignment leaves the
  // earlier "48" in place.
  EXPECT_FALSE(option_assign("Hash ", "64"));
  EXPECT_FALSE(option_assign("NoSuchOption", "1"));
  EXPECT_STREQ(option_get("Hash"), "48");
}

TEST_F(Options, FlagViewAcceptsTrueYesAndOne) {
  struct row {
    const char* text;
    // The whole text has to match: "true " and "11" begin like accepted words and still read as
    // false.
    bool flag;
  } rows[] = {{"TRUE", true}, {"Yes", true}, {"1", true},  {"true", true},   {"on", false},
              {"false", false}, {"0", false}, {"", false}, {"true ", false}, {"11", false}};
  for (const row& r : rows) {
    option_assign("Ponder", r.text);
    EXPECT_EQ(option_read_flag("Ponder"), r.flag) << '"' << r.text << '"';
  }
}

TEST_F(Options, IntegerViewReadsLeadingDigits) {
  struct row {
    const char* text;
    // Text without leading digits reads as 0, and a number too large for an int stops at
    // 2147483647 instead of wrapping.
    int value;
  } rows[] = {{"64MB", 64}, {"abc", 0}, {"-5", -5}, {" 12", 12}, {"", 0}, {"99999999999", 2147483647}};
  for (const row& r : rows) {
    option_assign("Hash", r.text);
    EXPECT_EQ(option_read_int("Hash"), r.value) << '"' << r.text << '"';
  }
}

TEST_F(Options, ValuesOfAnyLengthAreKept) {
  std::string long_value(100000, 'x');
  EXPECT_TRUE(option_assign("BookFile", long_value.c_str()));
  EXPECT_EQ(std::string(option_get("BookFile")), long_value);
}

static_assert(option_parse_range("min 4 max 1024").low == 4);
static_assert(option_parse_range("min 4 max 1024").high == 1024);
static_assert(option_parse_range("min -1000 max 1000").low == -1000);
static_assert(option_parse_range("min 0 max 0").high == 0);

// Each spin row's bounds, read here from its declaration text on their own,
// are the ones the table holds and the ones the clamped view holds values in.
TEST_F(Options, ClampedViewHoldsSpinValuesInTheDeclaredRange) {
  int spin_rows = 0;
  for (const option_row* row = option_rows(); row->name != nullptr; ++row) {
    SCOPED_TRACE(row->name);
    if (std::string(row->type) != "spin") {
      EXPECT_EQ(row->range.low, 0);
      EXPECT_EQ(row->range.high, 0);
      continue;
    }
    ++spin_rows;
    int low = 0, high = 0, used = 0;
    // %n stores how many characters were read and does not count in the result, hence 2; the next
    // check uses it to show that nothing follows the bounds.
    ASSERT_EQ(std::sscanf(row->extra, "min %d max %d%n", &low, &high, &used), 2) << row->extra;
    ASSERT_EQ(row->extra[used], '\0') << row->extra;
    const option_range range = option_declared_range(row->name);
    EXPECT_EQ(range.low, low);
    EXPECT_EQ(range.high, high);
    EXPECT_EQ(row->range.low, low);
    EXPECT_EQ(row->range.high, high);
    // "none" reads as 0 before clamping, so a range of 4 to 1024 holds it at 4; the midpoint of
    // that range is 4 + 510 = 514.
    const struct {
      std::string text;
      int held;
    } cases[] = {
        {std::to_string(low - 1), low},
        {std::to_string(high + 1), high},
        {"-99999999999", low},
        {"99999999999", high},
        {"none", std::clamp(0, low, high)},
        {std::to_string(low), low},
        {std::to_string(high), high},
        {std::to_string(low + (high - low) / 2), low + (high - low) / 2},
    };
    for (const auto& c : cases) {
      option_assign(row->name, c.text.c_str());
      EXPECT_EQ(option_read_clamped(row->name), c.held) << c.text;
      EXPECT_EQ(option_get(row->name), c.text);  // the text stays as given
    }
  }
  EXPECT_EQ(spin_rows, 21);
}

TEST_F(Options, RangeOfAnOptionWithoutOneIsFatal) {
  // The exit happens in a child process, so the test run goes on; Eq compares the complete error
  // output, line feed included.
  EXPECT_EXIT(option_declared_range("Ponder"), testing::ExitedWithCode(1),
              testing::Eq("option_declared_range(): \"Ponder\" has no range\n"));
  EXPECT_EXIT(option_declared_range("Threads"), testing::ExitedWithCode(1),
              testing::Eq("option_declared_range(): unknown option \"Threads\"\n"));
}

// Reading an unknown name ends the process, whereas option_assign only returns false for one.
TEST_F(Options, UnknownNameIsFatal) {
  EXPECT_EXIT(option_get("Threads"), testing::ExitedWithCode(1),
              testing::Eq("option_get(): unknown option \"Threads\"\n"));
}
