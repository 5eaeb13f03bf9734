// The access layer over the Gaviota library: which directories and files it
// takes, which compression scheme it reads, which damaged or misnamed files
// it leaves out, its cache, and its silence on the protocol streams.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The private directories of links that the layer hands the library, for
// the process `pid`: "kolvar-tables-<pid>-XXXXXX" in /dev/shm or /tmp.
std::vector<std::string> library_directories(long pid) {
  const std::string prefix = "kolvar-tables-" + std::to_string(pid) + "-";
  std::vector<std::string> found;
  for (const char* parent : {"/dev/shm", "/tmp"}) {
    std::error_code missing;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, missing)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
  }
  return found;
}

// A Unix socket bound at `path`: an entry that no open succeeds on, even
// for root.
void bind_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  close(fd);
}

// Two directories on NalimovPath, the first with an odd entry or none, the
// second with the package's five tables: the entry the library would open
// is the one checked and named, every other one is passed over as the
// library passes it over, and nothing blocks the set-up.
TEST_F(TablebaseAccess, TheEntryTheLibraryWouldOpenIsTheOneChecked) {
  // Where the line on standard error names an entry: in neither
  // directory, or in the first or the second, under `message_name`.
  enum class named { nothing, first, second };
  struct row {
    const char* name;
    std::function<void(const std::string& first, const std::string& second)> set_up;
    named message_in;
    const char* message_name;
    const char* reason;
    bool queen_answers;
  };
  const std::string kqk = tb_file_bytes(cp4_dir + "/kqk.gtb.cp4");
  const row rows[] = {
      {"a directory named like the table",
       [](const std::string& first, const std::string&) {
         fs::create_directory(first + "/kqk.gtb.cp4");
       },
       named::first, "kqk.gtb.cp4", "not a regular file", false},
      {"a symbolic link to a directory",
       [](const std::string& first, const std::string& second) {
         fs::create_directory_symlink(second, first + "/kqk.gtb.cp4");
       },
       named::first, "kqk.gtb.cp4", "not a regular file", false},
      {"a symbolic link to /dev/null",
       [](const std::string& first, const std::string&) {
         fs::create_symlink("/dev/null", first + "/kqk.gtb.cp4");
       },
       named::first, "kqk.gtb.cp4", "not a regular file", false},
      {"a FIFO named like the table",
       [](const std::string& first, const std::string&) {
         ASSERT_EQ(mkfifo((first + "/kqk.gtb.cp4").c_str(), 0600), 0);
       },
       named::first, "kqk.gtb.cp4", "not a regular file", false},
      {"a FIFO named like a table that no directory holds, in the second",
       [](const std::string&, const std::string& second) {
         ASSERT_EQ(mkfifo((second + "/kqqk.gtb.cp4").c_str(), 0600), 0);
       },
       named::second, "kqqk.gtb.cp4", "not a regular file", true},
      // As root the copy opens all the same, and is the table's file; either
      // way the table answers.
      {"a copy of mode 000",
       [&](const std::string& first, const std::string&) {
         std::ofstream(first + "/kqk.gtb.cp4", std::ios::binary) << kqk;
         fs::permissions(first + "/kqk.gtb.cp4", fs::perms::none);
       },
       named::nothing, "", "", true},
      {"a dangling symbolic link",
       [](const std::string& first, const std::string&) {
         fs::create_symlink(first + "/missing", first + "/kqk.gtb.cp4");
       },
       named::nothing, "", "", true},
      {"a socket named like the table",
       [](const std::string& first, const std::string&) { bind_socket(first + "/kqk.gtb.cp4"); },
       named::nothing, "", "", true},
      // Another spelling of the material is no file of the table.
      {"the table as kkq, a damaged kqk behind it",
       [&](const std::string& first, const std::string& second) {
         std::ofstream(first + "/kkq.gtb.cp4", std::ios::binary) << kqk;
         std::ofstream(second + "/kqk.gtb.cp4", std::ios::binary) << kqk.substr(0, kqk.size() / 3);
       },
       named::second, "kqk.gtb.cp4", "damaged block index", false},
  };

  tb_load_tables(cp4_dir.c_str());  // the library in this process, for its answers
  const three_men_position queen_ending{'Q', 0, 0, 9, 37, 0};
  const three_men_position rook_ending{'R', 0, 18, 31, 35, 0};
  const library_answer queen_answer = three_men_library(queen_ending);
  const library_answer rook_answer = three_men_library(rook_ending);
  ASSERT_TRUE(queen_answer.known && rook_answer.known);
  const std::string queen_mate = "mate " + std::to_string((queen_answer.plies + 1) / 2);
  const std::string rook_mate = "mate " + std::to_string((rook_answer.plies + 1) / 2);
  tb_load_tables("<empty>");

  for (const row& r : rows) {
    tb_scratch_dir first;
    tb_scratch_dir second;
    for (const char* stem : tb_stems) second.copy_table(cp4_dir, tb_table_name(4, stem));
    r.set_up(first.path(), second.path());

    engine_process engine;
    engine.send("setoption name NalimovPath value " + first.path() + ";" + second.path() +
                "\nsetoption name EGTB Depth value 0\nisready");
    ASSERT_TRUE(engine.wait_for_line("readyok", 10000)) << r.name;
    EXPECT_EQ(library_directories(engine.pid()).size(), 1u) << r.name;
    const search_report queen = engine_search(engine, three_men_fen(queen_ending));
    if (r.queen_answers) {
      EXPECT_EQ(queen.last_score, queen_mate) << r.name;
      EXPECT_GT(queen.tbhits, 0) << r.name;
    } else {
      EXPECT_EQ(queen.tbhits, 0) << r.name;
      EXPECT_EQ(queen.last_score.rfind("cp ", 0), 0u) << r.name << ": " << queen.last_score;
    }
    const search_report rook = engine_search(engine, three_men_fen(rook_ending));
    EXPECT_EQ(rook.last_score, rook_mate) << r.name;
    EXPECT_GT(rook.tbhits, 0) << r.name;
    const long pid = engine.pid();
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(5000), 0) << r.name;
    const std::string& in = r.message_in == named::first ? first.path() : second.path();
    const std::string message = r.message_in == named::nothing
                                    ? ""
                                    : left_out(in + "/" + r.message_name, r.reason);
    EXPECT_EQ(without_sanitizer_notes(engine.error_text()), message) << r.name;
    EXPECT_EQ(library_directories(pid).size(), 0u) << r.name;
  }
}

// A file of another material under a table's name, beside the intact
// tables, through the engine: the file is named with its fault, the engine
// searches its material as it does with no file of that name (the same
// score and tablebase hits, which come from the other tables after
// captures), the queen ending still answers with its mate, and the engine
// ends with exit code 0.
TEST_F(TablebaseAccess, AFileOfAnotherMaterialIsLeftOutByTheEngine) {
  struct row {
    const char* copied;  // the Debian table whose file is copied
    const char* name;    // the table it is named as
    const char* fen;     // a position of the named table's material
    const char* reason;
  };
  const row rows[] = {
      // Every rook mate in one is a queen mate in one; only the positions
      // where a queen would mate and the rook does not tell them apart.
      {"kqk", "krk", "8/8/8/8/8/2k5/8/K6R w - - 0 1", "wrong values for its material"},
      // A table of which no position has a score the rules fix; its blocks
      // tell.
      {"kpk", "kbkp", "8/8/8/4k3/8/8/2B2p2/K7 w - - 0 1",
       "wrong number of blocks for its material"},
  };
  tb_load_tables(cp4_dir.c_str());  // the library in this process, for its answers
  const three_men_position queen_ending{'Q', 0, 0, 9, 37, 0};
  const library_answer queen_answer = three_men_library(queen_ending);
  ASSERT_TRUE(queen_answer.known);
  const std::string queen_mate = "mate " + std::to_string((queen_answer.plies + 1) / 2);
  tb_load_tables("<empty>");

  struct run {
    search_report named;
    search_report queen;
    int exit_code;
    std::string error;
  };
  const auto search_with = [&](const std::string& directory, const char* fen) {
    engine_process engine;
    engine.send("setoption name NalimovPath value " + directory +
                "\nsetoption name EGTB Depth value 0\nisready");
    EXPECT_TRUE(engine.wait_for_line("readyok", 10000)) << directory;
    run result;
    result.named = engine_search(engine, fen);
    result.queen = engine_search(engine, three_men_fen(queen_ending));
    engine.send("quit");
    result.exit_code = engine.wait_exit(5000);
    result.error = without_sanitizer_notes(engine.error_text());
    return result;
  };

  for (const row& r : rows) {
    tb_scratch_dir dir;
    for (const char* stem : tb_stems) {
      if (std::strcmp(stem, r.name) != 0) dir.copy_table(cp4_dir, tb_table_name(4, stem));
    }
    const run without = search_with(dir.path(), r.fen);
    const std::string path = dir.path() + "/" + tb_table_name(4, r.name);
    fs::copy_file(tb_table_path(4, r.copied), path);
    const run with = search_with(dir.path(), r.fen);

    EXPECT_EQ(with.error, left_out(path, r.reason)) << r.name;
    EXPECT_EQ(with.exit_code, 0) << r.name;
    EXPECT_EQ(with.named.last_score.rfind("cp ", 0), 0u) << r.name << ": " << with.named.last_score;
    EXPECT_EQ(with.named.last_score, without.named.last_score) << r.name;
    EXPECT_EQ(with.named.tbhits, without.named.tbhits) << r.name;
    EXPECT_EQ(with.queen.last_score, queen_mate) << r.name;
    EXPECT_GT(with.queen.tbhits, 0) << r.name;
  }
}

// Names the library does not open are no files of a table: another
// spelling of the material, or the name in capitals.
TEST_F(TablebaseAccess, OtherSpellingsAreNoFilesOfTheTable) {
  tb_scratch_dir dir;
  const std::string kqk = tb_file_bytes(cp4_dir + "/kqk.gtb.cp4");
  for (const char* name : {"kkq.gtb.cp4", "KQK.gtb.cp4"}) {
    std::ofstream(dir.path() + "/" + name, std::ios::binary) << kqk;
  }
  if (fs::exists(dir.path() + "/kqk.gtb.cp4")) GTEST_SKIP() << "/tmp ignores the case of names";
  expect_silent([&] { EXPECT_EQ(tb_access_init(dir.path().c_str()), 0); });
  dir.copy_table(cp4_dir, "kqk.gtb.cp4");
  expect_silent([&] { EXPECT_EQ(tb_access_init(dir.path().c_str()), 3); });
  EXPECT_TRUE(tb_access_side_registered(table_of("kqk"), 0));
}

// The library is handed one directory of links, one per file of sound
// structure, each to the checked file itself; a set-up replaces it, and a
// set-up without tables leaves none.
TEST_F(TablebaseAccess, TheLibraryReadsLinksToTheCheckedFiles) {
  tb_scratch_dir dir;
  for (const char* stem : {"kqk", "krk", "kbk", "kpk"}) dir.copy_table(cp4_dir, tb_table_name(4, stem));
  const std::string knk = tb_file_bytes(cp4_dir + "/knk.gtb.cp4");
  std::ofstream(dir.path() + "/knk.gtb.cp4", std::ios::binary) << knk.substr(0, 16);
  expect_silent([&] { tb_load_tables(dir.path().c_str()); },
                left_out(dir.path() + "/knk.gtb.cp4", "shorter than a header"));
  const auto links_of = [](const std::string& library_dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(library_dir)) {
      EXPECT_TRUE(entry.is_symlink()) << entry.path();
      names.insert(entry.path().filename());
    }
    return names;
  };
  std::vector<std::string> library_dirs = library_directories(getpid());
  ASSERT_EQ(library_dirs.size(), 1u);
  const std::string first_dir = library_dirs[0];
  EXPECT_EQ(links_of(first_dir),
            (std::set<std::string>{"kqk.gtb.cp4", "krk.gtb.cp4", "kbk.gtb.cp4", "kpk.gtb.cp4"}));
  for (const char* stem : {"kqk", "krk", "kbk", "kpk"}) {
    const std::string name = tb_table_name(4, stem);
    EXPECT_TRUE(fs::equivalent(first_dir + "/" + name, dir.path() + "/" + name)) << name;
  }

  tb_load_tables(cp1_dir.c_str());
  library_dirs = library_directories(getpid());
  ASSERT_EQ(library_dirs.size(), 1u);
  EXPECT_NE(library_dirs[0], first_dir);
  EXPECT_EQ(links_of(library_dirs[0]).size(), 5u);
  EXPECT_TRUE(fs::equivalent(library_dirs[0] + "/kqk.gtb.cp1", cp1_dir + "/kqk.gtb.cp1"));

  tb_load_tables("<empty>");
  EXPECT_EQ(library_directories(getpid()).size(), 0u);
}

// The descriptors of a process open on the file that `path` named when
// `status` was taken.
int descriptors_on(long pid, const struct stat& status) {
  int count = 0;
  for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    struct stat on;
    count += stat(fd.path().c_str(), &on) == 0 && on.st_dev == status.st_dev &&
             on.st_ino == status.st_ino;
  }
  return count;
}

// The library opens a file again by its path when a probe needs one it has
// closed: it keeps 32 files open at most, and 4 under a low limit of
// descriptors. A file whose name is given to another file after the check
// is still the one it reads.
TEST_F(TablebaseAccess, AFileRenamedOverAfterTheCheckIsNotRead) {
  const three_men_position queen_ending{'Q', 0, 0, 9, 37, 0};
  const three_men_position rook_ending{'R', 0, 18, 31, 35, 0};
  const three_men_position pawn_ending{'P', 0, 4, 12, 16, 0};
  tb_load_tables(cp4_dir.c_str());  // the library in this process, for its answers
  std::vector<std::pair<std::string, std::string>> mates;  // FEN, score
  for (const three_men_position& p : {queen_ending, rook_ending, pawn_ending}) {
    const library_answer answer = three_men_library(p);
    ASSERT_TRUE(answer.known && !answer.draw);
    mates.emplace_back(three_men_fen(p), "mate " + std::to_string((answer.plies + 1) / 2));
  }
  tb_load_tables("<empty>");

  tb_scratch_dir dir;
  for (const char* stem : tb_stems) dir.copy_table(cp4_dir, tb_table_name(4, stem));
  struct stat queen_file;
  ASSERT_EQ(stat((dir.path() + "/kqk.gtb.cp4").c_str(), &queen_file), 0);
  engine_process engine;
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for_line("uciok", 5000));
  const rlimit descriptors{24, 24};  // the library keeps 4 files open
  ASSERT_EQ(prlimit(engine.pid(), RLIMIT_NOFILE, &descriptors, nullptr), 0);
  engine.send("setoption name NalimovPath value " + dir.path() +
              "\nsetoption name EGTB Depth value 0\nisready");
  ASSERT_TRUE(engine.wait_for_line("readyok", 10000));
  // The checks read the five files in turn, the queen table's first, so the
  // library holds the four others open; the layer holds its own descriptor.
  ASSERT_EQ(descriptors_on(engine.pid(), queen_file), 1);
  // The rook table under the queen table's name, and no file under the
  // rook table's.
  fs::rename(dir.path() + "/krk.gtb.cp4", dir.path() + "/kqk.gtb.cp4");
  for (const auto& [fen, mate] : mates) {
    const search_report report = engine_search(engine, fen);
    EXPECT_EQ(report.last_score, mate) << fen;
    EXPECT_GT(report.tbhits, 0) << fen;
  }
  EXPECT_EQ(descriptors_on(engine.pid(), queen_file), 2);  // opened again
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(without_sanitizer_notes(engine.error_text()), "");
}

// However the engine ends, it leaves no directory of links behind.
TEST_F(TablebaseAccess, TheLibrarysDirectoryIsGoneAtEveryEnd) {
  struct row {
    const char* name;
    std::function<void(engine_process&)> end;
    int exit_code;
  };
  const row rows[] = {
      {"quit", [](engine_process& e) { e.send("quit"); }, 0},
      {"end of input", [](engine_process& e) { e.close_input(); }, 0},
      {"a fatal error", [](engine_process& e) { e.send("go wtime"); }, 1},
      {"a path without tables, then quit",
       [](engine_process& e) {
         e.send("setoption name NalimovPath value <empty>\nisready");
         EXPECT_TRUE(e.wait_for_line("readyok", 10000));
         EXPECT_EQ(library_directories(e.pid()).size(), 0u);
         e.send("quit");
       },
       0},
      {"SIGTERM", [](engine_process& e) { kill(e.pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](engine_process& e) { kill(e.pid(), SIGHUP); }, 128 + SIGHUP},
      {"SIGINT", [](engine_process& e) { kill(e.pid(), SIGINT); }, 128 + SIGINT},
  };
  for (const row& r : rows) {
    const int signal = r.exit_code > 128 ? r.exit_code - 128 : 0;
    struct sigaction inherited;
    if (signal != 0 && sigaction(signal, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      std::printf("skipped %s: this process ignores it, and so does the engine\n", r.name);
      continue;
    }
    engine_process engine;
    engine.send("setoption name NalimovPath value " + cp4_dir + "\nisready");
    ASSERT_TRUE(engine.wait_for_line("readyok", 10000)) << r.name;
    const long pid = engine.pid();
    EXPECT_EQ(library_directories(pid).size(), 1u) << r.name;
    r.end(engine);
    EXPECT_EQ(engine.wait_exit(5000), r.exit_code) << r.name;
    EXPECT_EQ(library_directories(pid).size(), 0u) << r.name;
  }
}

// A position whose side not to move stands in check is one the library
// holds as forbidden: the search's probe gets no value for it.
TEST_F(TablebaseAccess, AForbiddenPositionHasNoValue) {
  ASSERT_EQ(tb_access_init(cp4_dir.c_str()), 3);
  char buffer[1];
  ASSERT_TRUE(FTbSetCacheSize(buffer, std::size_t{1} << 20));
  const int32_t table = table_of("kqk");
  struct row {
    int32_t queen;  // white king e1, black king e8, white to move
    bool known;
  };
  for (const row& r : {row{0, true}, row{52, false}}) {  // Qa1; Qe7 gives check
    int32_t white[32] = {6, 5};
    int32_t black[32] = {6};
    white[20] = r.queen;
    white[24] = 4;
    black[24] = 60;
    const uint64_t index = tb_access_index(table, 0)(white, black, 64, 0);
    EXPECT_EQ(tb_access_probe(table, 0, index) != tb_result_unknown, r.known) << r.queen;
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
