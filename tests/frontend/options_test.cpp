/*
 * Checks that an option's value is kept as the text it was given and that the flag and integer
 * views interpret this text on reading. The functions share one table, so the fixture reloads the
 * defaults before each test, keeping assignments from leaking between tests.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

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
  // The end row sits at index option_count, one past the declared rows, and its null name marks
  // it.
  EXPECT_EQ(rows[option_count].name, nullptr);
}

TEST_F(Options, AssignFindsNamesCaseInsensitively) {
  EXPECT_TRUE(option_assign("hash", "32"));
  EXPECT_STREQ(option_get("Hash"), "32");
  EXPECT_TRUE(option_assign("HASH", "48"));
  EXPECT_STREQ(option_get("hAsH"), "48");
  // A trailing blank makes a different name; the refused assignment must leave 48 stored.
  EXPECT_FALSE(option_assign("Hash ", "64"));
  EXPECT_FALSE(option_assign("NoSuchOption", "1"));
  EXPECT_STREQ(option_get("Hash"), "48");
}

// The whole text must match, ignoring case: "true " and "11" read as false.
TEST_F(Options, FlagViewAcceptsTrueYesAndOne) {
  struct row {
    const char* text;
    bool flag;
  } rows[] = {{"TRUE", true}, {"Yes", true}, {"1", true},  {"true", true},   {"on", false},
              {"false", false}, {"0", false}, {"", false}, {"true ", false}, {"11", false}};
  for (const row& r : rows) {
    option_assign("Ponder", r.text);
    EXPECT_EQ(option_read_flag("Ponder"), r.flag) << '"' << r.text << '"';
  }
}

// Out-of-range numbers saturate, but the option's declared minimum is not applied here: -5 stays
// -5.
TEST_F(Options, IntegerViewReadsLeadingDigits) {
  struct row {
    const char* text;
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

TEST_F(Options, UnknownNameIsFatal) {
  // The exit happens in a child process, so the remaining tests still run.
  EXPECT_EXIT(option_get("Threads"), testing::ExitedWithCode(1),
              testing::Eq("option_get(): unknown option \"Threads\"\n"));
}
