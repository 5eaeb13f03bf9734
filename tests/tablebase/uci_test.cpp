// Tablebases through the protocol: with the Debian tables on NalimovPath
// the engine reports the tables' mate distances and counts its hits.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace {

constexpr char tables_dir[] = "/usr/share/gaviotatb/gtb4";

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
  tb_load_tables(tables_dir);  // the library in this process, for its answers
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
  for (const std::string& options :
       {with_tables + "setoption name EGTB value false\n",
        std::string("setoption name NalimovPath value /tmp\nsetoption name EGTB Depth value 0\n"),
        std::string("setoption name EGTB Depth value 0\n")}) {
    const search_report report = run_search(options, fen);
    EXPECT_EQ(report.tbhits, 0) << options;
    EXPECT_NE(report.last_score.rfind("cp ", 0), std::string::npos) << options;
  }
}

TEST(TablebaseUci, RefusedCacheEndsTheEngine) {
  const engine_run_result run =
      engine_run(with_tables + "setoption name NalimovCache value 0\nisready\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.error_text, "tb_cache_alloc(): FTbSetCacheSize() failed\n");
  // Without tables the cache size is never read.
  const engine_run_result quiet = engine_run("setoption name NalimovCache value 0\nisready\n");
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.error_text, "");
}

}  // namespace

#endif
