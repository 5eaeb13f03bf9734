// The tablebase cache in the engine's address space: the engine holds one
// cache of the NalimovCache size, read from /proc/<pid>/status around the
// set-up and the option change, and a cache that the address space cannot
// hold ends the engine instead of leaving it without tablebases.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "support/engine_process.h"
#include "table_files.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace {

const std::string tables_dir = tb_scheme_dir(4);
constexpr long megabyte_kb = 1024;

// The engine's address space in kilobytes (VmSize), -1 when unreadable.
long address_space_kb(const engine_process& engine) {
  std::ifstream status("/proc/" + std::to_string(engine.pid()) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmSize:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// Starts `engine` and returns its address space before the set-up.
long before_setup_kb(engine_process& engine) {
  engine.send("uci");
  EXPECT_TRUE(engine.wait_for_line("uciok", 5000));
  return address_space_kb(engine);
}

// Sets the options, runs the set-up or the option change through "isready"
// and returns the address space after it.
long after_ready_kb(engine_process& engine, const std::string& options) {
  engine.send(options + "isready");
  EXPECT_TRUE(engine.wait_for_line("readyok", 10000)) << options;
  return address_space_kb(engine);
}

std::string set_up_options(const std::string& path, long cache_mb) {
  return "setoption name NalimovPath value " + path + "\nsetoption name NalimovCache value " +
         std::to_string(cache_mb) + "\n";
}

TEST(TablebaseMemory, TheCacheIsHeldOnceAtItsSize) {
  // The same set-up with and without tables: the difference is the cache.
  constexpr long cache_mb = 512;
  // Room for the library's own records besides the cache.
  constexpr long slack_kb = 32 * megabyte_kb;
  engine_process with_tables;
  const long tables_before = before_setup_kb(with_tables);
  const long tables_after = after_ready_kb(with_tables, set_up_options(tables_dir, cache_mb));
  engine_process without_tables;
  const long plain_before = before_setup_kb(without_tables);
  const long plain_after = after_ready_kb(without_tables, set_up_options("<empty>", cache_mb));
  ASSERT_GT(tables_before, 0);
  ASSERT_GT(plain_before, 0);
  const long cache_kb = (tables_after - tables_before) - (plain_after - plain_before);
  EXPECT_GE(cache_kb, cache_mb * megabyte_kb);
  EXPECT_LT(cache_kb, cache_mb * megabyte_kb + slack_kb);

  // A larger cache replaces the old one: the engine grows by the difference.
  constexpr long larger_mb = 1024;
  const long larger_after =
      after_ready_kb(with_tables, "setoption name NalimovCache value " + std::to_string(larger_mb) + "\n");
  EXPECT_GE(larger_after - tables_after, (larger_mb - cache_mb) * megabyte_kb);
  EXPECT_LT(larger_after - tables_after, (larger_mb - cache_mb) * megabyte_kb + slack_kb);
}

TEST(TablebaseMemory, ACacheBeyondTheAddressSpaceLimitEndsTheEngine) {
  // White Ke1 Pe2 against Ka3, white to move: a long pawn ending.
  const three_men_position pawn_ending{'P', 0, 4, 12, 16, 0};
  tb_load_tables(tables_dir.c_str());  // the library in this process, for its answer
  const library_answer answer = three_men_library(pawn_ending);
  tb_load_tables("<empty>");
  ASSERT_TRUE(answer.known && !answer.draw && answer.winner == 0);
  const std::string mate = "mate " + std::to_string((answer.plies + 1) / 2);

  // The limit leaves room for the rest of the set-up and a small cache.
  constexpr long room_mb = 256;
  struct row {
    long cache_mb;
    bool fatal;
  };
  for (const row r : {row{1024, true}, row{16, false}}) {
    engine_process engine;
    const long before = before_setup_kb(engine);
    ASSERT_GT(before, 0);
    const rlim_t limit = static_cast<rlim_t>(before + room_mb * megabyte_kb) * 1024;
    const rlimit address_space{limit, limit};
    ASSERT_EQ(prlimit(engine.pid(), RLIMIT_AS, &address_space, nullptr), 0);
    engine.send(set_up_options(tables_dir, r.cache_mb) +
                "setoption name EGTB Depth value 0\nisready\nposition fen " +
                three_men_fen(pawn_ending) + "\ngo depth 6");
    if (r.fatal) {
      engine.send("quit");  // an engine left running ends here
      EXPECT_EQ(engine.wait_exit(10000), 1) << r.cache_mb;
      EXPECT_EQ(engine.error_text(), "tb_cache_alloc(): FTbSetCacheSize() failed\n");
      for (const std::string& line : engine.lines()) EXPECT_NE(line, "readyok");
      continue;
    }
    ASSERT_TRUE(engine.wait_for_prefix("bestmove", 20000)) << r.cache_mb;
    const search_report report = tb_read_search_report(engine.lines());
    EXPECT_EQ(report.last_score, mate) << r.cache_mb;
    EXPECT_GT(report.tbhits, 0) << r.cache_mb;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(5000), 0) << r.cache_mb;
    EXPECT_EQ(engine.error_text(), "") << r.cache_mb;
  }
}

}  // namespace

#endif
