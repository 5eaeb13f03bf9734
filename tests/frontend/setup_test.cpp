// The one-time set-up and the rebuilds after option changes, traced step by
// step through the engine's set-up observer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "book/book.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "frontend/engine.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "frontend/uci.h"
#include "position/board.h"
#include "position/evasion.h"
#include "position/notation.h"
#include "search/stats.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "support/capture.h"
#include "support/scripted_clock.h"
#include "uci_lines.h"

namespace {

// The steps seen since the last clear. It is a global because the observer is a plain function
// without a context argument, so record_step has nowhere else to put them.
std::vector<std::string> trace;

void record_step(const char* step) { trace.push_back(step); }

// The complete set-up in its required order; the tests compare whole vectors, so a missing,
// repeated or swapped step fails.
const std::vector<std::string> full_setup = {
    "tb_setup",              "tt_allocate",           "pawn_weights_load", "pawn_cache_allocate", "material_weights_load",
    "material_cache_allocate", "eval_pst_build",  "eval_apply_options",  "book_open",
};

// An engine in its start-up state whose standard input is a pipe the test writes.
class Setup : public testing::Test {
 protected:
  // Puts the engine back to its state before set-up, then swaps standard input for the pipe. The
  // trace is cleared and the observer installed last, so that nothing done here is recorded.
  void SetUp() override {
    engine_startup_init();
    search_reset();
    uci_state = uci_state_record{};
    engine_set_start_position();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Keeps the original standard input open under another number, since dup2 closes descriptor 0
    // before reusing it.
    saved_stdin_ = dup(0);
    dup2(fds[0], 0);
    // Descriptor 0 now refers to the read end as well, so this extra one can go.
    close(fds[0]);
    writer_ = fds[1];
    trace.clear();
    engine_setup_observer = record_step;
  }
  // The observer is removed first, so the releases below leave no steps in the trace. Standard
  // input is then restored before the engine's tables, caches and book are given up.
  void TearDown() override {
    engine_setup_observer = nullptr;
    close(writer_);
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    tt_release();
    pawn_cache_release();
    material_cache_release();
    book_close();
    tb_cache_release();
  }
  // Sends the lines and lets the command loop handle each one; what the
  // engine answered, line by line.
  std::vector<std::string> handle(const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines) {
      std::string text = line + "\n";
      // The line is in the pipe before the command function is called; in the other order the read
      // would wait for input that this same thread has yet to write.
      EXPECT_EQ(write(writer_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      for (const std::string& answer : capture_stdout_lines(uci_handle_command)) answers.push_back(answer);
    }
    return answers;
  }
  // Drops the answers; tests that use it look at the trace and the engine state instead.
  void setoption(const std::string& name, const std::string& value) {
    handle({"setoption name " + name + " value " + value});
  }

  int saved_stdin_ = -1;
  int writer_ = -1;
};

}  // namespace

TEST_F(Setup, UciSetoptionAndNewGameNeverTriggerIt) {
  // The bare word "go" is among the commands that leave the set-up undone, unlike "go depth 2" in
  // a later test. The Hash value is still stored, ready for when the table is allocated.
  handle({"uci", "setoption name Hash value 8", "ucinewgame", "debug on", "go", "stop"});
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(uci_state.setup_done);
  EXPECT_STREQ(option_get("Hash"), "8");
}

TEST_F(Setup, FirstIsreadyRunsItOnceInOrderWithTheStoredOptions) {
  handle({"setoption name Hash value 8"});
  handle({"isready"});
  EXPECT_EQ(trace, full_setup);
  EXPECT_TRUE(uci_state.setup_done);
  // The table holds 2^16 entries per unit of Hash, plus 3: 8 * 65536 = 524288 = 2^19. The option
  // given before the set-up has therefore been used.
  EXPECT_EQ(tt_table.size, (1u << 19) + 3);
  trace.clear();
  // With setup_done set, neither a further "isready" nor a "position" may run any step again.
  handle({"isready", "position startpos", "isready"});
  EXPECT_TRUE(trace.empty());
}

TEST_F(Setup, PositionTriggersItToo) {
  handle({"position startpos moves e2e4"});
  EXPECT_EQ(trace, full_setup);
}

TEST_F(Setup, GoAsTheFirstCommandRunsItAndAnswersALegalMove) {
  const std::vector<std::string> answers = handle({"go depth 2"});
  EXPECT_EQ(trace, full_setup);
  ASSERT_FALSE(answers.empty());
  // The last line is the one to parse, because search output precedes the best move.
  const uci_line answer = parse_uci_line(answers.back());
  ASSERT_EQ(answer.kind, uci_line_kind::bestmove) << answers.back();
  // The game position is still the start position.
  const move best = move_parse(answer.pv[0].c_str(), game_board);
  EXPECT_TRUE(best != move_none && movegen_is_legal(game_board, best)) << answers.back();
}

TEST_F(Setup, MoveTimeOfAFirstGoCountsFromTheGoLineThroughTheSetUp) {
  // The clock: 60 ms pass while the set-up builds the hash table (clearing a
  // large one takes that long), then a millisecond for every 200 nodes the
  // search counts. The answer is due 100 ms after the go line was read: the
  // search ends 3 ms before that, after 37 ms of its own.
  scripted_clock clock;
  static int64_t setup_ms;
  setup_ms = 0;
  scripted_clock::reading = [] { return setup_ms + search_stats.nodes / 200; };
  engine_setup_observer = [](const char* step) {
    record_step(step);
    if (std::string(step) == "tt_allocate") setup_ms = 60;
  };
  setoption("OwnBook", "false");
  const std::vector<std::string> answers = handle({"go movetime 100"});
  EXPECT_EQ(trace, full_setup);
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(parse_uci_line(answers.back()).kind, uci_line_kind::bestmove) << answers.back();
  const long searched_ms = std::lround(search_stats.time * 1000.0);
  EXPECT_GE(searched_ms, 37);
  EXPECT_LE(searched_ms, 38);
}

TEST_F(Setup, SmallHashBeforeSetupGivesTheDefaultTable) {
  // 2 is below the smallest size that counts, so the table gets the 2^20 + 3 entries that a value
  // of 16 also gives.
  handle({"setoption name Hash value 2", "isready"});
  EXPECT_EQ(tt_table.size, (1u << 20) + 3);
}

// After the set-up the table changes size only at Hash's declared minimum
// and above; below it the table stays, whatever the option text says.
TEST_F(Setup, HashChangeBelowTheDeclaredMinimumKeepsTheTable) {
  handle({"setoption name Hash value 8", "isready"});
  const int low = option_declared_range("Hash").low;
  trace.clear();
  setoption("Hash", std::to_string(low - 1));
  EXPECT_EQ(trace, std::vector<std::string>{});
  EXPECT_EQ(tt_table.size, (1u << 19) + 3);
  setoption("Hash", std::to_string(low));
  EXPECT_EQ(trace, (std::vector<std::string>{"tt_release", "tt_allocate"}));
  EXPECT_EQ(tt_table.size, tt_entry_count_for(low) + 3);
}

TEST_F(Setup, EachOptionRebuildsWhatDependsOnIt) {
  handle({"isready"});
  // The rows run in order on one engine, so options keep their values from row to row.
  // table_written decides whether "tt_wipe" is expected where an option affects stored results:
  // "Pawn Structure" with a written table starts with the wipe, and the lower-case row with an
  // unwritten one goes straight to the pawn rebuild. Rows with a written table and no steps show
  // options that must leave it alone.
  struct row {
    const char* name;
    const char* value;
    bool table_written;
    std::vector<std::string> steps;
  } rows[] = {
      {"Hash", "4", false, {"tt_release", "tt_allocate"}},  // the smallest size that counts
      {"Hash", "8", false, {"tt_release", "tt_allocate"}},
      {"NalimovPath", "/nonexistent", true, {"tb_cache_release", "tb_load_path", "tb_cache_alloc", "tt_wipe"}},
      {"nalimovpath", "<empty>", false, {"tb_cache_release", "tb_load_path", "tb_cache_alloc"}},
      {"NalimovCache", "8", true, {"tb_cache_release", "tb_cache_alloc"}},
      {"Hash", "2", true, {}},
      {"Hash", "-5", true, {}},
      {"NullMove Pruning", "Never", true, {"tt_wipe"}},
      {"NullMove Pruning", "Always", false, {}},
      {"Contempt Factor", "20", true, {"tt_wipe"}},
      {"Passed Pawns", "90", true, {"tt_wipe"}},
      {"Pawn Structure", "50", true,
       {"tt_wipe", "pawn_cache_release", "pawn_weights_load", "pawn_cache_allocate", "eval_pst_build"}},
      {"pawn structure", "60", false,
       {"pawn_cache_release", "pawn_weights_load", "pawn_cache_allocate", "eval_pst_build"}},
      {"Queen", "110", true,
       {"tt_wipe", "material_cache_release", "material_weights_load", "material_cache_allocate"}},
      {"Bishop Pair", "80", false, {"material_cache_release", "material_weights_load", "material_cache_allocate"}},
      {"King Safety", "120", true, {"tt_wipe", "eval_pst_build"}},
      {"BookFile", "missing.bin", true, {"book_close", "book_open"}},
      {"MultiPV", "3", true, {}},
      {"Extended Futility Margin", "200", true, {}},
      {"Ponder", "true", true, {}},
      {"NoSuchOption", "1", true, {}},
  };
  for (const row& r : rows) {
    // Sets the flag by hand in place of a search that stored something; it must be set anew for
    // each row because the row before may have changed it.
    tt_table.write = r.table_written ? 1 : 0;
    trace.clear();
    setoption(r.name, r.value);
    EXPECT_EQ(trace, r.steps) << r.name << " = " << r.value;
  }
  // "missing.bin" was closed and reopened as the book without success, which leaves no book file.
  EXPECT_EQ(book_file, nullptr);
  EXPECT_EQ(tt_table.size, (1u << 19) + 3);  // the 2 and -5 were ignored
  // The option text and the table part ways here: the last string is kept as given, while the size
  // still follows the last accepted value, 8.
  EXPECT_STREQ(option_get("Hash"), "-5");
}
