// Endgame knowledge: the known draws over every placement of the bare
// endings, king and pawn against king checked against a retrograde solver,
// the draw tests of the recognised endings and the per-colour scale rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "eval/endgame.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval_fixture.h"
#include "kpk_solver.h"
#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/tables.h"

namespace {

class endgame_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

std::string square_name(int index64) {
  return {static_cast<char>('a' + index64 % 8), static_cast<char>('1' + index64 / 8)};
}

int cell_of(int index64) { return index64_to_square[index64]; }

bool kings_apart(int a, int b) { return king_distance[cell_of(a) - cell_of(b) + delta_offset] > 1; }

// A board with only the two kings (not next to each other), white to move.
board kings_only(int white_king, int black_king) {
  std::string rows[8];
  for (auto& row : rows) row = "11111111";
  rows[7 - white_king / 8][white_king % 8] = 'K';
  rows[7 - black_king / 8][black_king % 8] = 'k';
  std::string fen;
  for (int r = 0; r < 8; ++r) fen += rows[r] + (r < 7 ? "/" : " w - - 0 1");
  return eval_board(fen);
}

// Calls visit(board) for every legal placement of the men (piece codes)
// besides the two kings, each side to move.
template <typename Visit>
void for_each_placement(const std::vector<int>& men, Visit visit) {
  for (int wk = 0; wk < 64; ++wk) {
    for (int bk = 0; bk < 64; ++bk) {
      if (wk == bk || !kings_apart(wk, bk)) continue;
      board b = kings_only(wk, bk);
      auto place = [&](auto& self, std::size_t i) -> void {
        if (i == men.size()) {
          for (int side = 0; side < 2; ++side) {
            b.side_to_move = side;
            if (attack_opponent_king_safe(b)) visit(b);
          }
          return;
        }
        const int piece = men[i];
        const int colour = piece_colour(piece);
        for (int s = 0; s < 64; ++s) {
          const int cell = cell_of(s);
          if (b.cells[cell] != piece_empty) continue;
          if (piece_is_pawn(piece) && square_on_last_rank[cell]) continue;
          const int position = piece_is_pawn(piece) ? b.pawn_count[colour] : b.piece_count[colour];
          board_place_piece(b, piece, position, cell, true);
          self(self, i + 1);
          board_remove_piece(b, cell, piece, true);
        }
      };
      place(place, 0);
    }
  }
}

bool same_square_colour(int s, int t) { return (((s >> 4) ^ s) & 1) == (((t >> 4) ^ t) & 1); }

TEST_F(endgame_test, bare_minor_endings_are_known_draws_everywhere) {
  const std::vector<std::vector<int>> endings = {
      {}, {white_bishop}, {black_bishop}, {white_knight}, {black_knight}};
  for (const auto& men : endings) {
    long placements = 0, draws = 0;
    for_each_placement(men, [&](const board& b) {
      ++placements;
      draws += endgame_known_draw(b) ? 1 : 0;
    });
    EXPECT_EQ(draws, placements) << "men " << men.size() << (men.empty() ? 0 : men[0]);
    EXPECT_GT(placements, 0);
  }
}

TEST_F(endgame_test, bishops_against_bishop_by_square_colour) {
  long same = 0, same_draws = 0, opposite_draws = 0;
  for_each_placement({white_bishop, black_bishop}, [&](const board& b) {
    const bool draw = endgame_known_draw(b);
    if (same_square_colour(b.piece_list[0][1], b.piece_list[1][1])) {
      ++same;
      same_draws += draw;
    } else {
      opposite_draws += draw;
    }
  });
  EXPECT_GT(same, 0);
  EXPECT_EQ(same_draws, same);
  EXPECT_EQ(opposite_draws, 0);
}

// Every king and pawn against king position the recogniser calls a draw is
// a draw by the solver, for a white pawn and for its colour-flipped twin
// with a black pawn.
TEST_F(endgame_test, king_and_pawn_draws_agree_with_the_solver) {
  const kpk_solver solver;
  long draws = 0, solver_draws = 0, wrong = 0;
  for (int wk = 0; wk < 64; ++wk) {
    for (int bk = 0; bk < 64; ++bk) {
      if (wk == bk || !kings_apart(wk, bk)) continue;
      board white_pawn_board = kings_only(wk, bk);
      board black_pawn_board = kings_only(bk ^ 56, wk ^ 56);
      for (int pawn = 8; pawn < 56; ++pawn) {
        if (pawn == wk || pawn == bk) continue;
        board_place_piece(white_pawn_board, white_pawn, 0, cell_of(pawn), true);
        board_place_piece(black_pawn_board, black_pawn, 0, cell_of(pawn ^ 56), true);
        for (int white_to_move = 0; white_to_move < 2; ++white_to_move) {
          if (!kpk_solver::legal(wk, pawn, bk, white_to_move)) continue;
          const bool won = solver.won(wk, pawn, bk, white_to_move);
          solver_draws += !won;
          white_pawn_board.side_to_move = white_to_move ? colour_white : colour_black;
          black_pawn_board.side_to_move = white_to_move ? colour_black : colour_white;
          for (const board* b : {&white_pawn_board, &black_pawn_board}) {
            if (!endgame_known_draw(*b)) continue;
            if (b == &white_pawn_board) ++draws;
            if (won && ++wrong <= 10) {
              ADD_FAILURE() << "won but called a draw: white king " << square_name(wk)
                            << ", pawn " << square_name(pawn) << ", black king "
                            << square_name(bk) << (white_to_move ? ", white" : ", black")
                            << " to move" << (b == &black_pawn_board ? " (flipped)" : "");
            }
          }
        }
        board_remove_piece(white_pawn_board, cell_of(pawn), white_pawn, true);
        board_remove_piece(black_pawn_board, cell_of(pawn ^ 56), black_pawn, true);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Of the 108788 drawn positions with a white pawn the rules name 14210.
  EXPECT_GT(draws, solver_draws / 10);
}

TEST_F(endgame_test, rook_pawn_on_the_seventh_with_the_defender_on_c8) {
  // The attacker promotes at once: no draw.
  EXPECT_FALSE(endgame_known_draw(eval_board("2k5/P7/8/8/8/8/8/K7 w - - 0 1")));
  // The defender to move reaches b7 or b8 in time unless the king stands
  // on a6 or another square from which it wins.
  EXPECT_TRUE(endgame_known_draw(eval_board("2k5/P7/8/8/8/8/8/K7 b - - 0 1")));
  EXPECT_FALSE(endgame_known_draw(eval_board("2k5/P7/K7/8/8/8/8/8 b - - 0 1")));
}

// The attacking king on a8 in front of its pawn on a7, the defender on c8
// and the attacker to move: stalemate. The same on the h-file and with
// colours flipped.
TEST_F(endgame_test, rook_pawn_stalemates_in_the_corner_are_draws) {
  const kpk_solver solver;
  for (const char* fen : {"K1k5/P7/8/8/8/8/8/8 w - - 0 1", "5k1K/7P/8/8/8/8/8/8 w - - 0 1",
                          "8/8/8/8/8/8/p7/k1K5 b - - 0 1", "8/8/8/8/8/8/7p/5K1k b - - 0 1"}) {
    const board b = eval_board(fen);
    EXPECT_TRUE(endgame_known_draw(b)) << fen;
    move_list moves;
    movegen_legal_list(b, moves);
    EXPECT_EQ(moves.count, 0) << fen;
  }
  // The solver agrees (squares 0..63, a1 = 0: a8 = 56, a7 = 48, c8 = 58).
  EXPECT_FALSE(solver.won(56, 48, 58, true));
  EXPECT_FALSE(solver.won(63, 55, 61, true));
}

TEST_F(endgame_test, king_and_pawn_cases) {
  const struct {
    const char* fen;
    bool draw;
  } rows[] = {
      {"8/8/8/4k3/4P3/8/8/4K3 w - - 0 1", true},
      {"8/8/8/4k3/4P3/8/8/4K3 b - - 0 1", true},
      {"4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", true},
      {"4k3/4P3/3K4/8/8/8/8/8 b - - 0 1", false},
      {"8/3k4/8/3KP3/8/8/8/8 w - - 0 1", true},
      {"8/3k4/8/3KP3/8/8/8/8 b - - 0 1", false},
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", false},
      {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", false},
      // The same with a black pawn, mirrored by rank.
      {"8/8/8/8/3kp3/8/3K4/8 b - - 0 1", true},
      {"8/8/8/8/3kp3/8/3K4/8 w - - 0 1", false},
      // Rook pawn with the defender in the corner.
      {"k7/8/8/P7/8/8/8/2K5 w - - 0 1", true},
      {"7k/8/8/7P/8/8/8/2K5 b - - 0 1", true},
  };
  for (const auto& row : rows) EXPECT_EQ(endgame_known_draw(eval_board(row.fen)), row.draw) << row.fen;
}

TEST_F(endgame_test, known_draw_needs_few_men_and_a_recognised_ending) {
  EXPECT_FALSE(endgame_known_draw(eval_board("4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1")));  // KBNK
  EXPECT_FALSE(endgame_known_draw(eval_board("4k3/8/8/8/8/8/8/RN2K3 w - - 0 1")));
  EXPECT_FALSE(endgame_known_draw(eval_board("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")));
  EXPECT_FALSE(endgame_known_draw(eval_board("4k3/8/8/8/8/8/8/1NNBK3 w - - 0 1")));  // 5 men
  // A wrong-coloured bishop with the rook pawn is a draw, the right one not.
  EXPECT_TRUE(endgame_known_draw(eval_board("6k1/8/7P/8/2B5/8/8/2K5 b - - 0 1")));
  EXPECT_FALSE(endgame_known_draw(eval_board("1k6/8/P7/8/8/1B6/8/2K5 w - - 0 1")));
  EXPECT_TRUE(endgame_known_draw(eval_board("4k3/8/8/8/1B5b/8/8/4K3 w - - 0 1")));
  EXPECT_FALSE(endgame_known_draw(eval_board("4k3/8/8/8/1B4b1/8/8/4K3 w - - 0 1")));
}

struct scale_row {
  const char* what;
  const char* fen;
  int white, black;  // factors after the rules, starting from the material entry's
};

void expect_scales(const scale_row& row) {
  const board b = eval_board(row.fen);
  material_entry material;
  pawn_entry pawns;
  material_compute_entry(b, material);
  pawn_compute_entry(b, pawns);
  int mul[2] = {material.scale[0], material.scale[1]};
  endgame_scale_rules(b, material, pawns, mul);
  EXPECT_EQ(mul[0], row.white) << row.what;
  EXPECT_EQ(mul[1], row.black) << row.what;
}

TEST_F(endgame_test, scale_rules) {
  const scale_row rows[] = {
      {"rook pawn, no bishop", "k7/8/8/P7/8/8/8/2K5 w - - 0 1", 0, 2},
      {"h-pawn, no bishop", "7k/8/8/7P/8/8/8/2K5 w - - 0 1", 0, 2},
      {"wrong bishop", "6k1/8/7P/8/2B5/8/8/2K5 b - - 0 1", 0, 2},
      {"right bishop", "1k6/8/P7/8/8/1B6/8/2K5 w - - 0 1", 16, 2},
      {"black rook pawn, no bishop", "2k5/8/8/8/p7/8/8/K7 w - - 0 1", 2, 0},
      {"defending rook on the far side", "3k4/8/4K3/3P4/8/8/7r/R7 w - - 0 1", 1, 1},
      {"defending rook on the near side", "3k4/8/4K3/3P4/8/8/r7/R7 w - - 0 1", 16, 2},
      {"rook behind the seventh-rank pawn", "2R5/2P3k1/8/2K5/8/8/8/2r5 w - - 0 1", 1, 1},
      {"checking distance too short", "2R5/2P3k1/8/2K5/2r5/8/8/8 w - - 0 1", 16, 2},
      {"king too near its pawn", "2R5/2P3k1/1K6/8/8/8/8/2r5 w - - 0 1", 16, 2},
      {"knight pawn in the corner", "1k6/P7/8/8/8/2N5/8/2K5 b - - 0 1", 1, 1},
      {"knight covers the path", "4k3/8/2n5/8/3P4/8/8/4K3 w - - 0 1", 1, 1},
      {"knight far away", "4k3/8/8/8/3P4/8/8/n3K3 w - - 0 1", 8, 0},
      {"rook too slow, white to move", "8/8/8/8/1p6/1k6/8/3R3K w - - 0 1", 16, 8},
      {"rook too slow, black to move", "8/8/8/8/1p6/1k6/8/3R3K b - - 0 1", 1, 1},
      {"knight and pawn blockaded", "r7/8/4k3/8/4P3/8/8/1N2K3 w - - 0 1", 1, 2},
      {"defending king in front of the pawns", "3k4/8/8/3P4/3P4/8/8/n2K4 w - - 0 1", 1, 0},
      {"opposite bishops holding the path", "5b1k/8/8/3P4/2B5/8/8/3K4 w - - 0 1", 1, 1},
      {"bishops of one colour", "5b1k/8/8/3P4/8/4B3/8/3K4 w - - 0 1", 4, 0},
      {"queen against the a7 pawn, pawn side to move", "8/8/8/3Q4/8/8/pk6/7K b - - 0 1", 1, 1},
      {"queen king close", "8/8/8/3Q4/2K5/8/pk6/8 b - - 0 1", 16, 16},
  };
  for (const scale_row& row : rows) expect_scales(row);
}

// The bishop holds the pawn when it stands on, or sees along a diagonal, a
// square from the one in front of the pawn up to the queening square; only
// its own king can stand in the way.
TEST_F(endgame_test, bishop_against_pawn_path) {
  const scale_row rows[] = {
      // Bishop h4 sees d8 over g5, f6 and e7.
      {"bishop sees the queening square", "k7/8/8/8/3P3b/8/8/6K1 w - - 0 1", 1, 1},
      {"the bishop's king on f6 cuts the diagonal", "8/8/5k2/8/3P3b/8/8/6K1 w - - 0 1", 8, 0},
      {"the pawn side's king does not", "k7/8/5K2/8/3P3b/8/8/8 w - - 0 1", 1, 1},
      // The same with the colours exchanged: bishop h5 sees d1 over e2.
      {"black pawn, bishop sees d1", "7k/8/8/3p3B/8/8/8/K7 w - - 0 1", 1, 1},
      {"black pawn, the bishop's king on e2", "7k/8/8/3p3B/8/8/4K3/8 w - - 0 1", 0, 8},
      {"black pawn, bishop on the wrong diagonal", "7k/8/8/3p4/8/8/8/K6B w - - 0 1", 0, 8},
  };
  for (const scale_row& row : rows) expect_scales(row);
}

// A knight holds a rook pawn only from the squares before the corner: the
// corner itself is no help.
TEST_F(endgame_test, knight_against_rook_pawn_path) {
  const scale_row rows[] = {
      // Knight b6 reaches a8 and a4 but neither a6 nor a7.
      {"knight on the corner only", "5k2/8/1n6/P7/8/8/8/4K3 w - - 0 1", 8, 0},
      {"h-pawn, knight on the corner only", "2k5/8/6n1/7P/8/8/8/3K4 w - - 0 1", 8, 0},
      {"knight reaches a7", "2n2k2/8/8/P7/8/8/8/4K3 w - - 0 1", 1, 1},
  };
  for (const scale_row& row : rows) expect_scales(row);
}

// The rook side's king must be farther from the queening square than the
// count of moves the pawn side needs; a king on the queening square costs a
// move, and a rook off the eighth rank and the pawn's file gives one.
TEST_F(endgame_test, rook_against_pawn_race) {
  const scale_row rows[] = {
      // Normalised: pawn b5, king b6, rook king h8 (6 away). Rook e7: the
      // count 3 + 2 + 1 (king in front) - 1 (rook) = 5 is below 6.
      {"rook off the eighth and the file", "8/8/8/8/1p6/1k6/4R3/7K w - - 0 1", 1, 1},
      // Rook b1 (normalised) on the pawn's file: the count stays 6.
      {"rook on the pawn's file", "1R6/8/8/8/1p6/1k6/8/7K w - - 0 1", 16, 8},
      // Pawn b7, king b8: 1 + 0, + 1 on the queening square, + 1 in front,
      // - 1 for the rook h1: 2, not below 2 for the king on d6.
      {"king on the queening square", "1K6/1P6/3k4/8/8/8/8/7r b - - 0 1", 8, 16},
      {"queening square, rook king 3 away", "1K6/1P6/8/4k3/8/8/8/7r b - - 0 1", 1, 1},
  };
  for (const scale_row& row : rows) expect_scales(row);
}

// The knight and pawn make no progress against a king in front of the pawn
// while the pawn stands on its sixth rank or lower.
TEST_F(endgame_test, knight_and_pawn_blockade_up_to_the_sixth_rank) {
  const scale_row rows[] = {
      {"pawn on the sixth", "r3k3/8/4P3/8/8/8/8/1N2K3 w - - 0 1", 1, 2},
      {"pawn on the seventh", "r3k3/4P3/8/8/8/8/8/1N2K3 w - - 0 1", 4, 2},
      {"black pawn on its sixth", "1n2k3/8/8/8/8/4p3/8/R3K3 w - - 0 1", 2, 1},
      {"black pawn on its seventh", "1n2k3/8/8/8/8/8/4p3/R3K3 w - - 0 1", 2, 4},
  };
  for (const scale_row& row : rows) expect_scales(row);
}

// Rook and pawn against rook, the pawn on the seventh rank with its rook in
// front on the queening square, the defending king on g7 or h7 and its rook
// behind the pawn, on the pawn's file: the defender holds when the attacking
// king stands at least two squares from its pawn with the defending rook on
// ranks 1 to 3, which leave it room to check from afar; at least three with
// the rook on ranks 4 to 6. With the defending king elsewhere or its rook off
// the pawn's file the rule does not hold.
TEST_F(endgame_test, rook_behind_the_seventh_rank_pawn_by_the_defending_rooks_rank) {
  const int rook = eval_square('c', 8), pawn = eval_square('c', 7);
  const struct {
    int rook_rank;
    int holding_distance;  // the shortest distance of the attacking king from its pawn that draws
  } rows[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 3}};
  // Kings at distance 1, 2 and 3 from the pawn, off the pawn's file.
  const struct {
    int square;
    int distance;
  } kings[] = {{eval_square('d', 6), 1}, {eval_square('e', 5), 2}, {eval_square('e', 4), 3}};
  const struct {
    char file;
    int rank;
    bool holds;  // a square the rule holds with
  } defenders[] = {{'g', 7, true}, {'h', 7, true}, {'f', 7, false}, {'g', 8, false}};
  for (const auto& defender : defenders) {
    // The defending rook on the pawn's file, and off it on either side.
    for (const char rook_file : {'c', 'b', 'h'}) {
      for (const auto& row : rows) {
        for (const auto& king : kings) {
          const int list[] = {king.square, rook, pawn, eval_square(defender.file, defender.rank),
                              eval_square(rook_file, row.rook_rank), 0};
          const bool holds = defender.holds && rook_file == 'c' && king.distance >= row.holding_distance;
          EXPECT_EQ(endgame_krpkr(list), holds)
              << "defending king on " << defender.file << defender.rank << ", rook on " << rook_file
              << row.rook_rank << ", king " << king.distance << " from the pawn";
        }
      }
    }
  }
  // The same through the material entry, for both colours and mirrored files.
  const scale_row positions[] = {
      {"rook on the third, king two away", "2R5/2P3k1/8/4K3/8/2r5/8/8 w - - 0 1", 1, 1},
      {"rook on the fourth, king two away", "2R5/2P3k1/8/4K3/2r5/8/8/8 w - - 0 1", 16, 2},
      {"rook on the fourth, king three away", "2R5/2P3k1/8/8/2r1K3/8/8/8 w - - 0 1", 1, 1},
      {"f-pawn, rook on the third, king two away", "5R2/1k3P2/8/3K4/8/5r2/8/8 w - - 0 1", 1, 1},
      {"black pawn, rook on its third, king two away", "8/8/2R5/8/4k3/8/2p3K1/2r5 b - - 0 1", 1, 1},
      {"black pawn, rook on its fourth, king two away", "8/8/8/2R5/4k3/8/2p3K1/2r5 b - - 0 1", 2, 16},
      {"king on h7, rook on the third", "2R5/2P4k/8/4K3/8/2r5/8/8 w - - 0 1", 1, 1},
      {"f-pawn, king on a7, rook on the third", "5R2/k4P2/8/3K4/8/5r2/8/8 w - - 0 1", 1, 1},
      {"black pawn, king on h2, rook on its third", "8/8/2R5/8/4k3/8/2p4K/2r5 b - - 0 1", 1, 1},
      {"rook on the third off the pawn's file", "2R5/2P3k1/8/4K3/8/1r6/8/8 w - - 0 1", 16, 2},
      {"f-pawn, rook on the third off the pawn's file", "5R2/1k3P2/8/3K4/8/6r1/8/8 w - - 0 1", 16, 2},
      {"black pawn, rook on its third off the pawn's file", "8/8/1R6/8/4k3/8/2p3K1/2r5 b - - 0 1", 2, 16},
  };
  for (const scale_row& row : positions) expect_scales(row);
}

// King distance of two squares: the larger of the file and rank gaps.
int board_distance(int s, int t) {
  return std::max(std::abs(square_file(s) - square_file(t)),
                  std::abs(square_row(s) - square_row(t)));
}

// Queen against a pawn on c7 with its king on b7 or b8: the queen side's
// king holds when it is more than t squares from c8, t = 3, or 4 when the
// queen stands behind the pawn (on the line from the king through c7),
// one less with the pawn side to move.
TEST_F(endgame_test, queen_against_the_c7_pawn_by_king_distance) {
  const int pawn = eval_square('c', 7), corner = eval_square('c', 8);
  const struct {
    const char* what;
    int king, queen, turn, reach;
  } rows[] = {
      {"b7, queen h7 behind, queen side to move", eval_square('b', 7), eval_square('h', 7), 1, 4},
      {"b7, queen h7 behind, pawn side to move", eval_square('b', 7), eval_square('h', 7), 0, 3},
      {"b7, queen d7 behind", eval_square('b', 7), eval_square('d', 7), 1, 4},
      {"b7, queen h2", eval_square('b', 7), eval_square('h', 2), 1, 3},
      {"b7, queen h2, pawn side to move", eval_square('b', 7), eval_square('h', 2), 0, 2},
      {"b7, queen a7 beside the king", eval_square('b', 7), eval_square('a', 7), 1, 3},
      {"b8, queen h2 behind", eval_square('b', 8), eval_square('h', 2), 1, 4},
      {"b8, queen h2 behind, pawn side to move", eval_square('b', 8), eval_square('h', 2), 0, 3},
      {"b8, queen h7", eval_square('b', 8), eval_square('h', 7), 1, 3},
      {"b8, queen h7, pawn side to move", eval_square('b', 8), eval_square('h', 7), 0, 2},
  };
  for (const auto& row : rows) {
    for (int rank = 1; rank <= 8; ++rank) {
      for (char file = 'a'; file <= 'h'; ++file) {
        const int queen_king = eval_square(file, rank);
        if (queen_king == row.king || queen_king == pawn || queen_king == row.queen) continue;
        const int list[] = {row.king, pawn, queen_king, row.queen, 0};
        EXPECT_EQ(endgame_kqkp_seventh(list, row.turn),
                  board_distance(queen_king, corner) > row.reach)
            << row.what << ", queen side's king " << file << rank;
      }
    }
  }
  // The same through the material entry: white pawn c7, king b7, black
  // queen h7 behind the pawn and black king g5, 4 from c8.
  expect_scales({"queen side to move", "8/1KP4q/8/6k1/8/8/8/8 b - - 0 1", 16, 16});
  expect_scales({"pawn side to move", "8/1KP4q/8/6k1/8/8/8/8 w - - 0 1", 1, 1});
}

}  // namespace
