// The access layer over the Gaviota library: which directories and files it
// takes, which compression scheme it reads, which damaged or misnamed files
// it leaves out, its cache, and its silence on the protocol streams.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "support/capture.h"
#include "support/engine_process.h"
#include "table_files.h"
#include "tablebase/access.h"
#include "tablebase/catalogue.h"
#include "tablebase/material_check.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace fs = std::filesystem;

namespace {

const std::string cp4_dir = tb_scheme_dir(4);
const std::string cp1_dir = tb_scheme_dir(1);

int32_t table_of(const char* stem) { return tb_catalogue_table_of_name(stem, std::strlen(stem)); }

class TablebaseAccess : public testing::Test {
 protected:
  void SetUp() override { tb_reset_options(); }
  void TearDown() override { tb_load_tables("<empty>"); }
};

// Standard error without the notes of the address sanitizer on failed
// allocations: the library asks for impossible sizes when it reads some
// damaged files, and in sanitizer builds the sanitizer notes each refusal.
// Other builds print nothing there.
std::string without_sanitizer_notes(const std::string& text) {
  static const std::regex note(
      "==[0-9]+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n");
  return std::regex_replace(text, note, "");
}

// Runs `run` and expects nothing on standard output, and on standard error
// exactly `error` (by default nothing).
void expect_silent(const std::function<void()>& run, const std::string& error = "") {
  testing::internal::CaptureStderr();
  const std::string out = capture_stdout(run);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(without_sanitizer_notes(err), error);
}

// The line that says a file is left out.
std::string left_out(const std::string& path, const char* reason) {
  return "tb_check(): " + path + ": left out: " + reason + "\n";
}

TEST_F(TablebaseAccess, DirectoryListsFindTheTablesOfTheirDirectories) {
  tb_scratch_dir empty;
  struct row {
    std::string directories;
    int32_t men;
  };
  const row rows[] = {
      {"<empty>", 0},
      {"", 0},
      {",;,,;", 0},
      {empty.path(), 0},
      {cp4_dir, 3},
      {"/no/such/dir;" + cp4_dir, 3},
      {";;" + cp4_dir + ",,", 3},
      {empty.path() + "," + cp4_dir, 3},
      {cp4_dir + "/kqk.gtb.cp4", 0},  // a file, not a directory
      {tb_tables_root, 0},            // the tables lie one level further down
      {cp1_dir, 3},                   // compression scheme 1
  };
  for (const row& r : rows) {
    expect_silent([&] { EXPECT_EQ(tb_access_init(r.directories.c_str()), r.men) << r.directories; });
    for (const char* stem : {"kqk", "krk", "kpk", "kbk", "knk"}) {
      for (int32_t side : {0, 1}) {
        EXPECT_EQ(tb_access_side_registered(table_of(stem), side), r.men > 0)
            << r.directories << " " << stem;
      }
    }
    EXPECT_FALSE(tb_access_side_registered(table_of("kqkq"), 0)) << r.directories;
  }
}

TEST_F(TablebaseAccess, TheSchemeWithTheMostTablesIsRead) {
  struct row {
    std::vector<std::pair<std::string, const char*>> files;
    std::vector<const char*> registered, unregistered;
  };
  const row rows[] = {
      {{{cp1_dir, "kqk.gtb.cp1"}, {cp4_dir, "krk.gtb.cp4"}, {cp4_dir, "kbk.gtb.cp4"}},
       {"krk", "kbk"},
       {"kqk"}},
      {{{cp1_dir, "kqk.gtb.cp1"}, {cp1_dir, "krk.gtb.cp1"}, {cp4_dir, "kbk.gtb.cp4"}},
       {"kqk", "krk"},
       {"kbk"}},
      // One table in each of two schemes: scheme 4 is preferred.
      {{{cp1_dir, "kqk.gtb.cp1"}, {cp4_dir, "krk.gtb.cp4"}}, {"krk"}, {"kqk"}},
  };
  for (const row& r : rows) {
    tb_scratch_dir dir;
    for (const auto& [source, name] : r.files) dir.copy_table(source, name);
    EXPECT_EQ(tb_access_init(dir.path().c_str()), 3);
    for (const char* stem : r.registered) EXPECT_TRUE(tb_access_side_registered(table_of(stem), 0)) << stem;
    for (const char* stem : r.unregistered) EXPECT_FALSE(tb_access_side_registered(table_of(stem), 0)) << stem;
  }
}

TEST_F(TablebaseAccess, OnlyRegularFilesAreTables) {
  tb_scratch_dir dir;
  fs::create_directory(dir.path() + "/kqk.gtb.cp4");
  dir.copy_table(cp4_dir, "krk.gtb.cp4");
  std::ofstream(dir.path() + "/kpk.gtb.cp5") << "not a scheme";
  std::ofstream(dir.path() + "/kxk.gtb.cp4") << "not a material";
  std::ofstream(dir.path() + "/kbk.gtb.cp4.bak") << "not a table name";
  tb_load_tables(dir.path().c_str());
  EXPECT_EQ(tb_men_available, 3);
  EXPECT_FALSE(tb_access_side_registered(table_of("kqk"), 0));
  EXPECT_TRUE(tb_access_side_registered(table_of("krk"), 0));
  EXPECT_FALSE(tb_access_side_registered(table_of("kpk"), 0));
  EXPECT_FALSE(tb_access_side_registered(table_of("kbk"), 0));

  int value = 0;
  EXPECT_TRUE(tb_probe_position(tb_board("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"), &value));
  EXPECT_FALSE(tb_probe_position(tb_board("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"), &value));
  // The layer refuses an unregistered table even when asked directly.
  const int32_t table = table_of("kqk");
  const int32_t white[32] = {6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
  const int32_t black[32] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0, 0, 0, 0, 0};
  const uint64_t index = tb_access_index(table, 0)(white, black, 64, 0);
  EXPECT_EQ(tb_access_probe(table, 0, index), tb_result_unknown);
}

TEST_F(TablebaseAccess, ATruncatedTableGivesNoWrongValue) {
  // The answers of the intact table first.
  tb_load_tables(cp4_dir.c_str());
  std::vector<std::pair<std::string, int>> intact;
  static board b;
  three_men_for_each('Q', 0, [&](const three_men_position& p) {
    const std::string fen = three_men_fen(p);
    board_from_fen(b, fen.c_str());
    int value = 0;
    ASSERT_TRUE(tb_probe_position(b, &value)) << fen;
    intact.emplace_back(fen, value);
  });

  // The truncated table is left out; the other table of the directory stays.
  tb_scratch_dir dir;
  dir.copy_table(cp4_dir, "krk.gtb.cp4");
  {
    const std::string bytes = tb_file_bytes(cp4_dir + "/kqk.gtb.cp4");
    std::ofstream(dir.path() + "/kqk.gtb.cp4", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  long refused = 0;
  long wrong = 0;
  expect_silent(
      [&] {
        tb_load_tables(dir.path().c_str());
        for (const auto& [fen, expected] : intact) {
          board_from_fen(b, fen.c_str());
          int value = 0;
          if (!tb_probe_position(b, &value)) {
            ++refused;
          } else if (value != expected) {
            ++wrong;
          }
        }
      },
      left_out(dir.path() + "/kqk.gtb.cp4", "damaged block index"));
  EXPECT_EQ(tb_men_available, 3);
  EXPECT_FALSE(tb_access_side_registered(table_of("kqk"), 0));
  EXPECT_TRUE(tb_access_side_registered(table_of("krk"), 0));
  EXPECT_GT(refused, 0);
  EXPECT_EQ(wrong, 0);
}

// The answers of the tables now loaded for a sample of an ending's
// positions, white the stronger side: every 61st position visited.
struct sampled_answer {
  std::string fen;
  bool probed;
  int value;
};
std::vector<sampled_answer> sample_answers(char piece) {
  std::vector<sampled_answer> answers;
  static board b;
  long visited = 0;
  three_men_for_each(piece, 0, [&](const three_men_position& p) {
    if (visited++ % 61 != 0) return;
    sampled_answer answer{three_men_fen(p), false, 0};
    board_from_fen(b, answer.fen.c_str());
    answer.probed = tb_probe_position(b, &answer.value);
    answers.push_back(answer);
  });
  return answers;
}

// Runs a depth-4 search of `fen` in the running engine and reads its report.
search_report engine_search(engine_process& engine, const std::string& fen) {
  const std::size_t first = engine.lines().size();
  engine.send("position fen " + fen + "\ngo depth 4");
  EXPECT_TRUE(engine.wait_for_prefix("bestmove", 20000)) << fen;
  const std::vector<std::string>& lines = engine.lines();
  return tb_read_search_report(
      std::vector<std::string>(lines.begin() + static_cast<long>(first), lines.end()));
}

TEST_F(TablebaseAccess, DamagedOrMisnamedFilesAreLeftOut) {
  const std::string kqk = tb_file_bytes(cp4_dir + "/kqk.gtb.cp4");
  ASSERT_GT(kqk.size(), 16u);
  std::mt19937 random_bytes(12);
  std::string noise(kqk.size(), '\0');
  for (char& c : noise) c = static_cast<char>(random_bytes());
  // The index offset, a word of the header the library trusts.
  const auto with_index_end = [&](uint32_t end) {
    std::string bytes = kqk;
    tb_put_le(bytes, 32, end, 4);
    return bytes;
  };
  // The blocks' bytes all set to `byte`, or random for -1.
  const auto with_blocks = [&](int byte) {
    std::string bytes = kqk;
    std::mt19937 block_noise(7);
    const std::size_t index_end = tb_read_u32(kqk, 32);
    for (std::size_t i = index_end; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(byte >= 0 ? byte : static_cast<int>(block_noise()));
    }
    return bytes;
  };
  std::string falling = kqk;
  tb_put_le(falling, 44, tb_read_u32(kqk, 40), 4);  // the second block starts where the first does
  struct damage {
    const char* name;
    std::string contents;  // written as kqk.gtb.cp4
    const char* reason;
  };
  const damage rows[] = {
      {"empty", "", "shorter than a header"},
      {"16 bytes", kqk.substr(0, 16), "shorter than a header"},
      {"all zero bytes", std::string(kqk.size(), '\0'), "damaged header"},
      {"random bytes", noise, "damaged header"},
      {"index offset 0", with_index_end(0), "damaged header"},
      {"index offset far out", with_index_end(0xffff3c), "damaged header"},
      {"index offset one entry on", with_index_end(64), "damaged block index"},
      {"a block offset falling", falling, "damaged block index"},
      {"krk under the name kqk", tb_file_bytes(cp4_dir + "/krk.gtb.cp4"), "wrong values for its material"},
      {"kbk under the name kqk", tb_file_bytes(cp4_dir + "/kbk.gtb.cp4"),  // draws only
       "wrong values for its material"},
      {"kpk under the name kqk", tb_file_bytes(cp4_dir + "/kpk.gtb.cp4"),
       "wrong number of blocks for its material"},
      {"a third of kqk", kqk.substr(0, kqk.size() / 3), "damaged block index"},
      // Longer than the library's block buffer, though the index rises to
      // the file's length.
      {"a block of 65,537 bytes", tb_with_block_length(kqk, 1, 65537), "damaged block index"},
      // Sound structure, damaged blocks: the library decodes zero bytes to
      // values, and random bytes to none.
      {"blocks of zero bytes", with_blocks(0), "wrong values for its material"},
      {"blocks of random bytes", with_blocks(-1), "no values"},
  };

  // The intact tables' answers, and a queen and a rook ending with the
  // library's mate distance of the rook ending.
  tb_load_tables(cp4_dir.c_str());
  const std::vector<sampled_answer> intact_rook = sample_answers('R');
  const std::vector<sampled_answer> intact_pawn = sample_answers('P');
  for (const auto* intact : {&intact_rook, &intact_pawn}) {
    for (const sampled_answer& answer : *intact) ASSERT_TRUE(answer.probed) << answer.fen;
  }
  const three_men_position queen_ending{'Q', 0, 0, 9, 37, 0};  // mate in 10
  const three_men_position rook_ending{'R', 0, 18, 31, 35, 0};
  const library_answer rook_answer = three_men_library(rook_ending);
  ASSERT_TRUE(rook_answer.known && !rook_answer.draw && rook_answer.winner == 0);
  const std::string rook_mate = "mate " + std::to_string((rook_answer.plies + 1) / 2);

  for (const damage& row : rows) {
    tb_scratch_dir dir;
    for (const char* name : {"krk.gtb.cp4", "kbk.gtb.cp4", "knk.gtb.cp4", "kpk.gtb.cp4"}) {
      dir.copy_table(cp4_dir, name);
    }
    std::ofstream(dir.path() + "/kqk.gtb.cp4", std::ios::binary) << row.contents;

    // The engine plays on: no table for the queen ending, the rook table's
    // mate for the rook ending.
    engine_process engine;
    engine.send("setoption name NalimovPath value " + dir.path() +
                "\nsetoption name EGTB Depth value 0\nisready");
    const search_report queen = engine_search(engine, three_men_fen(queen_ending));
    EXPECT_EQ(queen.tbhits, 0) << row.name;
    EXPECT_EQ(queen.last_score.rfind("cp ", 0), 0u) << row.name << ": " << queen.last_score;
    const search_report rook = engine_search(engine, three_men_fen(rook_ending));
    EXPECT_EQ(rook.last_score, rook_mate) << row.name;
    EXPECT_GT(rook.tbhits, 0) << row.name;
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(5000), 0) << row.name;
    const std::string message = left_out(dir.path() + "/kqk.gtb.cp4", row.reason);
    EXPECT_EQ(without_sanitizer_notes(engine.error_text()), message) << row.name;

    // In this process: the file is left out and named once, the other
    // tables give their intact answers, and no queen ending is answered.
    const uint64_t probes_before = tb_access_probe_count();
    expect_silent([&] { tb_load_tables(dir.path().c_str()); }, message);
    EXPECT_LE(tb_access_probe_count() - probes_before, uint64_t{5} * tb_check_probe_limit) << row.name;
    EXPECT_EQ(tb_men_available, 3) << row.name;
    EXPECT_FALSE(tb_access_side_registered(table_of("kqk"), 0)) << row.name;
    for (const char* stem : {"krk", "kbk", "knk", "kpk"}) {
      EXPECT_TRUE(tb_access_side_registered(table_of(stem), 0)) << row.name << " " << stem;
    }
    long answered_queen = 0;
    for (const sampled_answer& answer : sample_answers('Q')) answered_queen += answer.probed;
    EXPECT_EQ(answered_queen, 0) << row.name;
    const std::pair<char, const std::vector<sampled_answer>*> endings[] = {{'R', &intact_rook},
                                                                           {'P', &intact_pawn}};
    for (const auto& [piece, intact] : endings) {
      const std::vector<sampled_answer> now = sample_answers(piece);
      ASSERT_EQ(now.size(), intact->size());
      long differing = 0;
      for (std::size_t i = 0; i < now.size(); ++i) {
        differing += now[i].probed != (*intact)[i].probed || now[i].value != (*intact)[i].value;
      }
      EXPECT_EQ(differing, 0) << row.name << ", K" << piece << "K";
    }
  }
}

TEST_F(TablebaseAccess, CacheSizes) {
  ASSERT_EQ(tb_access_init(cp4_dir.c_str()), 3);
  char buffer[1];
  EXPECT_FALSE(FTbSetCacheSize(buffer, 0));
  EXPECT_TRUE(FTbSetCacheSize(buffer, std::size_t{1} << 20));
  EXPECT_TRUE(FTbSetCacheSize(buffer, std::size_t{1} << 30));  // sized anew
  EXPECT_TRUE(FTbSetCacheSize(buffer, std::size_t{1} << 20));
}

TEST_F(TablebaseAccess, SideAndTableOutsideTheCatalogueAreNotRegistered) {
  ASSERT_EQ(tb_access_init(cp4_dir.c_str()), 3);
  const int32_t table = table_of("kqk");
  EXPECT_TRUE(tb_access_side_registered(table, 1));
  EXPECT_FALSE(tb_access_side_registered(table, 2));
  EXPECT_FALSE(tb_access_side_registered(table, -1));
  EXPECT_FALSE(tb_access_side_registered(0, 0));
  EXPECT_FALSE(tb_access_side_registered(tb_table_count + 1, 0));
  EXPECT_EQ(tb_access_probe(0, 0, 0), tb_result_unknown);
}

}  // namespace

#else

#include <gtest/gtest.h>

#include "table_files.h"
#include "tablebase/access.h"

namespace {

// Without the library no directory holds tables.
TEST(TablebaseAccess, BuildWithoutTheLibraryFindsNoTables) {
  EXPECT_EQ(tb_access_init(tb_scheme_dir(4).c_str()), 0);
  EXPECT_FALSE(tb_access_side_registered(1, 0));
  EXPECT_EQ(tb_access_probe(1, 0, 0), tb_result_unknown);
  char buffer[1];
  EXPECT_FALSE(FTbSetCacheSize(buffer, 0));
  EXPECT_TRUE(FTbSetCacheSize(buffer, 1));
}

}  // namespace

#endif
