// The piece-square table: spot values, the black mirror, weighting, bounds,
// and the game position's sums after a rebuild.
#include <gtest/gtest.h>

#include "eval/psq.h"
#include "eval/weights.h"
#include "eval_fixture.h"
#include "frontend/options.h"
#include "position/make_move.h"
#include "position/notation.h"
#include "position/tables.h"

namespace {

// Checks the global eval_psq_table, indexed by piece kind and square, by setting options and
// reading the opening and endgame values that result. The table is shared state, so TearDown puts
// the options back for whatever test runs next. The last test follows the table into game_board,
// whose running sums must still agree with it after a move.
class psq_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

// Maps a square name to 0..63 with a1 = 0 and h8 = 63, so d4 is 3 * 8 + 3 = 27. The name is not
// checked.
int index64(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// White's rows of the table; adding 1 gives the black piece of the same kind, so the values go up
// in twos.
enum { pawn = 0, knight = 2, bishop = 4, rook = 6, queen = 8, king = 10 };

TEST_F(psq_test, spot_values_of_white) {
  const struct {
    int index12;
    const char* square;
    int opening, endgame;
  } rows[] = {
      {pawn, "d4", 25, 0},      {pawn, "a2", -15, 0},      {knight, "a8", -135, -40},
      {knight, "e5", 20, 10},   {knight, "e4", 15, 10},    {knight, "a1", -50, -40},
      {bishop, "a1", -18, -18}, {bishop, "d4", 8, 6},      {bishop, "c3", 4, 0},
      {rook, "d1", 3, 0},       {queen, "a1", -5, -24},    {queen, "d4", 0, 8},
      {king, "g1", 50, -48},    {king, "e4", -30, 24},     {king, "a8", -40, -72},
      {pawn, "e3", 15, 0},      {pawn, "h8", -15, 0},      {knight, "h8", -135, -40},
  };
  for (const auto& row : rows) {
    const psq_pair value = eval_psq_table[row.index12][index64(row.square)];
    EXPECT_EQ(value.opening, row.opening) << row.index12 << " " << row.square;
    EXPECT_EQ(value.endgame, row.endgame) << row.index12 << " " << row.square;
  }
  EXPECT_EQ(eval_psq_table[pawn + 1][index64("d5")].opening, -25);
}

TEST_F(psq_test, black_entries_are_negated_mirrors_of_white) {
  // 37 percent becomes weight 95, which leaves fractions such as 25 * 95 / 256 = 9.3. Both colours
  // must drop them alike, or the pairs below would differ by one.
  for (const char* activity : {"100", "37", "0"}) {
    eval_set_options({{"Piece Activity", activity}, {"King Safety", "113"}});
    for (int kind = 0; kind < 12; kind += 2) {
      for (int s = 0; s < 64; ++s) {
        const psq_pair white = eval_psq_table[kind][s];
        // XOR with 56 flips the rank and keeps the file: a1 (0) pairs with a8 (56).
        const psq_pair black = eval_psq_table[kind + 1][s ^ 56];
        EXPECT_EQ(black.opening, -white.opening) << kind << " " << s;
        EXPECT_EQ(black.endgame, -white.endgame) << kind << " " << s;
      }
    }
  }
}

TEST_F(psq_test, each_kind_is_scaled_by_its_own_weights) {
  // Knight a8 is -135 / -40 and king g1 50 / -48 at full weight.
  eval_set_options({{"Piece Activity", "50"}, {"King Safety", "0"}, {"Pawn Structure", "200"}});
  EXPECT_EQ(eval_psq_table[knight][index64("a8")].opening, -67);  // -135 * 128 / 256 = -67.5
  EXPECT_EQ(eval_psq_table[knight][index64("a8")].endgame, -20);
  // The king's two phases follow different options: King Safety 0 clears the opening, while the
  // endgame keeps -48 * 128 / 256 = -24.
  EXPECT_EQ(eval_psq_table[king][index64("g1")].opening, 0);     // King Safety
  EXPECT_EQ(eval_psq_table[king][index64("g1")].endgame, -24);   // Piece Activity
  EXPECT_EQ(eval_psq_table[pawn][index64("d4")].opening, 50);    // Pawn Structure
  EXPECT_EQ(eval_psq_table[bishop][index64("d4")].opening, 4);
}

TEST_F(psq_test, entries_stay_bounded_for_huge_weights) {
  eval_set_options({{"Piece Activity", "2147483647"}, {"King Safety", "-2147483648"}});
  // -135 times a weight this large goes far past the limit, so the entry must stop there with its
  // sign kept.
  EXPECT_EQ(eval_psq_table[knight][index64("a8")].opening, -psq_entry_limit);
  EXPECT_EQ(eval_psq_table[knight][index64("e5")].opening, psq_entry_limit);
  EXPECT_EQ(eval_psq_table[king][index64("g1")].opening, -psq_entry_limit);
  EXPECT_EQ(eval_psq_table[knight][index64("c3")].opening, 0);  // a zero profile stays zero
}

// A rebuild brings the game position's sums to the new table, so the moves
// played afterwards keep them equal to a fresh set-up.
TEST_F(psq_test, rebuild_refreshes_the_game_position_sums) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  eval_board(fen, true);
  ASSERT_TRUE(option_assign("Piece Activity", "250"));
  ASSERT_TRUE(option_assign("King Safety", "10"));
  eval_pst_build();
  EXPECT_EQ(game_board.pst_opening, board_pst_sum_opening(game_board));
  EXPECT_EQ(game_board.pst_endgame, board_pst_sum_endgame(game_board));

  take_back_record record;
  // The move adjusts the sums by entries of the new table; sums left over from the old one would
  // carry their error into the comparison below.
  move_play(game_board, record, move_parse("f1b5", game_board));
  const board fresh = eval_board(eval_fen_of(game_board));
  EXPECT_EQ(game_board.pst_opening, fresh.pst_opening);
  EXPECT_EQ(game_board.pst_endgame, fresh.pst_endgame);
  // Rules out a match of two zero sums, which would prove little.
  EXPECT_NE(fresh.pst_opening, 0);
}

}  // namespace
