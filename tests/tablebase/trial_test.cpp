// The trial of tables before they are used: the rules a table's answers
// must keep, the order of the trials, and the child processes that run them
// (verdicts, crashes, hangs, silence).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "support/capture.h"
#include "tablebase/catalogue.h"
#include "tablebase/trial.h"

namespace {

int32_t table_of(const char* stem) {
  return std::abs(tb_catalogue_table_of_name(stem, std::strlen(stem)));
}

bool usable_none[tb_table_count + 1];

bool probe_draw(const board&, int32_t* score) {
  *score = 0;
  return true;
}
bool probe_nothing(const board&, int32_t*) { return false; }
bool probe_mate_in_one_ply(const board&, int32_t* score) {
  *score = tb_trial_mate - 1;
  return true;
}

TEST(TablebaseTrial, AnswersMustKeepTheRulesOfPlay) {
  struct row {
    const char* stem;
    tb_trial_probe probe;
    bool sound;
  };
  const row rows[] = {
      {"knk", probe_draw, true},   // no mate exists: every position is a draw
      {"kbk", probe_draw, true},
      {"knk", probe_nothing, false},  // a table must answer its positions
      {"knk", probe_mate_in_one_ply, false},
      {"kqk", probe_draw, false},  // some positions are one move from mate
      {"krk", probe_draw, false},
      {"kqkr", probe_draw, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(tb_trial_table(table_of(r.stem), r.probe, usable_none), r.sound) << r.stem;
  }
}

TEST(TablebaseTrial, TablesReachedByCapturesAndPromotionsComeFirst) {
  const auto numbers = [](std::initializer_list<const char*> stems) {
    std::vector<int32_t> tables;
    for (const char* stem : stems) tables.push_back(table_of(stem));
    return tables;
  };
  std::vector<int32_t> tables = numbers({"kqkr", "kpkp", "kpk", "kqk", "krkp", "kk", "kbk"});
  tb_trial_order(tables.data(), static_cast<int>(tables.size()));
  EXPECT_EQ(tables, numbers({"kk", "kqk", "kbk", "kpk", "kqkr", "krkp", "kpkp"}));
}

bool prepare_ok() { return true; }
bool prepare_fails() { return false; }

// Table 3 leans on the verdict of table 5, table 2 on that of table 8.
bool check_by_number(int32_t table, const bool* sound) {
  if (table == 3) return sound[5];
  if (table == 2) return !sound[8];
  return table == 5;
}
bool check_crashing_on_3(int32_t table, const bool* sound) {
  if (table == 3) raise(SIGSEGV);
  return check_by_number(table, sound);
}
bool check_hanging_on_3(int32_t table, const bool* sound) {
  while (table == 3) pause();
  return check_by_number(table, sound);
}
bool check_talking(int32_t table, const bool* sound) {
  std::printf("table %d\n", table);
  std::fprintf(stderr, "table %d\n", table);
  std::fflush(nullptr);
  return check_by_number(table, sound);
}

TEST(TablebaseTrial, ChildrenReportVerdictsAndOutliveCrashesAndHangs) {
  const int32_t tables[] = {5, 3, 8, 2, 9};
  struct row {
    const char* name;
    tb_trial_prepare prepare;
    tb_trial_check check;
    bool sound[5];
  };
  const row rows[] = {
      {"verdicts", prepare_ok, check_by_number, {true, true, false, true, false}},
      {"crash", prepare_ok, check_crashing_on_3, {true, false, false, true, false}},
      {"hang", prepare_ok, check_hanging_on_3, {true, false, false, true, false}},
      {"output", prepare_ok, check_talking, {true, true, false, true, false}},
      {"no set-up", prepare_fails, check_by_number, {false, false, false, false, false}},
  };
  for (const row& r : rows) {
    static bool sound[tb_table_count + 1];
    for (bool& s : sound) s = true;
    testing::internal::CaptureStderr();
    const std::string out = capture_stdout(
        [&] { tb_trial_in_children(tables, 5, r.prepare, r.check, 300, sound); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << r.name;
    EXPECT_EQ(out, "") << r.name;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(sound[tables[i]], r.sound[i]) << r.name << " " << tables[i];
    }
    EXPECT_TRUE(sound[4]) << r.name;  // tables not on trial keep their entry
  }
}

}  // namespace
