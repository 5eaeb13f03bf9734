/*
 * Builds the piece-square table from small file and rank profiles. eval_pst_build reads the option
 * weights first, weights white's raw values, mirrors them with opposite sign for black, and
 * finally sums the game board again from the new table. That order matters, since each step uses
 * the result of the one before.
 */
#include "eval/psq.h"

#include <algorithm>
#include <cstring>

#include "eval/weights.h"
#include "frontend/options.h"
#include "position/board.h"

// Indexed by twice the kind plus the colour, then by square with a1 = 0. Black's values are stored
// negated, so adding up the men of both sides gives white minus black.
psq_pair eval_psq_table[12][64];

namespace {

// Profiles by file (0 = a-file) or rank (0 = first rank).
constexpr int pawn_file[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int knight_line[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
constexpr int knight_rank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
constexpr int bishop_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int rook_file[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
constexpr int queen_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int king_line[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
constexpr int king_file[8] = {3, 4, 2, 0, 0, 2, 4, 3};
constexpr int king_rank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

enum kind6 { kind_p, kind_n, kind_b, kind_r, kind_q, kind_k };

// White's unweighted value of a kind on square (file f, rank r).
psq_pair raw_value(int kind, int f, int r) {
  const int s = r * 8 + f;
  switch (kind) {
    case kind_p: {
      int op = pawn_file[f] * 5;
      if (s == 19 || s == 20 || s == 35 || s == 36) op += 10;  // d3 e3 d5 e5
      if (s == 27 || s == 28) op += 20;                        // d4 e4
      return {op, 0};
    }
    case kind_n: {
      const int line = (knight_line[f] + knight_line[r]) * 5;
      int op = line + knight_rank[r] * 5;
      if (s == 56 || s == 63) op -= 100;  // a8 h8
      // The endgame value leaves out the rank profile and the corner deduction. On a8 the opening
      // is -40 + 5 - 100 = -135 and the endgame -40.
      return {op, line};
    }
    case kind_b: {
      int op = (bishop_line[f] + bishop_line[r]) * 2;
      if (r == 0) op -= 10;
      if (f == r || f + r == 7) op += 4;  // the long diagonals
      return {op, (bishop_line[f] + bishop_line[r]) * 3};
    }
    case kind_r:
      return {rook_file[f] * 3, 0};
    case kind_q:
      return {r == 0 ? -5 : 0, (queen_line[f] + queen_line[r]) * 4};
    default:
      // The opening favours a king tucked away on its first rank, the endgame one in the centre:
      // g1 gives 40 + 10 = 50 and (-1 - 3) * 12 = -48, while e4 gives 0 - 30 = -30 and 24.
      return {king_file[f] * 10 + king_rank[r] * 10, (king_line[f] + king_line[r]) * 12};
  }
}

// The limits are symmetric, so the negated copy for black stays within them too.
int32_t weighted(int value, int32_t weight) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(eval_scale(value, weight), -psq_entry_limit, psq_entry_limit));
}

}  // namespace

void eval_pst_build() {
  eval_weight_set& w = eval_weights;
  w.psq_activity_weight = eval_percent_weight(option_read_int("Piece Activity"));
  w.psq_king_weight = eval_percent_weight(option_read_int("King Safety"));
  w.psq_pawn_weight = eval_percent_weight(option_read_int("Pawn Structure"));

  std::memset(eval_psq_table, 0, sizeof eval_psq_table);
  for (int kind = kind_p; kind <= kind_k; ++kind) {
    const int32_t opening_weight = kind == kind_p   ? w.psq_pawn_weight
                                   : kind == kind_k ? w.psq_king_weight
                                                    : w.psq_activity_weight;
    // The king follows the king weight in the opening only; its endgame centralisation counts as
    // activity.
    const int32_t endgame_weight = kind == kind_p ? w.psq_pawn_weight : w.psq_activity_weight;
    for (int s = 0; s < 64; ++s) {
      const psq_pair raw = raw_value(kind, s & 7, s >> 3);
      const psq_pair white = {weighted(raw.opening, opening_weight),
                              weighted(raw.endgame, endgame_weight)};
      eval_psq_table[2 * kind][s] = white;
      // XOR with 56 flips the rank and keeps the file: white's e2 is 12, and 12 ^ 56 = 52 is e7.
      eval_psq_table[2 * kind + 1][s ^ 56] = {-white.opening, -white.endgame};
    }
  }

  // The game position's sums were taken from the previous table; moves
  // played from now on use this one, so the sums must follow it.
  game_board.pst_opening = board_pst_sum_opening(game_board);
  game_board.pst_endgame = board_pst_sum_endgame(game_board);
}
