/*
 * Tests the small helpers for text comparison, owned strings, number parsing, random numbers and
 * fatal exit, mostly at their limits: empty text, values beyond the integer range, a random bound
 * of 0. The tests share no state of their own and can run in any order.
 */
#include "frontend/util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(TextCompare, CaseInsensitiveEqualityNeedsSameLength) {
  struct row {
    const char* a;
    const char* b;
    bool equal;
  } rows[] = {
      {"Hash", "hash", true},          {"Hash", "HASH", true},  {"Hash", "Hash ", false},
      {"Hash", "Has", false},          {"", "", true},          {"NullMove Pruning", "nullmove pruning", true},
      {"\xc9t\xe9", "\xc9t\xe9", true},  // bytes above 127 must not reach tolower as negatives
  };
  for (const row& r : rows) EXPECT_EQ(text_equal_nocase(r.a, r.b), r.equal) << r.a << " / " << r.b;
}

TEST(TextCompare, PrefixAndExactEquality) {
  EXPECT_TRUE(text_has_prefix("go depth 5", "go "));
  // Here the prefix is longer than the text, so the comparison has to stop at the end of "go" and
  // answer false.
  EXPECT_FALSE(text_has_prefix("go", "go "));
  EXPECT_FALSE(text_has_prefix(" go depth 5", "go "));
  EXPECT_TRUE(text_equal("isready", "isready"));
  EXPECT_FALSE(text_equal("isready", "Isready"));
}

TEST(TextClone, AssignReplacesTheOwnedCopy) {
  // The slot starts as null because text_assign deals with the string already there, and at the
  // first call there is none.
  char* slot = nullptr;
  text_assign(&slot, "first");
  EXPECT_STREQ(slot, "first");
  const char* source = "second value";
  text_assign(&slot, source);
  EXPECT_STREQ(slot, source);
  // Compares addresses, not text: the slot must hold its own copy, which is why it can be freed
  // below while the literal cannot.
  EXPECT_NE(slot, source);
  std::free(slot);
}

TEST(ParseInt64, ReadsLeadingDecimalAndSaturates) {
  // Reading stops at the first character that is not a digit, and text without a number gives 0.
  // The limits are tested on both sides: 9223372036854775807 is exact, one more stays at INT64_MAX
  // instead of wrapping to a negative value.
  struct row {
    const char* text;
    int64_t value;
  } rows[] = {
      {"64MB", 64},
      {"abc", 0},
      {"-5", -5},
      {"  +17 x", 17},
      {"", 0},
      {"-", 0},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
  };
  for (const row& r : rows) EXPECT_EQ(my_parse_int64(r.text), r.value) << r.text;
}

TEST(ParseInt, SaturatesToIntRange) {
  // This value fits in 64 bits but not in an int, so plain narrowing would yield an unrelated
  // number instead of INT_MAX.
  EXPECT_EQ(my_parse_int("99999999999"), INT_MAX);
  EXPECT_EQ(my_parse_int("-99999999999"), INT_MIN);
  EXPECT_EQ(my_parse_int("2147483647"), INT_MAX);
  EXPECT_EQ(my_parse_int("1024"), 1024);
}

TEST(RandomBelow, StaysInRangeAndCoversIt) {
  // A bound of 0 leaves no valid result and would be a division by zero in a remainder; the answer
  // is 0.
  EXPECT_EQ(my_random_below(0), 0);
  std::srand(12345);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(my_random_below(1), 0);
  int counts[3] = {0, 0, 0};
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    int r = my_random_below(3);
    // Both range checks are fatal assertions, because r is used as an index into counts just
    // below.
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 3);
    ++counts[r];
  }
  for (int count : counts) {
    // An even spread gives 10000 for each value; the accepted range is 8400 to 11400, wide enough
    // for chance but not for a value that is missed or strongly preferred.
    EXPECT_GT(count, draws * 28 / 100);
    EXPECT_LT(count, draws * 38 / 100);
  }
}

TEST(FatalExit, MessageGoesToStandardErrorWithCodeOne) {
  // The statement runs in a child process, so the exit does not end the test program. The matcher
  // compares the complete standard error text, including the formatted number and the line end.
  EXPECT_EXIT(my_exit_error("board_from_fen(): bad FEN (pos=%d)\n", 7), testing::ExitedWithCode(1),
              testing::Eq("board_from_fen(): bad FEN (pos=7)\n"));
}
