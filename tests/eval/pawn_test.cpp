// Pawn-structure entries: doubled, isolated, backward and candidate pawns,
// passed files, second-rank flags and single-file squares; and the cache.
#include <gtest/gtest.h>

#include <string>

#include "eval/pawn.h"
#include "eval_fixture.h"

namespace {

class pawn_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

pawn_entry entry_of(const std::string& fen) {
  pawn_entry entry;
  pawn_compute_entry(eval_board(fen), entry);
  return entry;
}

struct pawn_row {
  const char* what;
  const char* fen;
  int opening, endgame, side_white, side_black, passed_white, passed_black, single_white,
      single_black;
};

TEST_F(pawn_test, entries_of_telling_structures) {
  const pawn_row rows[] = {
      {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 1, 1, 0, 0, 0, 0},
      {"d4 alone", "4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", -20, -20, 0, 0, 8, 0, eval_square('d', 4),
       0},
      {"e4 against d5", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, 0, 0, 0, 0, 0, 0, 0},
      {"c2 d3 free", "4k3/8/8/8/8/3P4/2P5/4K3 w - - 0 1", 0, 0, 1, 0, 12, 0, 0, 0},
      {"c2 backward", "4k3/8/8/8/1p6/3P4/2P5/4K3 w - - 0 1", 4, 10, 1, 0, 8, 0, 0, 0},
      {"e2 e3", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -40, -60, 1, 0, 16, 0, eval_square('e', 3),
       0},
      {"e2 e3 e4", "4k3/8/8/8/4P3/4P3/4P3/4K3 w - - 0 1", -60, -100, 1, 0, 16, 0,
       eval_square('e', 4), 0},
      {"a2 c2", "4k3/8/8/8/8/8/P1P5/4K3 w - - 0 1", -40, -40, 1, 0, 5, 0, 0, 0},
      // c2 may step up to meet d4: not backward.
      {"c2 d4 free", "4k3/8/8/8/3P4/8/2P5/4K3 w - - 0 1", 0, 0, 1, 0, 12, 0, 0, 0},
      // Black b5 guards c4: c2 backward on an open file (-16, -10), b5
      // isolated and open (-20, -20).
      {"c2 d4, black b5", "4k3/8/8/1p6/3P4/8/2P5/4K3 w - - 0 1", 4, 10, 1, 0, 8, 0, 0, 0},
      // Black c4 stands in c2's way: backward behind it (-8, -10); c4
      // isolated, not open (-10, -20); d4 still passed (c4 is level).
      {"c2 d4, black c4", "4k3/8/8/8/2pP4/8/2P5/4K3 w - - 0 1", 2, 10, 1, 0, 8, 0, 0,
       eval_square('c', 5)},
      {"f7 f5", "4k3/5p2/8/5p2/8/8/8/4K3 w - - 0 1", 40, 60, 0, 1, 0, 32, 0, eval_square('f', 4)},
      // g4 stands ahead of f7 (from black's side) and is itself held by f5.
      {"f7 f5 g4", "4k3/5p2/8/5p2/6P1/8/8/4K3 w - - 0 1", 40 - 20, 60 - 20, 0, 1, 0, 0, 0, 0},
  };
  for (const pawn_row& row : rows) {
    const pawn_entry e = entry_of(row.fen);
    EXPECT_EQ(e.opening, row.opening) << row.what;
    EXPECT_EQ(e.endgame, row.endgame) << row.what;
    EXPECT_EQ(e.side_flags[0], row.side_white) << row.what;
    EXPECT_EQ(e.side_flags[1], row.side_black) << row.what;
    EXPECT_EQ(e.passed_files[0], row.passed_white) << row.what;
    EXPECT_EQ(e.passed_files[1], row.passed_black) << row.what;
    EXPECT_EQ(e.single_file_square[0], row.single_white) << row.what;
    EXPECT_EQ(e.single_file_square[1], row.single_black) << row.what;
  }
}

// Candidates: an open pawn that is not passed, with at least as many own
// pawns beside or behind it as enemy pawns ahead on the neighbouring files,
// and no more enemy pawns one rank ahead than own pawns one rank behind.
TEST_F(pawn_test, candidate_bonus_by_rank) {
  const struct {
    const char* fen;
    int opening, endgame;
  } rows[] = {
      // White b2 and c3 against black d5 (c3 a candidate; b2 passed, no score).
      {"4k3/8/8/3p4/8/2P5/1P6/4K3 w - - 0 1", 5 - (-20), 10 - (-20)},
      // The same shape three ranks up: c6 a candidate of rank 6 (35, 70).
      {"4k3/3p4/2P5/1P6/8/8/8/4K3 w - - 0 1", 35 - (-20), 70 - (-20)},
      // c5 on rank 5 with b5 beside it against d7: 20, 40.
      {"4k3/3p4/8/1PP5/8/8/8/4K3 w - - 0 1", 20 - (-20), 40 - (-20)},
  };
  for (const auto& row : rows) {
    const pawn_entry e = entry_of(row.fen);
    EXPECT_EQ(e.opening, row.opening) << row.fen;
    EXPECT_EQ(e.endgame, row.endgame) << row.fen;
  }
}

TEST_F(pawn_test, weight_scales_after_the_difference) {
  eval_set_options({{"Pawn Structure", "37"}});  // weight 95
  // d4 alone: -20 * 95 / 256 = -7.4, truncated to -7 (not -8).
  const pawn_entry e = entry_of("4k3/8/8/8/3P4/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e.opening, -7);
  EXPECT_EQ(e.endgame, -7);
}

TEST_F(pawn_test, cache_returns_the_computed_entry) {
  pawn_cache_wipe();
  const board b = eval_board("4k3/5p2/8/5p2/8/8/8/4K3 w - - 0 1");
  const pawn_entry first = pawn_cache_probe(b);
  const pawn_entry second = pawn_cache_probe(b);
  EXPECT_EQ(pawn_cache.write, 1u);
  EXPECT_EQ(pawn_cache.read_hit, 1u);
  EXPECT_EQ(second.opening, first.opening);
  EXPECT_EQ(second.single_file_square[1], first.single_file_square[1]);
  EXPECT_EQ(first.opening, 40);
}

}  // namespace
