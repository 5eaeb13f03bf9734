// The structural check of table files: every Debian table of every scheme
// is sound, and each kind of damage to its length, header or block index is
// named by its verdict. Needs only the table files, not the library.
#include "tablebase/file_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "table_files.h"
#include "tablebase/catalogue.h"

namespace fs = std::filesystem;

namespace {

uint64_t entries_of(const char* stem) {
  return tb_file_entries_per_side(tb_catalogue_table_of_name(stem, std::strlen(stem)));
}

// The verdict on `bytes` written to a file of a fresh scratch directory.
tb_file_verdict verdict_of(const std::string& bytes, int scheme, uint64_t entries) {
  const tb_scratch_dir dir;
  const std::string path = dir.path() + "/table.gtb.cp" + std::to_string(scheme);
  std::ofstream(path, std::ios::binary) << bytes;
  return tb_file_check(path.c_str(), scheme, entries);
}

class TablebaseFileCheck : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(tb_table_path(4, "kqk"))) GTEST_SKIP() << "the gaviotatb tables are not installed";
  }
};

TEST_F(TablebaseFileCheck, EveryDebianTableIsSound) {
  for (int scheme = 1; scheme <= 4; ++scheme) {
    for (const char* stem : tb_stems) {
      EXPECT_EQ(tb_file_check(tb_table_path(scheme, stem).c_str(), scheme, entries_of(stem)),
                tb_file_verdict::sound)
          << tb_table_path(scheme, stem);
      // Without a known index range only the header and the index count.
      EXPECT_EQ(tb_file_check(tb_table_path(scheme, stem).c_str(), scheme, 0), tb_file_verdict::sound);
    }
  }
  EXPECT_EQ(tb_file_check(tb_table_path(4, "kzk").c_str(), 4, 0), tb_file_verdict::unreadable);
}

// An entry that opens but holds no file is named as such, and a FIFO is
// opened without waiting for a writer.
TEST_F(TablebaseFileCheck, EntriesThatAreNoFilesAreNotRegular) {
  tb_scratch_dir dir;
  const std::string at = dir.path() + "/";
  ASSERT_EQ(mkdir((at + "directory").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo((at + "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (at + "null").c_str()), 0);
  ASSERT_EQ(symlink((at + "directory").c_str(), (at + "to directory").c_str()), 0);
  ASSERT_EQ(symlink((at + "missing").c_str(), (at + "dangling").c_str()), 0);
  struct row {
    const char* name;
    tb_file_verdict verdict;
  };
  for (const row& r : {row{"directory", tb_file_verdict::not_regular},
                       row{"fifo", tb_file_verdict::not_regular},
                       row{"null", tb_file_verdict::not_regular},
                       row{"to directory", tb_file_verdict::not_regular},
                       row{"dangling", tb_file_verdict::unreadable}}) {
    EXPECT_EQ(tb_file_check((at + r.name).c_str(), 4, entries_of("kqk")), r.verdict) << r.name;
  }
}

TEST_F(TablebaseFileCheck, DamageToLengthHeaderOrIndexIsNamed) {
  using edit = std::function<void(std::string&)>;
  struct row {
    const char* name;
    edit damage;
    tb_file_verdict verdict;
  };
  std::mt19937 random(18);
  const row rows[] = {
      {"empty", [](std::string& b) { b.clear(); }, tb_file_verdict::short_file},
      {"16 bytes", [](std::string& b) { b.resize(16); }, tb_file_verdict::short_file},
      {"header only", [](std::string& b) { b.resize(tb_file_header_size); },
       tb_file_verdict::damaged_header},
      {"all zero bytes", [](std::string& b) { b.assign(b.size(), '\0'); },
       tb_file_verdict::damaged_header},
      {"random bytes",
       [&](std::string& b) {
         for (char& c : b) c = static_cast<char>(random());
       },
       tb_file_verdict::damaged_header},
      {"block size 8192", [](std::string& b) { tb_put_le(b, 8, 8192, 8); },
       tb_file_verdict::damaged_header},
      {"last block of white larger than a block", [](std::string& b) { tb_put_le(b, 16, 16384, 8); },
       tb_file_verdict::damaged_header},
      {"last block of black larger than a block",
       [](std::string& b) { tb_put_le(b, 24, uint64_t{1} << 40, 8); }, tb_file_verdict::damaged_header},
      {"index offset 0", [](std::string& b) { tb_put_le(b, 32, 0, 4); }, tb_file_verdict::damaged_header},
      {"index offset inside the header", [](std::string& b) { tb_put_le(b, 32, 44, 4); },
       tb_file_verdict::damaged_header},
      {"index offset between two entries", [](std::string& b) { tb_put_le(b, 32, 58, 4); },
       tb_file_verdict::damaged_header},
      {"index offset beyond the file", [](std::string& b) { tb_put_le(b, 32, 0xffffff00, 4); },
       tb_file_verdict::damaged_header},
      {"index offset one entry short", [](std::string& b) { tb_put_le(b, 32, 56, 4); },
       tb_file_verdict::damaged_index},
      {"index offset one entry long", [](std::string& b) { tb_put_le(b, 32, 64, 4); },
       tb_file_verdict::damaged_index},
      {"first block offset moved", [](std::string& b) { tb_put_le(b, 40, 61, 4); },
       tb_file_verdict::damaged_index},
      {"offsets falling", [](std::string& b) { tb_put_le(b, 44, 59, 4); }, tb_file_verdict::damaged_index},
      {"an empty block", [](std::string& b) { std::memcpy(&b[48], &b[44], 4); },
       tb_file_verdict::damaged_index},
      {"last offset short of the length", [](std::string& b) { b.push_back('\0'); },
       tb_file_verdict::damaged_index},
      {"a third of the file", [](std::string& b) { b.resize(b.size() / 3); },
       tb_file_verdict::damaged_index},
      {"last byte cut off", [](std::string& b) { b.pop_back(); }, tb_file_verdict::damaged_index},
      // The library reads a block whole into a buffer of 65,536 bytes.
      {"a block of 65,536 bytes", [](std::string& b) { b = tb_with_block_length(b, 1, 65536); },
       tb_file_verdict::sound},
      {"a block of 65,537 bytes, the index still rising to the length",
       [](std::string& b) { b = tb_with_block_length(b, 1, 65537); }, tb_file_verdict::damaged_index},
      // The number of blocks and the last blocks are each the material's.
      {"last blocks of another range",
       [](std::string& b) {
         tb_put_le(b, 16, 100, 8);
         tb_put_le(b, 24, 100, 8);
       },
       tb_file_verdict::block_count},
      {"the last blocks right, one block more",
       [](std::string& b) {
         std::vector<std::string> blocks = tb_file_blocks(b);
         blocks.insert(blocks.begin(), blocks.front());
         b = tb_file_of_blocks(b, blocks);
       },
       tb_file_verdict::block_count},
      {"the last blocks right, one block fewer",
       [](std::string& b) {
         std::vector<std::string> blocks = tb_file_blocks(b);
         blocks.erase(blocks.begin());
         b = tb_file_of_blocks(b, blocks);
       },
       tb_file_verdict::block_count},
      // Damage the check cannot see: the blocks' bytes and the header's
      // first and fifth words, which the library does not read.
      {"a block byte flipped", [](std::string& b) { b[b.size() / 2] ^= 0x5a; },
       tb_file_verdict::sound},
      {"unread header words",
       [](std::string& b) {
         tb_put_le(b, 0, 7, 8);
         tb_put_le(b, 36, 9, 4);
       },
       tb_file_verdict::sound},
  };
  for (int scheme = 1; scheme <= 4; ++scheme) {
    const std::string kqk = tb_file_bytes(tb_table_path(scheme, "kqk"));
    for (const row& r : rows) {
      std::string bytes = kqk;
      r.damage(bytes);
      EXPECT_EQ(verdict_of(bytes, scheme, entries_of("kqk")), r.verdict) << "cp" << scheme << ": " << r.name;
    }
  }
}

// The decoder of scheme 1 crashes on a block whose start has moved, so in
// that scheme each block must start with its flag byte and entry count;
// the other schemes' decoders only fail on such a block.
TEST_F(TablebaseFileCheck, InSchemeOneEveryBlockStartsWithItsHeader) {
  using edit = std::function<void(std::string&, uint32_t)>;  // with the second block's start
  struct row {
    const char* name;
    edit damage;
  };
  const row rows[] = {
      {"second block starts 7 bytes late", [](std::string& b, uint32_t) { tb_put_le(b, 44, b[44] + 7, 1); }},
      {"second block starts 3 bytes early", [](std::string& b, uint32_t) { tb_put_le(b, 44, b[44] - 3, 1); }},
      {"entry count 16383", [](std::string& b, uint32_t at) { tb_put_le(b, at + 1, 16383, 4); }},
      {"a block of 4 bytes",
       [](std::string& b, uint32_t at) {
         tb_put_le(b, 48, at + 4, 4);
       }},
      {"first block's entry count 16383",
       [](std::string& b, uint32_t) { tb_put_le(b, tb_read_u32(b, 40) + 1, 16383, 4); }},
      // Its first four bytes, and the next block's flag byte (0) ending
      // the entry count: only the block's length is out of place.
      {"second block cut to its first 4 bytes",
       [](std::string& b, uint32_t) { b = tb_with_block_length(b, 1, 4); }},
  };
  for (int scheme = 1; scheme <= 4; ++scheme) {
    for (const char* stem : {"kqk", "kpk"}) {
      const std::string intact = tb_file_bytes(tb_table_path(scheme, stem));
      const uint32_t second = static_cast<unsigned char>(intact[44]) |
                              static_cast<unsigned char>(intact[45]) << 8;
      for (const row& r : rows) {
        std::string bytes = intact;
        r.damage(bytes, second);
        const tb_file_verdict verdict = verdict_of(bytes, scheme, entries_of(stem));
        EXPECT_EQ(verdict == tb_file_verdict::sound, scheme != 1)
            << "cp" << scheme << " " << stem << ": " << r.name;
      }
    }
  }
}

TEST_F(TablebaseFileCheck, AFileOfAnotherRangeHasTheWrongNumberOfBlocks) {
  for (int scheme = 1; scheme <= 4; ++scheme) {
    // The pawn ending's 12 blocks under the name of the queen ending, and
    // the queen ending's 4 under that of the pawn ending.
    EXPECT_EQ(tb_file_check(tb_table_path(scheme, "kpk").c_str(), scheme, entries_of("kqk")),
              tb_file_verdict::block_count);
    EXPECT_EQ(tb_file_check(tb_table_path(scheme, "kqk").c_str(), scheme, entries_of("kpk")),
              tb_file_verdict::block_count);
    // A rook ending has the queen ending's range: only its answers tell.
    EXPECT_EQ(tb_file_check(tb_table_path(scheme, "krk").c_str(), scheme, entries_of("kqk")),
              tb_file_verdict::sound);
    // The 3-men files under the names of larger tables, whose blocks the
    // library would look for beyond the end of their index.
    for (const char* name : {"kqkr", "kbnk", "kbkp", "kppk", "kqrkr", "kpppk"}) {
      for (const char* stem : {"kqk", "kpk"}) {
        EXPECT_EQ(tb_file_check(tb_table_path(scheme, stem).c_str(), scheme, entries_of(name)),
                  tb_file_verdict::block_count)
            << "cp" << scheme << " " << stem << " as " << name;
      }
    }
  }
  EXPECT_EQ(entries_of("kkq"), entries_of("kqk"));
  EXPECT_EQ(entries_of("krkq"), entries_of("kqkr"));
}

// Every table of the library has its range, and the ranges sum, per men
// count, to the entries and the blocks of the library's own index ranges
// (read from its table of materials): 216,576 entries per side in 28 blocks
// for the 3-men tables, 91,412,736 in 11,176 for the 4-men and
// 20,559,108,608 in 2,509,700 for the 5-men tables. Each Debian file, in
// every scheme, holds the blocks of its range, the last ones of the range's
// remainder.
TEST_F(TablebaseFileCheck, BlockCountsAreTheLibrarysForEachOfItsTables) {
  struct men_total {
    int tables;
    uint64_t entries;
    uint64_t blocks;
  };
  men_total totals[6] = {};
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    const uint64_t entries = tb_file_entries_per_side(table);
    if (entries == 0) continue;
    men_total& total = totals[tb_catalogue_men(table)];
    ++total.tables;
    total.entries += entries;
    total.blocks += 2 * ((entries + tb_file_block_entries - 1) / tb_file_block_entries);
  }
  EXPECT_EQ(totals[3].tables, 5);
  EXPECT_EQ(totals[4].tables, 30);
  EXPECT_EQ(totals[5].tables, 110);
  EXPECT_EQ(totals[3].entries, 216576u);
  EXPECT_EQ(totals[4].entries, 91412736u);
  EXPECT_EQ(totals[5].entries, 20559108608u);
  EXPECT_EQ(totals[3].blocks, 28u);
  EXPECT_EQ(totals[4].blocks, 11176u);
  EXPECT_EQ(totals[5].blocks, 2509700u);
  for (int scheme = 1; scheme <= 4; ++scheme) {
    for (const char* stem : tb_stems) {
      const std::string bytes = tb_file_bytes(tb_table_path(scheme, stem));
      ASSERT_GE(bytes.size(), tb_file_header_size) << stem;
      const uint64_t entries = entries_of(stem);
      const uint64_t blocks = (tb_read_u32(bytes, 32) - tb_file_header_size) / 4 - 1;
      EXPECT_EQ(blocks, 2 * ((entries + tb_file_block_entries - 1) / tb_file_block_entries))
          << "cp" << scheme << " " << stem;
      for (std::size_t at : {16, 24}) {
        EXPECT_EQ(tb_read_u32(bytes, at), entries % tb_file_block_entries) << "cp" << scheme << " " << stem;
      }
    }
  }
}

}  // namespace
