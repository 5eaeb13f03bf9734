// The binding over the Gaviota library with the Debian 3-men tables: every
// position of the three endings probed through the engine's board agrees
// with the library asked directly, and the longest mates are the known ones.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <string>

#include "eval/eval.h"
#include "table_files.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace {

const std::string tables_dir = tb_scheme_dir(4);

struct ending {
  char piece;
  int strong_colour;
  int longest_mate;  // moves, the stronger side to move
};

void PrintTo(const ending& e, std::ostream* out) {
  *out << "K" << e.piece << "K, stronger side " << (e.strong_colour == 0 ? "white" : "black");
}

class TablebaseEnding : public testing::TestWithParam<ending> {
 protected:
  void SetUp() override {
    tb_reset_options();
    tb_load_tables(tables_dir.c_str());
    ASSERT_EQ(tb_men_available, 3) << "the gaviotatb tables are missing from " << tables_dir;
  }
  void TearDown() override { tb_load_tables("<empty>"); }
};

TEST_P(TablebaseEnding, EveryPositionAgreesWithTheLibrary) {
  const ending e = GetParam();
  static board b;
  long positions = 0;
  long mismatches = 0;
  int longest = 0;
  std::string first_mismatch;
  three_men_for_each(e.piece, e.strong_colour, [&](const three_men_position& p) {
    ++positions;
    const std::string fen = three_men_fen(p);
    board_from_fen(b, fen.c_str());
    const library_answer answer = three_men_library(p);
    int value = -99999;
    const bool probed = tb_probe_position(b, &value);
    int expected = 0;
    if (answer.draw) {
      expected = eval_draw_value(b);
    } else if (answer.winner == p.side_to_move) {
      expected = 30000 - static_cast<int>(answer.plies);
    } else {
      expected = -30000 + static_cast<int>(answer.plies);
    }
    if (!answer.known || !probed || value != expected) {
      if (mismatches++ == 0) {
        first_mismatch = fen + ": library " + (answer.known ? std::to_string(expected) : "none") +
                         ", probe " + (probed ? std::to_string(value) : "refused");
      }
      return;
    }
    if (p.side_to_move == e.strong_colour && !answer.draw) {
      longest = std::max(longest, (30000 - value + 1) / 2);
    }
  });
  EXPECT_EQ(mismatches, 0) << "first: " << first_mismatch;
  EXPECT_GT(positions, 100000);
  EXPECT_EQ(longest, e.longest_mate);
}

// The longest mates of these endings with the stronger side to move: queen
// 10 moves, rook 16, pawn 28.
INSTANTIATE_TEST_SUITE_P(KnownMaxima, TablebaseEnding,
                         testing::Values(ending{'Q', 0, 10}, ending{'Q', 1, 10},
                                         ending{'R', 0, 16}, ending{'R', 1, 16},
                                         ending{'P', 0, 28}, ending{'P', 1, 28}),
                         [](const testing::TestParamInfo<ending>& info) {
                           return std::string(1, info.param.piece) +
                                  (info.param.strong_colour == 0 ? "White" : "Black");
                         });

class TablebaseProbe : public testing::Test {
 protected:
  void SetUp() override {
    tb_reset_options();
    tb_load_tables(tables_dir.c_str());
  }
  void TearDown() override { tb_load_tables("<empty>"); }
};

TEST_F(TablebaseProbe, PositionsOfKnownValue) {
  struct row {
    const char* fen;
    bool probed;
    int value;  // a win in n moves is 30000 - (2n - 1), a loss in n moves -30000 + 2n
  };
  const row rows[] = {
      {"7k/8/6K1/8/8/8/8/4Q3 w - - 0 1", true, 29999},   // Qe8 mates
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", true, -30000},  // mated now
      {"7K/6q1/6k1/8/8/8/8/8 w - - 0 1", true, -30000},  // the same, colours swapped
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, 0},       // castling rights
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", true, 29979},   // without them: mate in 11 (21 plies)
      {"8/8/8/4k3/8/8/4P3/4K3 b - - 0 1", true, 0},       // drawn pawn ending
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", true, -29976},  // black is mated in 12 (24 plies)
  };
  for (const row& r : rows) {
    const board b = tb_board(r.fen);
    int value = 12345;
    EXPECT_EQ(tb_probe_position(b, &value), r.probed) << r.fen;
    if (!r.probed) {
      EXPECT_EQ(value, 12345) << r.fen;
      continue;
    }
    EXPECT_EQ(value, r.value) << r.fen;
  }
}

TEST_F(TablebaseProbe, PositionsBeyondTheTablesAreRefused) {
  for (const char* fen : {"4k3/8/8/8/8/8/8/3QK2R w - - 0 1", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1",
                          "8/8/8/4k3/8/8/8/4K3 w - - 0 1"}) {
    const board b = tb_board(fen);
    int value = 12345;
    EXPECT_FALSE(tb_probe_position(b, &value)) << fen;
    EXPECT_EQ(value, 12345) << fen;
  }
}

}  // namespace

#endif
