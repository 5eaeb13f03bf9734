// The tablebase binding against a scripted access layer: which positions
// reach the layer, what they are asked with, how results become scores, and
// the cache buffer's life through the set-up and option changes.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/eval.h"
#include "frontend/options.h"
#include "mock_access.h"
#include "position/see.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"

namespace {

constexpr char cache_failure[] = "^tb_cache_alloc\\(\\): FTbSetCacheSize\\(\\) failed\n$";

class TablebaseBinding : public testing::Test {
 protected:
  void SetUp() override {
    tb_reset_options();
    mock_reset();
    tb_cache_release();
    tb_setup();
    mock_log = mock_log_record{};
  }
  void TearDown() override { tb_cache_release(); }

  // Sets up the binding anew with the layer finding tables of `men` men.
  static void set_men_found(int32_t men) {
    mock_script.men_found = men;
    tb_cache_release();
    tb_setup();
    mock_log = mock_log_record{};
  }
};

TEST_F(TablebaseBinding, PositionsRefusedBeforeTheLayerIsAsked) {
  struct row {
    const char* fen;
    int32_t men_found;
    bool asked;
  };
  const row rows[] = {
      {"4k3/8/8/8/8/8/PPPP4/4K3 w - - 0 1", 6, false},    // five men against one
      {"4k3/pppp4/8/8/8/8/8/4K3 b - - 0 1", 6, false},    // one against five
      {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", 6, true},      // four against one
      {"3qk3/8/8/8/8/8/PPP5/4K3 w - - 0 1", 6, true},     // four against two
      {"3qk3/8/8/8/8/8/PP6/4K3 w - - 0 1", 4, false},     // five men, four-men tables
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 3, true},        // three men, three-men tables
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 0, false},       // no tables
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 6, false},       // castling rights
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 6, true},        // the same without them
  };
  for (const row& r : rows) {
    set_men_found(r.men_found);
    mock_script.table_number = 0;
    int value = 12345;
    EXPECT_FALSE(tb_probe_position(tb_board(r.fen), &value)) << r.fen;
    EXPECT_EQ(value, 12345) << r.fen;
    EXPECT_EQ(mock_log.table_number_calls, r.asked ? 1 : 0) << r.fen;
    EXPECT_EQ(mock_log.registered_calls, 0) << r.fen;
  }
}

TEST_F(TablebaseBinding, MaterialCountsInTheLayersOrder) {
  // White: pawn, knight, queen; black: bishop, two rooks.
  set_men_found(8);
  mock_script.table_number = 0;
  int value;
  tb_probe_position(tb_board("r3k2r/5b2/8/8/8/8/P7/1N1QK3 w - - 0 1"), &value);
  ASSERT_EQ(mock_log.table_number_calls, 1);
  const std::array<int32_t, 10> expected = {1, 1, 0, 0, 1, 0, 0, 1, 2, 0};
  std::array<int32_t, 10> counts;
  std::copy(std::begin(mock_log.counts), std::end(mock_log.counts), counts.begin());
  EXPECT_EQ(counts, expected);
}

TEST_F(TablebaseBinding, TableNumberSignChoosesSideArraysAndInvertFlag) {
  struct row {
    const char* fen;
    int32_t number;
    int32_t table, side, invert;
    int32_t first_king, second_king;  // 0..63 squares of the arrays' kings
  };
  const row rows[] = {
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 7, 7, 0, 0, 4, 60},
      {"4k3/8/8/8/8/8/8/Q3K3 b - - 0 1", 7, 7, 1, 0, 4, 60},
      {"q3k3/8/8/8/8/8/8/4K3 w - - 0 1", -7, 7, 1, 1, 60, 4},
      {"q3k3/8/8/8/8/8/8/4K3 b - - 0 1", -7, 7, 0, 1, 60, 4},
  };
  for (const row& r : rows) {
    mock_reset();
    mock_script.table_number = r.number;
    mock_script.result = 32766;
    int value = 0;
    ASSERT_TRUE(tb_probe_position(tb_board(r.fen), &value)) << r.fen;
    EXPECT_EQ(value, 29999) << r.fen;  // from the real side to move's view
    EXPECT_EQ(mock_log.registered_table, r.table) << r.fen;
    EXPECT_EQ(mock_log.registered_side, r.side) << r.fen;
    EXPECT_EQ(mock_log.index_table, r.table) << r.fen;
    EXPECT_EQ(mock_log.index_side, r.side) << r.fen;
    EXPECT_EQ(mock_log.invert, r.invert) << r.fen;
    EXPECT_EQ(mock_log.first[0], 6) << r.fen;
    EXPECT_EQ(mock_log.first[24], r.first_king) << r.fen;
    EXPECT_EQ(mock_log.second[24], r.second_king) << r.fen;
    EXPECT_EQ(mock_log.probe_table, r.table) << r.fen;
    EXPECT_EQ(mock_log.probe_side, r.side) << r.fen;
    EXPECT_EQ(mock_log.probe_index, mock_script.index) << r.fen;
  }
}

TEST_F(TablebaseBinding, UnregisteredSideRefusesWithoutAnIndex) {
  mock_script.registered = false;
  int value = 12345;
  EXPECT_FALSE(tb_probe_position(tb_board("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"), &value));
  EXPECT_EQ(value, 12345);
  EXPECT_EQ(mock_log.registered_calls, 1);
  EXPECT_EQ(mock_log.index_lookups, 0);
  EXPECT_EQ(mock_log.index_calls, 0);
  EXPECT_EQ(mock_log.probe_calls, 0);
}

TEST_F(TablebaseBinding, SquareArraysHoldExactlyTheMen) {
  set_men_found(8);
  int value;
  // A probe with four men a side first, so that its arrays lie where the
  // next probe's arrays will.
  tb_probe_position(tb_board("1rbqk3/8/8/8/8/8/8/1RBQK3 w - - 0 1"), &value);
  ASSERT_EQ(mock_log.index_calls, 1);
  mock_log = mock_log_record{};

  // White Ke1, Ra1, Nc2, Pe2; black Kd5, knights g4 and f6, Pb7.
  tb_probe_position(tb_board("8/1p6/5n2/3k4/6n1/8/2N1P3/R3K3 w - - 0 1"), &value);
  ASSERT_EQ(mock_log.index_calls, 1);
  int32_t white[32] = {};
  white[0] = 6, white[1] = 4, white[2] = 2, white[3] = 1;
  white[4] = 12, white[8] = 10, white[16] = 0, white[24] = 4;
  int32_t black[32] = {};
  black[0] = 6, black[1] = 2, black[2] = 2, black[3] = 1;
  black[4] = 49, black[8] = 30, black[9] = 45, black[24] = 35;
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(mock_log.first[i], white[i]) << "white entry " << i;
    EXPECT_EQ(mock_log.second[i], black[i]) << "black entry " << i;
  }
}

TEST_F(TablebaseBinding, EnPassantSquareIsItsNumberOr64) {
  struct row {
    const char* fen;
    int32_t ep_square;
  };
  const row rows[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 43},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 20},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 64},
      {"4k3/8/8/3p4/8/8/4P3/4K3 w - d6 0 1", 64},  // no pawn to take: no square
  };
  for (const row& r : rows) {
    mock_log = mock_log_record{};
    int value;
    tb_probe_position(tb_board(r.fen), &value);
    ASSERT_EQ(mock_log.index_calls, 1) << r.fen;
    EXPECT_EQ(mock_log.ep_square, r.ep_square) << r.fen;
  }
}

TEST_F(TablebaseBinding, ResultsBecomeScoresWithinTheMateBands) {
  // A position whose draw value is not 0: pieces on, and contempt.
  const char* fen = "r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1";
  tb_reset_options(fen);
  option_assign("Contempt Factor", "50");
  see_init_values();
  const board b = tb_board(fen);
  const int draw = eval_draw_value(b);
  ASSERT_NE(draw, 0);

  struct row {
    int32_t result;
    bool probed;
    int value;
  };
  const row rows[] = {
      {32766, true, 29999},    // mate in one
      {32764, true, 29995},    // mate in three
      {1 - 32767, true, -30000},  // mated now
      {2 - 32767, true, -29998},  // mated in one
      {0, true, draw},
      {32767, false, 0},       // no value
      {-32767, false, 0},      // below the mated-now band
      {-32768, false, 0},
      {40000, false, 0},
      {17767, true, 1},        // the longest win that still scores above 0
      {17766, false, 0},
      {1, false, 0},
      {-17767, true, -2},      // the longest loss that still scores below 0
      {-17766, false, 0},
      {-1, false, 0},
  };
  for (const row& r : rows) {
    mock_script.result = r.result;
    int value = 12345;
    EXPECT_EQ(tb_probe_position(b, &value), r.probed) << r.result;
    EXPECT_EQ(value, r.probed ? r.value : 12345) << r.result;
  }
}

TEST_F(TablebaseBinding, SetUpHandsTheLayerThePathUnchanged) {
  for (const char* path : {"<empty>", "/a/b;/c,d;;", ""}) {
    option_assign("NalimovPath", path);
    set_men_found(0);
    tb_cache_release();
    tb_setup();
    EXPECT_EQ(mock_log.init_calls, 1) << path;
    EXPECT_EQ(mock_log.init_text, path);
  }
}

TEST_F(TablebaseBinding, CacheSizeFromNalimovCache) {
  struct row {
    const char* megabytes;
    std::size_t bytes;
  };
  const row rows[] = {
      {"1", std::size_t{1} << 20},          {"4", std::size_t{4} << 20},
      {"1024", std::size_t{1024} << 20},    {"2048", std::size_t{1024} << 20},
      {"4096", std::size_t{1024} << 20},    {"99999999999", std::size_t{1024} << 20},
      // Below the range, and texts that read as no number, hold at 1.
      {"0", std::size_t{1} << 20},          {"-1", std::size_t{1} << 20},
      {"-2048", std::size_t{1} << 20},      {"-99999999999", std::size_t{1} << 20},
      {"abc", std::size_t{1} << 20},        {"", std::size_t{1} << 20},
  };
  const auto cache_size_for = [](const std::string& megabytes) {
    option_assign("NalimovCache", megabytes.c_str());
    tb_cache_release();
    mock_log = mock_log_record{};
    tb_setup();
    EXPECT_EQ(mock_log.cache_calls, 1) << megabytes;
    EXPECT_NE(tb_cache_buffer, nullptr) << megabytes;
    EXPECT_EQ(mock_log.cache_buffer, tb_cache_buffer) << megabytes;
    return mock_log.cache_size;
  };
  for (const row& r : rows) EXPECT_EQ(cache_size_for(r.megabytes), r.bytes) << r.megabytes;
  // Beyond the ends NalimovCache declares, the size is the nearest end.
  const option_range declared = option_declared_range("NalimovCache");
  const std::size_t least = static_cast<std::size_t>(declared.low) << 20;
  const std::size_t most = static_cast<std::size_t>(declared.high) << 20;
  for (const int64_t megabytes : {int64_t{declared.low} - 1, int64_t{declared.low} - declared.high})
    EXPECT_EQ(cache_size_for(std::to_string(megabytes)), least) << megabytes;
  for (const int64_t megabytes : {int64_t{declared.high} + 1, int64_t{declared.high} * 2})
    EXPECT_EQ(cache_size_for(std::to_string(megabytes)), most) << megabytes;
  EXPECT_EQ(cache_size_for(std::to_string(declared.low + 1)), least + (std::size_t{1} << 20));
  EXPECT_EQ(cache_size_for(std::to_string(declared.high - 1)), most - (std::size_t{1} << 20));
}

TEST_F(TablebaseBinding, ALayerWithItsOwnCacheGetsTheSizeAndNoBuffer) {
  mock_script.cache_in_buffer = false;
  for (const char* megabytes : {"1", "1024"}) {
    option_assign("NalimovCache", megabytes);
    tb_cache_release();
    mock_log = mock_log_record{};
    tb_setup();
    EXPECT_EQ(mock_log.cache_calls, 1) << megabytes;
    EXPECT_EQ(mock_log.cache_size, static_cast<std::size_t>(std::stoi(megabytes)) << 20);
    EXPECT_EQ(mock_log.cache_buffer, nullptr) << megabytes;
    EXPECT_EQ(tb_cache_buffer, nullptr) << megabytes;
  }
  // A change of size reaches the layer all the same, and a refusal stays fatal.
  option_assign("NalimovCache", "8");
  tb_cache_release();
  tb_cache_alloc();
  EXPECT_EQ(mock_log.cache_calls, 2);
  EXPECT_EQ(mock_log.cache_size, std::size_t{8} << 20);
  mock_script.refuse_cache = true;
  tb_cache_release();
  EXPECT_EXIT(tb_cache_alloc(), testing::ExitedWithCode(1), cache_failure);
}

TEST_F(TablebaseBinding, RefusedCacheIsFatalWhenTablesExist) {
  mock_script.refuse_cache = true;
  for (const char* megabytes : {"1", "4", "1024"}) {
    option_assign("NalimovCache", megabytes);
    tb_cache_release();
    EXPECT_EXIT(tb_setup(), testing::ExitedWithCode(1), cache_failure) << megabytes;
  }
}

TEST_F(TablebaseBinding, WithoutTablesTheCacheIsNeverRead) {
  option_assign("NalimovCache", "0");
  set_men_found(0);
  tb_cache_release();
  tb_setup();
  EXPECT_EQ(tb_men_available, 0);
  EXPECT_EQ(mock_log.cache_calls, 0);
  EXPECT_EQ(tb_cache_buffer, nullptr);
}

TEST_F(TablebaseBinding, OptionChangesRebuildTheBinding) {
  ASSERT_EQ(tb_men_available, 6);
  ASSERT_NE(tb_cache_buffer, nullptr);

  // A new cache size: the old buffer goes, a new one of the new size comes.
  option_assign("NalimovCache", "8");
  tb_cache_release();
  EXPECT_EQ(tb_cache_buffer, nullptr);
  tb_cache_alloc();
  EXPECT_NE(tb_cache_buffer, nullptr);
  EXPECT_EQ(mock_log.cache_size, std::size_t{8} << 20);
  EXPECT_EQ(mock_log.init_calls, 0);

  // A path without tables: the buffer is released and none replaces it.
  option_assign("NalimovPath", "/no/tables/here");
  mock_script.men_found = 0;
  mock_log = mock_log_record{};
  tb_cache_release();
  tb_load_path();
  tb_cache_alloc();
  EXPECT_EQ(mock_log.init_text, "/no/tables/here");
  EXPECT_EQ(tb_men_available, 0);
  EXPECT_EQ(tb_cache_buffer, nullptr);
  EXPECT_EQ(mock_log.cache_calls, 0);
}

}  // namespace
