// The option-to-weight mapping, the loaders and the per-search tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "eval/eval.h"
#include "eval_fixture.h"
#include "frontend/options.h"
#include "position/see.h"
#include "position/tables.h"

namespace {

// Checks how option values become evaluation weights, contempt and lookup tables, and what the
// loaders do with the caches. The tests set options through the fixture helpers, which reload the
// global tables, and then read those globals directly. Because that state is shared by the whole
// process, the reset after each test keeps one test's options out of the next; the test of the
// defaults sets no option itself and depends on it.
class weights_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

// Every row fits (percent * 256 + 50) / 100 with the division cut toward zero. 33 gives 8498 / 100
// = 84, while -33 gives -8398 / 100 = -83, so the two signs are not mirror images.
TEST_F(weights_test, percent_weight_truncates_toward_zero) {
  const struct {
    int64_t percent;
    int32_t weight;
  } rows[] = {{100, 256}, {0, 0}, {50, 128}, {400, 1024}, {-1, -2}, {33, 84}, {-33, -83}};
  for (const auto& row : rows) {
    EXPECT_EQ(eval_percent_weight(row.percent), row.weight) << row.percent;
  }
}

TEST_F(weights_test, extreme_percent_values_saturate_instead_of_wrapping) {
  EXPECT_EQ(eval_percent_weight(INT_MAX), INT32_MAX);
  EXPECT_EQ(eval_percent_weight(INT_MIN), INT32_MIN);
  // 9000000 * 256 already exceeds 32 bits; the weight is still exact.
  EXPECT_EQ(eval_percent_weight(9000000), 23040000);
}

TEST_F(weights_test, defaults_give_the_base_values) {
  const eval_weight_set& w = eval_weights;
  EXPECT_EQ(w.material_weight, 256);
  EXPECT_EQ(w.pawn_opening, 80);
  EXPECT_EQ(w.pawn_endgame, 90);
  EXPECT_EQ(w.knight_opening, 325);
  EXPECT_EQ(w.bishop_endgame, 325);
  EXPECT_EQ(w.rook_opening, 500);
  EXPECT_EQ(w.queen_endgame, 1000);
  EXPECT_EQ(w.bishop_pair_opening, 50);
  // A weight of 256 stands for 100 percent.
  for (int32_t weight : {w.piece_activity_weight, w.king_safety_weight, w.passed_pawns_weight,
                         w.pawn_structure_weight, w.psq_activity_weight, w.psq_king_weight,
                         w.psq_pawn_weight}) {
    EXPECT_EQ(weight, 256);
  }
}

// The percentages all differ, so an option wired to the wrong field shows up. Piece values are
// cut, not rounded: 325 * 150 / 100 = 487.5 gives 487. The 256-based weights add 50 before
// dividing, so 37 percent gives 9522 / 100 = 95. Piece Activity, King Safety and Pawn Structure
// each feed a psq weight as well.
TEST_F(weights_test, each_option_feeds_its_own_fields) {
  eval_set_options({{"Material", "50"},
                    {"Pawn", "33"},
                    {"Knight", "150"},
                    {"Bishop", "0"},
                    {"Rook", "-10"},
                    {"Queen", "101"},
                    {"Bishop Pair", "3"},
                    {"Piece Activity", "37"},
                    {"King Safety", "200"},
                    {"Passed Pawns", "-1"},
                    {"Pawn Structure", "1"}});
  const eval_weight_set& w = eval_weights;
  EXPECT_EQ(w.material_weight, 128);
  EXPECT_EQ(w.pawn_opening, 26);  // 80 * 33 / 100 = 26.4
  EXPECT_EQ(w.pawn_endgame, 29);  // 90 * 33 / 100 = 29.7
  EXPECT_EQ(w.knight_opening, 487);
  EXPECT_EQ(w.knight_endgame, 487);
  EXPECT_EQ(w.bishop_opening, 0);
  EXPECT_EQ(w.rook_endgame, -50);
  EXPECT_EQ(w.queen_opening, 1010);
  EXPECT_EQ(w.bishop_pair_endgame, 1);  // 50 * 3 / 100 = 1.5
  EXPECT_EQ(w.piece_activity_weight, 95);
  EXPECT_EQ(w.psq_activity_weight, 95);
  EXPECT_EQ(w.king_safety_weight, 512);
  EXPECT_EQ(w.psq_king_weight, 512);
  EXPECT_EQ(w.passed_pawns_weight, -2);
  EXPECT_EQ(w.pawn_structure_weight, 3);
  EXPECT_EQ(w.psq_pawn_weight, 3);
}

TEST_F(weights_test, huge_piece_values_saturate) {
  // The queen's 1000 * 2147483647 / 100 is ten times the 32-bit maximum even after the division,
  // so it must clamp.
  eval_set_options({{"Queen", "2147483647"}, {"Pawn", "-2147483648"}});
  EXPECT_EQ(eval_weights.queen_opening, INT32_MAX);
  // 90 * -2147483648 / 100 fits 32 bits although the product does not.
  EXPECT_EQ(eval_weights.pawn_endgame, -1932735283);
}

TEST_F(weights_test, passed_rank_factors_by_relative_row) {
  // The index is the pawn's rank, seen from its own side, plus 3: rank 4 is entry 7 with 26, and
  // rank 7 is entry 10 with 256.
  const int32_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 26, 77, 154, 256, 0, 0, 0, 0, 0};
  eval_passed_rank_factor[3] = 99;  // a stray value is cleared by the loader
  eval_set_options({});
  for (int row = 0; row < 16; ++row) EXPECT_EQ(eval_passed_rank_factor[row], expected[row]) << row;
}

TEST_F(weights_test, contempt_follows_the_game_position_side_to_move) {
  eval_board("4k3/8/8/8/8/8/8/4K3 b - - 0 1", true);
  eval_set_options({{"Contempt Factor", "25"}});
  EXPECT_EQ(eval_contempt_scale.opening, -25);
  EXPECT_EQ(eval_contempt_scale.endgame, 0);
  eval_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  // The option still holds 25; only the side to move has changed, and the sign follows it once the
  // options are applied again.
  eval_apply_options();
  EXPECT_EQ(eval_contempt_scale.opening, 25);
  // Values outside the declared range -1000..1000 count as its ends, for
  // the evaluation's contempt and for the draw contempt alike; the rows from
  // the declaration itself follow it when it changes.
  const option_range declared = option_declared_range("Contempt Factor");
  const struct {
    std::string value;
    int white_view;
  } rows[] = {{"-2147483648", -1000},
              {"-800000", -1000},
              {"1001", 1000},
              {"99999999999", 1000},
              {std::to_string(declared.low - 1), declared.low},
              {std::to_string(declared.high + 1), declared.high},
              {std::to_string(declared.low + 1), declared.low + 1},
              {std::to_string(declared.high - 1), declared.high - 1}};
  for (const auto& row : rows) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0 1"}) {
      SCOPED_TRACE(row.value + " " + fen);
      eval_board(fen, true);
      eval_set_options({{"Contempt Factor", row.value.c_str()}});
      // The letter after the first space of the FEN is the side to move. A clamped -1000 is
      // expected as 1000 when black is to move.
      const int expected = fen[std::string(fen).find(' ') + 1] == 'w' ? row.white_view : -row.white_view;
      EXPECT_EQ(eval_contempt_scale.opening, expected);
      EXPECT_EQ(eval_contempt_draw.opening, expected);
    }
  }
}

TEST_F(weights_test, mobility_table_counts_empty_cells_and_enemy_men) {
  for (int colour = 0; colour < 2; ++colour) {
    for (int code = 0; code < 256; ++code) {
      // The index is tested first, so the colour is asked only of codes that are pieces. Own men
      // and unused codes must count 0.
      const bool enemy_man = piece_index12[code] >= 0 && piece_colour(code) != colour;
      const int expected = code == piece_empty || enemy_man ? 1 : 0;
      EXPECT_EQ(eval_mobility_table[colour][code], expected) << colour << " " << code;
    }
  }
}

TEST_F(weights_test, king_attack_units_by_piece) {
  for (int code = 0; code < 256; ++code) {
    int expected = 0;
    if (piece_index12[code] >= 2 && piece_index12[code] < 10) {
      // The queen is matched on its whole mask and before the rook, so a code that also carries
      // the rook's bits still counts 4, not 2.
      expected = (code & kind_queen) == kind_queen ? 4 : (code & kind_rook) ? 2 : 1;
    }
    EXPECT_EQ(eval_king_attack_units[code], expected) << code;
  }
}

TEST_F(weights_test, weight_loaders_forget_their_cache) {
  material_cache_release();
  pawn_cache_release();
  material_cache_allocate();
  pawn_cache_allocate();
  // The loaders null these pointers without freeing the tables, so the addresses must be saved
  // before the loads or the memory could no longer be freed.
  material_entry* const old_material = material_cache.entries;
  pawn_entry* const old_pawns = pawn_cache.entries;
  material_weights_load();
  pawn_weights_load();
  EXPECT_EQ(material_cache.entries, nullptr);
  EXPECT_EQ(material_cache.size, 0u);
  EXPECT_EQ(pawn_cache.entries, nullptr);
  EXPECT_EQ(pawn_cache.mask, 0u);
  std::free(old_material);  // what the set-up's release would have done
  std::free(old_pawns);
  // Allocated again so that the rest of the process does not go on with null tables.
  material_cache_allocate();
  pawn_cache_allocate();
}

}  // namespace
