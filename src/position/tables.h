// Board geometry: constant tables (square numbering, piece codes and
// letters, step lists) and the tables the start-up builders fill (square and
// piece lookups, pawn-row masks, king distance, attack deltas, king-zone
// reach). Tables indexed by a square difference d are read at d + delta_offset.
// After start-up every table is read-only; users index them directly.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "position/types.h"

// The cell of each 0..63 index.
inline constexpr std::array<int, 64> index64_to_square = [] {
  std::array<int, 64> cells{};
  for (int i = 0; i < 64; ++i) cells[i] = square_make(4 + (i & 7), 4 + (i >> 3));
  return cells;
}();

// Piece code and FEN letter of each 12-index: white pawn, black pawn, white
// knight, ..., white king, black king.
inline constexpr int piece_codes12[12] = {white_pawn,   black_pawn,   white_knight, black_knight,
                                          white_bishop, black_bishop, white_rook,   black_rook,
                                          white_queen,  black_queen,  white_king,   black_king};
inline constexpr char piece_letters[] = "PpNnBbRrQqKk";

// Per colour: pawn code, push step, row flip (row ^ flip is the row seen by
// that colour, its first rank being row 4) and the row base of its
// promotion squares.
inline constexpr int pawn_code[2] = {white_pawn, black_pawn};
inline constexpr int pawn_step[2] = {16, -16};
inline constexpr int rank_flip[2] = {0, 15};
inline constexpr int promotion_rank_base[2] = {0xb0, 0x40};
// Kind bits of the promotion piece selected by move bits 12-13.
inline constexpr int promotion_kinds[4] = {kind_knight, kind_bishop, kind_rook, kind_queen};

// The row of a square seen from a colour, its first rank being row 4, and
// the relative rows of a pawn's second, fourth (reached only by a double
// push) and seventh ranks.
constexpr int square_relative_row(int square, int colour) { return square_row(square) ^ rank_flip[colour]; }
constexpr int relative_row_second = 5;
constexpr int relative_row_fourth = 7;
constexpr int relative_row_seventh = 10;

// Step lists, each ended by 0; generators and builders walk them in order.
inline constexpr int knight_steps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int bishop_steps[5] = {-17, -15, 15, 17, 0};
inline constexpr int rook_steps[5] = {-16, -1, 1, 16, 0};
inline constexpr int queen_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int king_steps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// The rows of a board difference d = 16 r + f with f in -8..7: d rounded
// to the nearest row. The offset keeps the dividend at or above 0, so the
// division rounds down, for every d from -264 on: differences of two
// squares and sums of two of them.
constexpr int difference_rows(int d) { return (d + 8 + 256) / 16 - 16; }

// A board step in the 0..63 numbering: a step of r rows and f files is
// 16 r + f on the board and 8 r + f there. Along a ray the move code
// (from64 << 6) | to64 so changes by this amount per square.
constexpr int step_index64(int step) {
  const int rows = difference_rows(step);
  return rows * 8 + (step - rows * 16);
}
static_assert(step_index64(-33) == -17 && step_index64(31) == 15 && step_index64(-1) == -1 &&
              step_index64(15) == 7 && step_index64(-18) == -10 && step_index64(17) == 9);

// Calls visit(std::integral_constant<int, step>) for each step of a step
// list, in list order, so that every step is a constant where it is used.
template <const auto& steps, class Visit>
inline void for_each_step(Visit&& visit) {
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (visit(std::integral_constant<int, steps[i]>{}), ...);
  }(std::make_index_sequence<std::size(steps) - 1>{});
}

// Square tables (board_square_tables_build).
extern int square_to_index64[256];         // -1 off the playing area
extern uint8_t square_on_last_rank[256];   // 1 on rows 4 and 11

// Piece tables (board_piece_tables_build), indexed by piece code; -1 (or
// null) for codes that are not one of the twelve pieces.
extern int piece_index12[256];
extern int piece_order6[256];  // pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5
extern const int* piece_steps[256];  // null for pawns

// Pawn-row masks (board_pawn_bit_tables_build): row r of 4..11 is bit r - 4.
// Row-indexed tables hold 16 entries, 0 outside rows 4..11.
extern int rank_mask_bit[16];
extern int rank_mask_below[16];
extern int rank_mask_upto[16];
extern int rank_mask_above[16];
extern int rank_mask_from[16];
extern int rank_mask_next1[16];
extern int rank_mask_next2[16];
extern int rank_mask_next3[16];
// Mask-indexed tables (0..255).
extern int rank_mask_lowest[256];    // 11 for the empty mask
extern int rank_mask_highest[256];   // 4 for the empty mask
extern int rank_mask_count[256];
extern int rank_mask_reversed[256];  // bit i moved to bit 7 - i

// King distance by square difference (board_distance_table_build); -1 for
// differences no pair of squares has.
extern int king_distance[delta_table_size];

// The colour of a square (1 for a8's, 0 for a1's) and the king distance of
// two playing squares.
constexpr int square_colour(int square) { return ((square >> 4) ^ square) & 1; }
inline int square_distance(int from, int to) { return king_distance[to - from + delta_offset]; }

// The index of the square difference d in the tables above and below; the
// difference of two playing squares lies in -119..119.
inline int delta_index(int d) {
  assert(d >= -delta_offset && d <= delta_offset);
  return d + delta_offset;
}

// The move code of a move between two board squares.
inline move move_between(int from, int to, int flags = 0) {
  return move_make(square_to_index64[from], square_to_index64[to], flags);
}
// The move code from a square to itself: adding a step's step_index64 to
// it gives the code of the move one step along.
inline int move_code_base(int from) {
  const int from64 = square_to_index64[from];
  return (from64 << 6) | from64;
}

// Attack geometry (attack_tables_build).
extern int delta_attack_mask[delta_table_size];  // kind bits attacking along d
extern int delta_step[delta_table_size];         // unit step of a line, or the knight jump
extern int delta_line_step[delta_table_size];    // unit step of a line only
constexpr int step_slider_offset = 17;
extern int step_slider_mask[2 * step_slider_offset + 1];  // indexed by step + 17
inline int step_slider_bits(int step) {
  assert(step >= -step_slider_offset && step <= step_slider_offset);
  return step_slider_mask[step + step_slider_offset];
}
extern int piece_attack_kind[256];  // knight 0, bishop 1, rook 2, queen 3, else -1
// For a knight, bishop, rook or queen at d = king square - attacker square:
// up to two displacements from the attacker reaching a square next to the
// king, ended by 0, and their number.
extern int king_zone_reach[4][delta_table_size][3];
extern int king_zone_count[4][delta_table_size];

void board_square_tables_build();
void board_piece_tables_build();
void board_pawn_bit_tables_build();
void board_distance_table_build();
// Reads king_distance: build the distance table first.
void attack_tables_build();
