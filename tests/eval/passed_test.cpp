// The passed-pawn term: rank values, the square rule and the escort, the
// free and safe push, and the king distances to the front square.
#include <gtest/gtest.h>

#include <string>

#include "eval/passed.h"
#include "eval/pawn.h"
#include "eval/weights.h"
#include "eval_fixture.h"

namespace {

class passed_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

struct passed_row {
  const char* what;
  const char* fen;
  int opening, endgame;
};

void expect_passed(const passed_row& row) {
  const board b = eval_board(row.fen);
  pawn_entry pawns;
  pawn_compute_entry(b, pawns);
  int64_t opening = 0, endgame = 0;
  eval_passed_pawns(b, pawns, opening, endgame);
  EXPECT_EQ(opening, row.opening) << row.what;
  EXPECT_EQ(endgame, row.endgame) << row.what;
}

// Endgame value of one pawn: 20 + (F * t + 128) / 256 with
// t = v + 20 * (enemy king to front) - 5 * (own king to front).
constexpr int endgame_value(int factor, int v, int enemy_distance, int own_distance) {
  const int t = v + 20 * enemy_distance - 5 * own_distance;
  return 20 + (t > 0 ? (factor * t + 128) / 256 : 0);
}

TEST_F(passed_test, rank_values_and_the_kings) {
  const passed_row rows[] = {
      {"no passed pawn", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 0, 0},
      {"rank 3: factor 0", "k7/8/8/8/8/4P3/8/4K3 w - - 0 1", 10, 20},
      // e4 (factor 26) with a black knight on h1: no race; e5 is free.
      {"rank 4", "k7/8/8/8/4P3/8/8/4K2n w - - 0 1", 16, endgame_value(26, 180, 4, 4)},
      // e5 with the black king on a5: it cannot catch the pawn (4 > 3).
      {"square rule, white to move", "8/8/8/k3P3/8/8/8/4K3 w - - 0 1", 28,
       endgame_value(77, 920, 4, 5)},
      // Black to move needs one step less: 4 > 4 fails, the push is free.
      {"square rule, black to move", "8/8/8/k3P3/8/8/8/4K3 b - - 0 1", 28,
       endgame_value(77, 180, 4, 5)},
      // Any black piece rules the race out; the free push is the best.
      {"enemy knight", "8/8/8/k3P3/8/8/8/n3K3 w - - 0 1", 28, endgame_value(77, 180, 4, 5)},
      // A man on the front square leaves 120 without an exchange test.
      {"blocked by a bishop", "8/8/4b3/k3P3/8/8/8/4K3 w - - 0 1", 28,
       endgame_value(77, 120, 4, 5)},
      // c7 with c8 free and not attacked: 180; kings 3 and 4 from c8.
      {"free push on the seventh", "8/2P5/5k2/8/6K1/8/8/7n w - - 0 1", 70, 240},
      // The rook h8 takes the pawn on c8: the push loses it.
      {"unsafe push", "7r/2P5/5k2/8/6K1/8/8/8 w - - 0 1", 70, endgame_value(256, 120, 3, 4)},
  };
  for (const passed_row& row : rows) expect_passed(row);
}

TEST_F(passed_test, black_passer_mirrors_white) {
  // White e5, kings e1 and a5, white to move; and the mirror: black e4,
  // kings e8 and a4, black to move.
  expect_passed({"white", "8/8/8/k3P3/8/8/8/4K3 w - - 0 1", 28, endgame_value(77, 920, 4, 5)});
  expect_passed(
      {"black", "4k3/8/8/8/K3p3/8/8/8 b - - 0 1", -28, -endgame_value(77, 920, 4, 5)});
}

TEST_F(passed_test, own_man_ahead_and_escort) {
  const passed_row rows[] = {
      // a6 races a king on h1 home (7 > 2).
      {"square rule", "8/8/P7/8/8/8/8/4K2k w - - 0 1", 46, endgame_value(154, 920, 7, 6)},
      // A rook on a8 in front of it switches the square rule off.
      {"own rook ahead", "R7/8/P7/8/8/8/8/4K2k w - - 0 1", 46, endgame_value(154, 180, 7, 6)},
      // Kb7 escorts a6 although the black king d8 (to move) would catch it.
      {"escort", "3k4/1K6/P7/8/8/8/8/8 b - - 0 1", 46, endgame_value(154, 920, 3, 1)},
      // A king on a7 in front of the rook pawn is no escort, and it blocks.
      {"king in front", "3k4/K7/P7/8/8/8/8/8 b - - 0 1", 46, endgame_value(154, 120, 3, 0)},
  };
  for (const passed_row& row : rows) expect_passed(row);
}

// A pawn on its second rank races from the square in front of it (the double
// step). Its rank factor is 0, so the race cannot show in the score; with a
// factor set for that rank it does. White c2, black king h1 (7 from c8),
// black to move: 5 + 1 from c3 is below 7, though 6 + 1 from c2 is not.
TEST_F(passed_test, second_rank_pawn_races_from_its_double_step) {
  eval_passed_rank_factor[5] = 256;  // the rank factors are reloaded after the test
  // Front square c3: the black king 5 away, the white king e1 2 away.
  expect_passed({"white", "8/8/8/8/8/8/2P5/4K2k b - - 0 1", (256 * 60 + 128) / 256 + 10,
                 endgame_value(256, 920, 5, 2)});
  expect_passed({"black", "4k2K/2p5/8/8/8/8/8/8 w - - 0 1", -((256 * 60 + 128) / 256 + 10),
                 -endgame_value(256, 920, 5, 2)});
  // With the king one step nearer (h2, 6 from c8) the pawn is caught.
  expect_passed({"caught", "8/8/8/8/8/8/2P4k/4K3 b - - 0 1", (256 * 60 + 128) / 256 + 10,
                 endgame_value(256, 180, 5, 2)});
}

TEST_F(passed_test, weight_scales_the_difference) {
  eval_set_options({{"Passed Pawns", "0"}});
  expect_passed({"weight 0", "8/8/8/k3P3/8/8/8/4K3 w - - 0 1", 0, 0});
  eval_set_options({{"Passed Pawns", "37"}});  // weight 95
  // 28 * 95 / 256 = 10.4; 313 * 95 / 256 = 116.2.
  expect_passed({"weight 95", "8/8/8/k3P3/8/8/8/4K3 w - - 0 1", 10, 116});
}

}  // namespace
