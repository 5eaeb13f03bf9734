#include "eval/activity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "eval/weights.h"
#include "position/tables.h"

namespace {

// Attack weight by the number of pieces reaching the king's surroundings:
// a lone attacker weighs nothing.
constexpr int32_t eval_king_attack_weight[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                                 254, 255, 256, 256, 256, 256, 256, 256};

// Cells a slider reaches along one direction: every empty cell, plus the
// cell that ends the walk when the table says so (an enemy man). The
// off-board marker ends every walk. The step is a constant, so each
// direction's walk compiles to its own short loop.
template <int step>
inline int ray_mobility(const int32_t* cells, const int32_t* table, int from) {
  int to = from + step;
  int m = 0;
  while (cells[to] == piece_empty) {
    ++m;
    to += step;
  }
  return m + table[cells[to]];
}

template <int... steps>
inline int slider_mobility(const int32_t* cells, const int32_t* table, int from) {
  return (ray_mobility<steps>(cells, table, from) + ...);
}

inline int bishop_mobility(const int32_t* cells, const int32_t* table, int from) {
  return slider_mobility<-17, -15, 15, 17>(cells, table, from);
}

inline int rook_mobility(const int32_t* cells, const int32_t* table, int from) {
  return slider_mobility<-16, -1, 1, 16>(cells, table, from);
}

inline int knight_mobility(const int32_t* cells, const int32_t* table, int from) {
  return table[cells[from - 33]] + table[cells[from - 31]] + table[cells[from - 18]] +
         table[cells[from - 14]] + table[cells[from + 14]] + table[cells[from + 18]] +
         table[cells[from + 31]] + table[cells[from + 33]];
}

// Rook file terms: the rook's own pawns on its file, an open file, and the
// file of an enemy king that faces a queen and another piece.
inline int rook_file_opening(const board& b, const material_entry& material, int colour, int file,
                             int& endgame) {
  const int enemy = colour ^ 1;
  if (b.pawn_ranks[colour][file]) {
    endgame -= 10;
    return -10;
  }
  int opening = 0;
  if (b.pawn_ranks[enemy][file] == 0) {
    opening += 10;
    endgame += 10;
  }
  if (material.side_flags[enemy] & material_side_king_danger) {
    const int gap = file - square_file(b.piece_list[enemy][0]);
    if (gap == 0) {
      opening += 20;
    } else if (gap == 1 || gap == -1) {
      opening += 10;
    }
  }
  return opening;
}

// A rook or queen on the seventh rank counts when the enemy still has pawns
// on its second rank or its king is shut on the eighth.
inline bool seventh_rank_counts(const board& b, const pawn_entry& pawns, int colour, int square) {
  const int enemy = colour ^ 1;
  return square_relative_row(square, colour) == 10 &&
         ((pawns.side_flags[enemy] & pawn_side_on_second_rank) ||
          square_relative_row(b.piece_list[enemy][0], colour) == 11);
}

// One colour's activity terms. The piece list holds the king first, then
// the pieces by non-increasing code: queens, rooks, bishops, knights. Each
// kind is taken in one run of the list, the run ending at the first man of
// another kind (the end of the list is square 0, which holds the off-board
// marker).
inline void colour_activity(const board& b, const material_entry& material,
                            const pawn_entry& pawns, int colour, int& op, int& eg) {
  const int32_t* cells = b.cells;
  const int32_t* table = eval_mobility_table[colour];
  const int colour_bit = colour + 1;
  const int32_t* list = b.piece_list[colour] + 1;
  for (; cells[*list] == (kind_queen | colour_bit); ++list) {
    const int square = *list;
    const int m = bishop_mobility(cells, table, square) + rook_mobility(cells, table, square) - 13;
    op += m;
    eg += 2 * m;
    if (seventh_rank_counts(b, pawns, colour, square)) {
      op += 10;
      eg += 20;
    }
  }
  for (; cells[*list] == (kind_rook | colour_bit); ++list) {
    const int square = *list;
    const int m = rook_mobility(cells, table, square) - 7;
    op += 2 * m;
    eg += 4 * m;
    op += rook_file_opening(b, material, colour, square_file(square), eg);
    if (seventh_rank_counts(b, pawns, colour, square)) {
      op += 20;
      eg += 40;
    }
  }
  for (; cells[*list] == (kind_bishop | colour_bit); ++list) {
    const int m = bishop_mobility(cells, table, *list) - 6;
    op += 5 * m;
    eg += 5 * m;
  }
  for (; cells[*list] == (kind_knight | colour_bit); ++list) {
    const int m = knight_mobility(cells, table, *list) - 4;
    op += 4 * m;
    eg += 4 * m;
  }
  assert(*list == 0);
}

}  // namespace

void eval_piece_activity(const board& b, const material_entry& material, const pawn_entry& pawns,
                         int64_t& opening, int64_t& endgame) {
  int op[2] = {0, 0};
  int eg[2] = {0, 0};
  colour_activity(b, material, pawns, colour_white, op[0], eg[0]);
  colour_activity(b, material, pawns, colour_black, op[1], eg[1]);
  const int32_t weight = eval_weights.piece_activity_weight;
  opening += eval_scale(op[0] - op[1], weight);
  endgame += eval_scale(eg[0] - eg[1], weight);
}

namespace {

// True when the enemy piece of attack kind `kind` (knight 0, bishop 1, rook
// 2, queen 3) on `from` reaches a square next to `king`: one of its
// king-zone displacements lands on the board, a slider's path to it being
// empty.
template <int kind>
inline bool reaches_king_zone(const int32_t* cells, int from, int king) {
  for (const int* reach = king_zone_reach[kind][king - from + delta_offset]; *reach; ++reach) {
    const int target = from + *reach;
    if constexpr (kind != 0) {
      const int step = delta_line_step[*reach + delta_offset];
      int cell = from + step;
      while (cell != target && cells[cell] == piece_empty) cell += step;
      if (cell != target) continue;
    }
    if (square_on_board(target)) return true;
  }
  return false;
}

// Counts the run of enemy pieces of one kind at the front of `list` that
// reach the king's surroundings; returns the list past the run. The count
// is kept in a local and added once, so the loop stores nothing.
template <int kind>
inline const int32_t* count_attackers(const int32_t* cells, const int32_t* list, int code,
                                      int king, int& attackers, int& units) {
  int count = 0;
  for (; cells[*list] == code; ++list) count += reaches_king_zone<kind>(cells, *list, king);
  attackers += count;
  units += count * eval_king_attack_units[code];
  return list;
}

// Penalty for the enemy pieces bearing on the squares around the king. The
// enemy's pieces come in runs by kind, as in colour_activity.
inline int king_attackers(const board& b, int colour) {
  const int32_t* cells = b.cells;
  const int king = b.piece_list[colour][0];
  const int enemy_bit = (colour ^ 1) + 1;
  int attackers = 0;
  int units = 0;
  const int32_t* list = b.piece_list[colour ^ 1] + 1;
  list = count_attackers<3>(cells, list, kind_queen | enemy_bit, king, attackers, units);
  list = count_attackers<2>(cells, list, kind_rook | enemy_bit, king, attackers, units);
  list = count_attackers<1>(cells, list, kind_bishop | enemy_bit, king, attackers, units);
  list = count_attackers<0>(cells, list, kind_knight | enemy_bit, king, attackers, units);
  assert(*list == 0);
  return -20 * eval_king_attack_weight[attackers] * units / 256;
}

// Shelter of one file by the own pawn bits on it (bit 0 = first rank): the
// lowest pawn's rank q (8 for none) gives 36 - (8 - q)^2, 0 for a pawn on
// the second rank up to 36 for none.
constexpr auto shelter_by_pawns = [] {
  std::array<int, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    const int rank = bits ? 1 + std::countr_zero(static_cast<unsigned>(bits)) : 8;
    table[bits] = 36 - (8 - rank) * (8 - rank);
  }
  return table;
}();

// Storm of one file by the enemy pawn bits on it (in the enemy's ranks):
// its most advanced pawn on rank 4, 5 or 6 gives 10, 30 or 60.
constexpr auto storm_by_pawns = [] {
  std::array<int, 256> table{};
  for (int bits = 1; bits < 256; ++bits) {
    const int rank = 8 - std::countl_zero(static_cast<uint8_t>(bits));
    table[bits] = rank == 4 ? 10 : rank == 5 ? 30 : rank == 6 ? 60 : 0;
  }
  return table;
}();

// What a king whose three files are fully sheltered (shelter sum 0) counts:
// 11, the smallest shelter of a single file.
constexpr int full_shelter = 11;

inline int shelter(const board& b, int colour, int file, int mask) {
  return shelter_by_pawns[b.pawn_ranks[colour][file] & mask];
}

inline int storm(const board& b, int colour, int file) {
  return storm_by_pawns[b.pawn_ranks[colour ^ 1][file]];
}

// Shelter and storm of a king on `file` (and of its neighbours on the
// board), twice for the king's own file.
inline int shelter_storm(const board& b, int colour, int file, int mask) {
  int value = 2 * shelter(b, colour, file, mask);
  if (file > 4) value += shelter(b, colour, file - 1, mask);
  if (file < 11) value += shelter(b, colour, file + 1, mask);
  if (value == 0) value = full_shelter;
  value += storm(b, colour, file);
  if (file > 4) value += storm(b, colour, file - 1);
  if (file < 11) value += storm(b, colour, file + 1);
  return value;
}

// The king's shelter now, averaged with the best it can still castle into.
inline int king_shelter(const board& b, int colour) {
  const int king = b.piece_list[colour][0];
  const int current =
      shelter_storm(b, colour, square_file(king), rank_mask_from[square_relative_row(king, colour)]);
  int best = current;
  // No value of shelter_storm lies below 11: a shelter sum that is not 0
  // is at least 11, one that is 0 counts as 11, and storms only add. A king
  // at 11 already gains nothing from castling.
  if (current > full_shelter) {
    const int rights = b.castle_rights >> (2 * colour);
    if (rights & castle_white_king_side) best = std::min(best, shelter_storm(b, colour, 10, 0xff));
    if (rights & castle_white_queen_side) best = std::min(best, shelter_storm(b, colour, 5, 0xff));
  }
  return -((current + best) / 2);
}

}  // namespace

namespace {

// One king's danger, for a side that faces a queen and another piece.
inline int king_danger(const board& b, const material_entry& material, int colour) {
  if (!(material.side_flags[colour] & material_side_king_danger)) return 0;
  return king_attackers(b, colour) + king_shelter(b, colour);
}

}  // namespace

void eval_king_danger(const board& b, const material_entry& material, int64_t& opening) {
  const int white = king_danger(b, material, colour_white);
  const int black = king_danger(b, material, colour_black);
  opening += eval_scale(white - black, eval_weights.king_safety_weight);
}

namespace {

// A square named by file and rank (0 = a-file, 0 = first rank) from the
// colour's side of the board.
constexpr int relative_square(int colour, int file, int rank) {
  return square_make(4 + file, (4 + rank) ^ rank_flip[colour]);
}

inline int relative_cell(const int32_t* cells, int colour, int file, int rank) {
  return cells[relative_square(colour, file, rank)];
}

// Penalties (opening, endgame) for the bishops of one colour caught in the
// fixed patterns; the squares are mirrored by rank for black.
inline void bishop_trap_penalties(const int32_t* cells, int colour, int& opening, int& endgame) {
  const int enemy = colour ^ 1;
  const int bishop = piece_codes12[4 + colour];
  const int pawn = pawn_code[colour];
  const int enemy_pawn = pawn_code[enemy];
  auto at = [cells, colour](int file, int rank) { return relative_cell(cells, colour, file, rank); };

  // Bishops shut in behind an enemy pawn on the edge.
  if ((at(0, 6) == bishop && at(1, 5) == enemy_pawn) ||
      (at(1, 7) == bishop && at(2, 6) == enemy_pawn)) {
    opening -= 100;
    endgame -= 100;
  }
  if ((at(7, 6) == bishop && at(6, 5) == enemy_pawn) ||
      (at(6, 7) == bishop && at(5, 6) == enemy_pawn)) {
    opening -= 100;
    endgame -= 100;
  }
  if (at(0, 5) == bishop && at(1, 4) == enemy_pawn) {
    opening -= 50;
    endgame -= 50;
  }
  if (at(7, 5) == bishop && at(6, 4) == enemy_pawn) {
    opening -= 50;
    endgame -= 50;
  }
  // A centre pawn blocked in front of its undeveloped bishop.
  if (at(3, 1) == pawn && at(3, 2) != piece_empty && at(2, 0) == bishop) opening -= 50;
  if (at(4, 1) == pawn && at(4, 2) != piece_empty && at(5, 0) == bishop) opening -= 50;
}

// Penalty for a rook of one colour shut in the corner by its own king.
inline void rook_trap_penalties(const int32_t* cells, int colour, int& opening) {
  const int king = piece_codes12[10 + colour];
  const int rook = piece_codes12[6 + colour];
  auto at = [cells, colour](int file, int rank) { return relative_cell(cells, colour, file, rank); };
  if ((at(2, 0) == king || at(1, 0) == king) &&
      (at(0, 0) == rook || at(0, 1) == rook || at(1, 0) == rook)) {
    opening -= 50;
  }
  if ((at(5, 0) == king || at(6, 0) == king) &&
      (at(7, 0) == rook || at(7, 1) == rook || at(6, 0) == rook)) {
    opening -= 50;
  }
}

// Every bishop pattern needs a bishop of the colour it penalises, every
// rook pattern a rook and the king on the colour's first rank.
inline void trap_penalties(const board& b, int colour, int& opening, int& endgame) {
  if (b.kind_count[4 + colour]) bishop_trap_penalties(b.cells, colour, opening, endgame);
  if (b.kind_count[6 + colour] && square_relative_row(b.piece_list[colour][0], colour) == 4) {
    rook_trap_penalties(b.cells, colour, opening);
  }
}

}  // namespace

void eval_trap_patterns(const board& b, int64_t& opening, int64_t& endgame) {
  int op[2] = {0, 0};
  int eg[2] = {0, 0};
  trap_penalties(b, colour_white, op[0], eg[0]);
  trap_penalties(b, colour_black, op[1], eg[1]);
  opening += op[0] - op[1];
  endgame += eg[0] - eg[1];
}
