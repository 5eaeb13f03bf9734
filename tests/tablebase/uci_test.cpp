// Tablebases through the protocol: with the Debian tables on NalimovPath
// the engine reports the tables' mate distances and counts its hits.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"
#include "table_files.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace {

const std::string tables_dir = tb_scheme_dir(4);

search_report run_search(const std::string& options, const std::string& fen) {
  engine_process engine;
  engine.send(options + "isready\nposition fen " + fen + "\ngo depth 4");
  EXPECT_TRUE(engine.wait_for_prefix("bestmove", 20000)) << fen;
  return tb_read_search_report(engine.lines());
}

const std::string with_tables = std::string("setoption name NalimovPath value ") + tables_dir +
                                "\nsetoption name EGTB Depth value 0\n";

// The mate distance in moves the library gives, the queen's side to move.
int library_mate(const three_men_position& p) {
  const library_answer answer = three_men_library(p);
  EXPECT_TRUE(answer.known && !answer.draw && answer.winner == p.strong_colour);
  return static_cast<int>(answer.plies + 1) / 2;
}

TEST(TablebaseUci, QueenEndingsReportTheTablesMateAndTheirTwins) {
  // White Ka1 Qb2 against Kf5 (the longest: mate in 10), Ke1 Qa1 against
  // Kd5, and Kc3 Qh4 against Ka1.
  const three_men_position rows[] = {
      {'Q', 0, 0, 9, 37, 0},
      {'Q', 0, 4, 0, 35, 0},
      {'Q', 0, 18, 31, 0, 0},
  };
  tb_load_tables(tables_dir.c_str());  // the library in this process, for its answers
  for (const three_men_position& white : rows) {
    const int mate = library_mate(white);
    // The twin: ranks mirrored, colours and the side to move exchanged.
    const three_men_position black{'Q', 1, white.strong_king ^ 56, white.man ^ 56,
                                   white.weak_king ^ 56, 1};
    for (const three_men_position& p : {white, black}) {
      const std::string fen = three_men_fen(p);
      const search_report report = run_search(with_tables, fen);
      EXPECT_EQ(report.last_score, "mate " + std::to_string(mate)) << fen;
      EXPECT_GT(report.tbhits, 0) << fen;
    }
  }
  EXPECT_EQ(library_mate(rows[0]), 10);
  tb_load_tables("<empty>");
}

TEST(TablebaseUci, NoHitsWithoutTablesOrWithEgtbOff) {
  const std::string fen = "8/8/8/3k4/8/8/8/Q3K3 w - - 0 1";
  const tb_scratch_dir no_tables;  // a folder of the test's own, without tables
  for (const std::string& options :
       {with_tables + "setoption name EGTB value false\n",
        "setoption name NalimovPath value " + no_tables.path() + "\nsetoption name EGTB Depth value 0\n",
        std::string("setoption name EGTB Depth value 0\n")}) {
    const search_report report = run_search(options, fen);
    EXPECT_EQ(report.tbhits, 0) << options;
    EXPECT_NE(report.last_score.rfind("cp ", 0), std::string::npos) << options;
  }
}

TEST(TablebaseUci, CacheSizesOutsideTheRangeAreHeldInsideIt) {
  // Ke1 Qa1 against Kd5, white to move: the tables' mate comes through the
  // cache, so a search that reports it had a working one.
  const three_men_position queen{'Q', 0, 4, 0, 35, 0};
  tb_load_tables(tables_dir.c_str());  // the library in this process, for its answer
  const std::string mate = "mate " + std::to_string(library_mate(queen));
  tb_load_tables("<empty>");
  const std::string fen = three_men_fen(queen);
  for (const char* value : {"0", "-5", "-99999999999", "abc", ""}) {
    const std::string cache = std::string("setoption name NalimovCache value ") + value + "\n";
    // Stored before the set-up, and changed after it.
    for (const std::string& options : {with_tables + cache, with_tables + "isready\n" + cache}) {
      engine_process engine;
      engine.send(options + "isready\nposition fen " + fen + "\ngo depth 4");
      ASSERT_TRUE(engine.wait_for_prefix("bestmove", 20000)) << options << engine.error_text();
      const search_report report = tb_read_search_report(engine.lines());
      EXPECT_EQ(report.last_score, mate) << options;
      EXPECT_GT(report.tbhits, 0) << options;
      engine.send("quit");
      EXPECT_EQ(engine.wait_exit(5000), 0) << options;
      EXPECT_EQ(engine.error_text(), "") << options;
    }
  }
}

}  // namespace

#endif
