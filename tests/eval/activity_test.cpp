// Piece activity, king danger and trap patterns, each term on its own.
#include <gtest/gtest.h>

#include <string>

#include "eval/activity.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval_fixture.h"

namespace {

class activity_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

struct term_sums {
  int64_t opening = 0;
  int64_t endgame = 0;
};

material_entry material_of(const board& b) {
  material_entry entry;
  material_compute_entry(b, entry);
  return entry;
}

pawn_entry pawns_of(const board& b) {
  pawn_entry entry;
  pawn_compute_entry(b, entry);
  return entry;
}

term_sums activity(const std::string& fen) {
  const board b = eval_board(fen);
  term_sums sums;
  eval_piece_activity(b, material_of(b), pawns_of(b), sums.opening, sums.endgame);
  return sums;
}

struct term_row {
  const char* what;
  const char* fen;
  int opening, endgame;
};

void expect_activity(const term_row& row) {
  const term_sums sums = activity(row.fen);
  EXPECT_EQ(sums.opening, row.opening) << row.what;
  EXPECT_EQ(sums.endgame, row.endgame) << row.what;
}

TEST_F(activity_test, mobility_and_rook_files) {
  const term_row rows[] = {
      // Knight a1 with b3 and c2 free: 2 squares, 4 * (2 - 4).
      {"knight in the corner", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", -8, -8},
      {"knight boxed by own pawns", "4k3/8/8/8/8/1P6/2P5/N3K3 w - - 0 1", -16, -16},
      {"knight attacking enemy men", "4k3/8/8/8/8/1p6/2p5/N3K3 w - - 0 1", -8, -8},
      // Knight e5: eight squares, 4 * 4.
      {"centralised knight", "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", 16, 16},
      // Bishop a1: b2..h8 is 7 squares, 5 * (7 - 6).
      {"bishop on the long diagonal", "4k3/8/8/8/8/8/8/B3K3 w - - 0 1", 5, 5},
      // Rook a1: a2..a8 and b1..d1 (the own king stops it): 10 squares,
      // 2 * 3 and 4 * 3, plus 10 for the file without pawns.
      {"rook on an empty file", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 16, 22},
      // Own pawn on a3: a2, b1, c1, d1: 4 squares, -6 and -12, and -10.
      {"rook behind its own pawn", "4k3/8/8/8/8/P7/8/R3K3 w - - 0 1", -16, -22},
      // Enemy pawn on a6: a2..a6 and b1..d1: 8 squares, 2 and 4; file 0.
      {"rook facing an enemy pawn", "4k3/8/p7/8/8/8/8/R3K3 w - - 0 1", 2, 4},
      // Queen d4: file 7, rank 7, diagonals 4 + 3 + 3 + 2 (the own king on
      // a1 stops one): 26 squares, 26 - 13 and 2 * 13.
      {"queen in the centre", "8/7k/8/8/3Q4/8/8/K7 w - - 0 1", 13, 26},
      // Black's terms count against white.
      {"black knight in the corner", "n3k3/8/8/8/8/8/8/4K3 w - - 0 1", 8, 8},
      // Every kind in one list: queen a1 (a2..a8, b2..h8: 14) 1 and 2; rook
      // h1 (h2..h8, g1, f1: 9) 4 and 8, plus 10 for the open file; bishop c1
      // (b2, a3, d2..h6: 7) 5 and 5; knight b1 (a3, c3, d2: 3) -4 and -4.
      {"queen, rook, bishop and knight", "4k3/8/8/8/8/8/8/QNB1K2R w - - 0 1", 16, 21},
      {"black queen, rook, bishop and knight", "qnb1k2r/8/8/8/8/8/8/4K3 w - - 0 1", -16, -21},
  };
  for (const term_row& row : rows) expect_activity(row);
}

// The bonus for a rook on or beside the file of a king that faces a queen
// and another piece, read from the material entry's flag.
TEST_F(activity_test, rook_near_an_endangered_king) {
  const struct {
    const char* fen;
    int bonus;
  } rows[] = {
      {"4k3/8/8/8/8/8/8/K3R3 b - - 0 1", 20},   // same file
      {"4k3/8/8/8/8/8/8/K2R4 w - - 0 1", 10},   // neighbouring file
      {"4k3/8/8/8/8/8/8/K1R5 w - - 0 1", 0},    // two files away
      {"4k3/8/8/8/8/4P3/8/K3R3 w - - 0 1", 0},  // own pawn on the file
      {"4k3/4p3/8/8/8/8/8/K3R3 w - - 0 1", 20},  // an enemy pawn does not matter
  };
  for (const auto& row : rows) {
    const board b = eval_board(row.fen);
    material_entry material = material_of(b);
    const pawn_entry pawns = pawns_of(b);
    term_sums calm, endangered;
    material.side_flags[colour_black] &= ~material_side_king_danger;
    eval_piece_activity(b, material, pawns, calm.opening, calm.endgame);
    material.side_flags[colour_black] |= material_side_king_danger;
    eval_piece_activity(b, material, pawns, endangered.opening, endangered.endgame);
    EXPECT_EQ(endangered.opening - calm.opening, row.bonus) << row.fen;
    EXPECT_EQ(endangered.endgame, calm.endgame) << row.fen;
  }
  // The flag comes from the material: with a queen beside the rook the
  // bonus is there, without it not.
  const term_sums with_queen = activity("4k3/8/8/8/8/8/8/Q3R1K1 b - - 0 1");
  const term_sums bishop_instead = activity("4k3/8/8/8/8/8/8/B3R1K1 b - - 0 1");
  // Queen a1: a2..a8 7, b1..d1 3, b2..h8 7: 17 squares, 4 / 8. Bishop a1:
  // 7 squares, 5 / 5. Rook e1: e2..e8 7 (the enemy king counts), d1..b1 3,
  // f1 1: 11 squares, 8 / 16; open file 10 / 10.
  EXPECT_EQ(with_queen.opening, 4 + 8 + 10 + 20);
  EXPECT_EQ(bishop_instead.opening, 5 + 8 + 10);
  EXPECT_EQ(with_queen.endgame, 8 + 16 + 10);
}

TEST_F(activity_test, rooks_and_queens_on_the_seventh) {
  // Rook a7 and a queen b7 with the black king e6: only the pawn flag counts.
  const char* fen = "8/RQ6/4k3/8/8/8/8/4K3 w - - 0 1";
  const board b = eval_board(fen);
  const material_entry material = material_of(b);
  pawn_entry pawns = pawns_of(b);
  term_sums without, with;
  eval_piece_activity(b, material, pawns, without.opening, without.endgame);
  pawns.side_flags[colour_black] |= pawn_side_on_second_rank;
  eval_piece_activity(b, material, pawns, with.opening, with.endgame);
  EXPECT_EQ(with.opening - without.opening, 20 + 10);
  EXPECT_EQ(with.endgame - without.endgame, 40 + 20);

  // A black king on its back rank counts as well; a rook on the sixth never.
  const term_sums seventh = activity("4k3/R7/8/8/8/8/8/4K3 w - - 0 1");
  const term_sums sixth = activity("4k3/8/R7/8/8/8/8/4K3 w - - 0 1");
  // Rook a7: a8, a6..a1 (7), b7..h7 (7): 14 squares; rook a6: the same 14.
  EXPECT_EQ(seventh.opening - sixth.opening, 20);
  EXPECT_EQ(seventh.endgame - sixth.endgame, 40);
}

TEST_F(activity_test, activity_weight_applies_to_the_difference) {
  eval_set_options({{"Piece Activity", "37"}});  // weight 95
  // Knight in the corner: -8 * 95 / 256 = -2.97, truncated to -2.
  const term_sums sums = activity("4k3/8/8/8/8/8/8/N3K3 w - - 0 1");
  EXPECT_EQ(sums.opening, -2);
  EXPECT_EQ(sums.endgame, -2);
}

// King danger with a material entry that flags the white king only, so the
// shelter of one king is seen alone.
int white_king_danger(const std::string& fen) {
  const board b = eval_board(fen);
  material_entry material = material_of(b);
  material.side_flags[colour_white] = material_side_king_danger;
  material.side_flags[colour_black] = 0;
  int64_t opening = 0;
  eval_king_danger(b, material, opening);
  return static_cast<int>(opening);
}

TEST_F(activity_test, shelter_and_storm) {
  const term_row rows[] = {
      // Pawns f2 g2 h2: shelter 0, counted as 11; current and best 11.
      {"full shelter", "4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", -11, 0},
      {"no shelter", "4k3/8/8/8/8/8/8/6K1 w - - 0 1", -144, 0},
      // Pawn g3 (11 twice) with f2 and h2 (0): 22.
      {"advanced g-pawn", "4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", -22, 0},
      // Pawns behind the king are ignored: king g3 with f2 and h2.
      {"pawn behind the king", "4k3/8/8/8/8/6K1/5P1P/8 w - - 0 1", -(2 * 36 + 36 + 36), 0},
      // Storm: black pawns g4 (rank 5 for black, 30) and h5 (rank 4, 10).
      {"pawn storm", "4k3/8/8/7p/6p1/8/5PPP/6K1 w - - 0 1", -(11 + 30 + 10), 0},
      // A black pawn on g3, its sixth rank, storms with 60.
      {"storm from the sixth rank", "4k3/8/8/8/8/6p1/5PPP/6K1 w - - 0 1", -(11 + 60), 0},
      // A black pawn on h2, its seventh, is past the king: no storm, and
      // the h-file has no shelter (36).
      {"pawn past the king", "4k3/8/8/8/8/8/5PPp/6K1 w - - 0 1", -36, 0},
      // e1 with d2 f2 g2 h2 and the king-side right: (72 + 11) / 2.
      {"castling still open", "4k3/8/8/8/8/8/3P1PPP/4K2R w K - 0 1", -41, 0},
      {"castling given up", "4k3/8/8/8/8/8/3P1PPP/4K2R w - - 0 1", -72, 0},
      // a-file king: only the b-file is a neighbour (a2 0 twice, b-file 36).
      {"king on the a-file", "4k3/8/8/8/8/8/P7/K7 w - - 0 1", -36, 0},
  };
  for (const term_row& row : rows) EXPECT_EQ(white_king_danger(row.fen), row.opening) << row.what;
}

TEST_F(activity_test, attackers_of_the_king_zone) {
  // White king g1 behind f2 g2 h2 (shelter -11). Queen d4 reaches f2 over
  // e3 and the knight e4 jumps to f2: two attackers, 5 units: -50.
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3qn3/8/5PPP/6K1 w - - 0 1"), -50 - 11);
  // A bishop h4 reaching f2 over g3 counts as the knight did (one unit).
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3q3b/8/5PPP/6K1 w - - 0 1"), -50 - 11);
  // A rook f8 reaching f2 down the file adds a third: 192 * 7: -105.
  EXPECT_EQ(white_king_danger("4kr2/8/8/8/3qn3/8/5PPP/6K1 w - - 0 1"), -105 - 11);
  // One attacker alone, however strong, weighs nothing.
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3q4/8/5PPP/6K1 w - - 0 1"), -11);
  // A blocked path does not count: a black pawn on e3 stops the queen.
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3qn3/4p3/5PPP/6K1 w - - 0 1"), -11);
}

// The attack weight grows with the number of pieces reaching the squares
// next to the king: (-20 * weight[n] * units) / 256, truncated toward zero.
// White king g1 behind f2 g2 h2 (shelter -11); queen d4 and knight e4 reach
// f2, the rooks reach f2, h2 and g2 down their files, bishop a6 reaches f1,
// knight d1 f2, bishop b8 h2, and a second queen a2 reaches f2 along the
// rank.
TEST_F(activity_test, attack_weight_by_the_number_of_attackers) {
  const struct {
    const char* fen;
    int attackers, units, value;
  } rows[] = {
      {"4kr1r/8/8/8/3qn3/8/5PPP/6K1 w - - 0 1", 4, 9, -157},  // 224 * 9
      {"4kr1r/8/b7/8/3qn3/8/5PPP/6K1 w - - 0 1", 5, 10, -187},  // 240 * 10
      {"4kr1r/8/b7/8/3qn3/8/5PPP/3n2K1 w - - 0 1", 6, 11, -213},  // 248 * 11
      {"1b2kr1r/8/b7/8/3qn3/8/5PPP/3n2K1 w - - 0 1", 7, 12, -236},  // 252 * 12
      {"1b2krrr/8/b7/8/3qn3/8/5PPP/3n2K1 w - - 0 1", 8, 14, -277},  // 254 * 14
      {"1b2krrr/8/b7/8/3qn3/8/q4PPP/3n2K1 w - - 0 1", 9, 18, -358},  // 255 * 18
  };
  for (const auto& row : rows) {
    EXPECT_EQ(white_king_danger(row.fen), row.value - 11)
        << row.attackers << " attackers, " << row.units << " units: " << row.fen;
  }
}

TEST_F(activity_test, king_danger_needs_a_queen_and_another_piece) {
  // From the real material: no queen, or a queen alone, gives nothing.
  const char* without[] = {"4k3/8/8/8/3rn3/8/8/6K1 w - - 0 1",
                           "4k3/8/8/8/3q4/8/8/6K1 w - - 0 1"};
  for (const char* fen : without) {
    const board b = eval_board(fen);
    int64_t opening = 0;
    eval_king_danger(b, material_of(b), opening);
    EXPECT_EQ(opening, 0) << fen;
  }
  const board b = eval_board("4k3/8/8/8/3qn3/8/8/6K1 w - - 0 1");
  int64_t opening = 0;
  eval_king_danger(b, material_of(b), opening);
  EXPECT_EQ(opening, -50 - 144);
}

TEST_F(activity_test, king_safety_weight_applies_to_the_difference) {
  eval_set_options({{"King Safety", "0"}});
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3qn3/8/8/6K1 w - - 0 1"), 0);
  eval_set_options({{"King Safety", "50"}});
  // (-50 - 144) * 128 / 256 = -97.
  EXPECT_EQ(white_king_danger("4k3/8/8/8/3qn3/8/8/6K1 w - - 0 1"), -97);
}

term_sums traps(const std::string& fen) {
  const board b = eval_board(fen);
  term_sums sums;
  eval_trap_patterns(b, sums.opening, sums.endgame);
  return sums;
}

TEST_F(activity_test, all_sixteen_trap_patterns) {
  const term_row rows[] = {
      {"1: bishop a7, pawn b6", "4k3/B7/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
      {"1: bishop b8, pawn c7", "1B2k3/2p5/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
      {"1: both, scored once", "1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
      {"2: bishop h7, pawn g6", "4k3/7B/6p1/8/8/8/8/4K3 w - - 0 1", -100, -100},
      {"2: bishop g8, pawn f7", "4k1B1/5p2/8/8/8/8/8/4K3 w - - 0 1", -100, -100},
      {"3: bishop a2, pawn b3", "4k3/8/8/8/8/1P6/b7/4K3 w - - 0 1", 100, 100},
      {"3: both, scored once", "4k3/8/8/8/8/1P6/b1P5/1b2K3 w - - 0 1", 100, 100},
      {"4: bishop g1, pawn f2", "4k3/8/8/8/8/8/5P2/4K1b1 w - - 0 1", 100, 100},
      {"4: bishop h2, pawn g3", "4k3/8/8/8/8/6P1/7b/4K3 w - - 0 1", 100, 100},
      {"5: bishop a6, pawn b5", "4k3/8/B7/1p6/8/8/8/4K3 w - - 0 1", -50, -50},
      {"6: bishop h6, pawn g5", "4k3/8/7B/6p1/8/8/8/4K3 w - - 0 1", -50, -50},
      {"7: bishop a3, pawn b4", "4k3/8/8/8/1P6/b7/8/4K3 w - - 0 1", 50, 50},
      {"8: bishop h3, pawn g4", "4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
      {"9: d2 blocked before c1", "4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -50, 0},
      {"9: d3 free", "4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},
      {"10: e2 blocked before f1", "4k3/8/8/8/8/4N3/4P3/4KB2 w - - 0 1", -50, 0},
      {"11: d7 blocked before c8", "2b1k3/3p4/3P4/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"12: e7 blocked before f8", "4kb2/4p3/4q3/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"13: king b1, rook a1", "4k3/8/8/8/8/8/8/RK6 w - - 0 1", -50, 0},
      {"13: king c1, rook a2", "4k3/8/8/8/8/8/R7/2K5 w - - 0 1", -50, 0},
      {"14: king g1, rook h1", "4k3/8/8/8/8/8/8/6KR w - - 0 1", -50, 0},
      {"14: king f1, rook g1", "4k3/8/8/8/8/8/8/5KR1 w - - 0 1", -50, 0},
      {"15: king b8, rook a8", "rk6/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"15: king c8, rook a7", "2k5/r7/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"16: king g8, rook h7", "6k1/7r/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"16: king f8, rook h8", "5k1r/8/8/8/8/8/8/4K3 w - - 0 1", 50, 0},
      {"no pattern: king d1, rook a1", "4k3/8/8/8/8/8/8/R2K4 w - - 0 1", 0, 0},
      {"no pattern: bishop a7, pawn b6 white", "4k3/B7/1P6/8/8/8/8/4K3 w - - 0 1", 0, 0},
  };
  for (const term_row& row : rows) {
    const term_sums sums = traps(row.fen);
    EXPECT_EQ(sums.opening, row.opening) << row.what;
    EXPECT_EQ(sums.endgame, row.endgame) << row.what;
  }
}

}  // namespace
