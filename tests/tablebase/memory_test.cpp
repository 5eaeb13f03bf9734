// The tablebase cache in the engine's address space: the engine holds one
// cache of the NalimovCache size, read from /proc/<pid>/status around the
// set-up and the option change.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/engine_process.h"

namespace {

constexpr char tables_dir[] = "/usr/share/gaviotatb/gtb4";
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

}  // namespace

#endif
