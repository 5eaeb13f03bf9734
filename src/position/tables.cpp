/*
 * Fills the lookup tables that spare other code from computing board geometry. Each builder resets
 * or overwrites its own tables, so running it again gives the same result. The one link between
 * builders is king_distance, which the king-zone part of attack_tables_build reads, so the
 * distance table must be built before it.
 */
#include "position/tables.h"

#include <algorithm>
#include <cstdlib>

int square_to_index64[256];
uint8_t square_on_last_rank[256];

int piece_index12[256];
int piece_order6[256];
const int* piece_steps[256];

int rank_mask_bit[16];
int rank_mask_below[16];
int rank_mask_upto[16];
int rank_mask_above[16];
int rank_mask_from[16];
int rank_mask_next1[16];
int rank_mask_next2[16];
int rank_mask_next3[16];
int rank_mask_lowest[256];
int rank_mask_highest[256];
int rank_mask_count[256];
int rank_mask_reversed[256];

int king_distance[delta_table_size];

int delta_attack_mask[delta_table_size];
int delta_step[delta_table_size];
int delta_line_step[delta_table_size];
int step_slider_mask[2 * step_slider_offset + 1];
int piece_attack_kind[256];
int king_zone_reach[4][delta_table_size][3];
int king_zone_count[4][delta_table_size];

void board_square_tables_build() {
  std::fill(std::begin(square_to_index64), std::end(square_to_index64), -1);
  for (int i = 0; i < 64; ++i) square_to_index64[index64_to_square[i]] = i;
  for (int s = 0; s < 256; ++s) {
    const int row = square_row(s);
    square_on_last_rank[s] = square_on_board(s) && (row == 4 || row == 11);
  }
}

void board_piece_tables_build() {
  std::fill(std::begin(piece_index12), std::end(piece_index12), -1);
  std::fill(std::begin(piece_order6), std::end(piece_order6), -1);
  std::fill(std::begin(piece_steps), std::end(piece_steps), nullptr);
  for (int i = 0; i < 12; ++i) {
    piece_index12[piece_codes12[i]] = i;
    // The codes come in white and black pairs, so halving the index drops the colour: 6 and 7, the
    // rooks, both give 3.
    piece_order6[piece_codes12[i]] = i >> 1;
  }
  for (int colour_bit : {colour_bit_white, colour_bit_black}) {
    piece_steps[kind_knight | colour_bit] = knight_steps;
    piece_steps[kind_bishop | colour_bit] = bishop_steps;
    piece_steps[kind_rook | colour_bit] = rook_steps;
    piece_steps[kind_queen | colour_bit] = queen_steps;
    piece_steps[kind_king | colour_bit] = king_steps;
  }
}

void board_pawn_bit_tables_build() {
  for (int* table : {rank_mask_bit, rank_mask_below, rank_mask_upto, rank_mask_above,
                     rank_mask_from, rank_mask_next1, rank_mask_next2, rank_mask_next3}) {
    std::fill(table, table + 16, 0);
  }
  for (int r = 4; r <= 11; ++r) {
    // For row 5, b is 2, which makes below 0x01, upto 0x03, above 0xfc and from 0xfe.
    const int b = 1 << (r - 4);
    rank_mask_bit[r] = b;
    rank_mask_below[r] = b - 1;
    rank_mask_upto[r] = b | (b - 1);
    rank_mask_above[r] = (b | (b - 1)) ^ 0xff;
    rank_mask_from[r] = rank_mask_above[r] | b;
  }
  // Rows 12..14 are off the board and have no bit.
  for (int r = 4; r <= 11; ++r) {
    // The bits of higher rows must already be in place, hence the separate loop; row 10 gets 0x80
    // in all three masks.
    rank_mask_next1[r] = rank_mask_bit[r + 1];
    rank_mask_next2[r] = rank_mask_next1[r] | rank_mask_bit[r + 2];
    rank_mask_next3[r] = rank_mask_next2[r] | rank_mask_bit[r + 3];
  }
  for (int m = 0; m < 256; ++m) {
    int lowest = 11, highest = 4, count = 0, reversed = 0;
    for (int r = 4; r <= 11; ++r) {
      if (!(m & rank_mask_bit[r])) continue;
      lowest = std::min(lowest, r);
      highest = std::max(highest, r);
      ++count;
      // XOR with 15 swaps rows 4 and 11, 5 and 10, and so on: mask 0x12, rows 5 and 8, becomes
      // 0x48.
      reversed |= rank_mask_bit[r ^ 15];
    }
    rank_mask_lowest[m] = lowest;
    rank_mask_highest[m] = highest;
    rank_mask_count[m] = count;
    rank_mask_reversed[m] = reversed;
  }
}

void board_distance_table_build() {
  std::fill(std::begin(king_distance), std::end(king_distance), -1);
  for (int dr = -7; dr <= 7; ++dr) {
    for (int df = -7; df <= 7; ++df) {
      // With df within -7..7 no two (dr, df) pairs share an index, and the extremes land on 0 and
      // 238.
      king_distance[16 * dr + df + delta_offset] = std::max(std::abs(dr), std::abs(df));
    }
  }
}

namespace {

void king_zone_record(int kind, int j, int displacement) {
  int& count = king_zone_count[kind][j];
  int* reach = king_zone_reach[kind][j];
  // Many square pairs share one difference, so repeats are dropped; the limit of two leaves the
  // third slot for the ending 0.
  if (count == 2 || std::find(reach, reach + count, displacement) != reach + count) return;
  reach[count++] = displacement;
}

bool next_to_king(int king, int target) {
  return king_distance[king - target + delta_offset] == 1;
}

// The first two distinct displacements of each piece kind that reach a square
// next to the king, for every (king, attacker) pair in ascending cell order.
void king_zone_tables_build() {
  std::fill(&king_zone_count[0][0], &king_zone_count[0][0] + 4 * delta_table_size, 0);
  const int* slider_steps[4] = {nullptr, bishop_steps, rook_steps, queen_steps};
  for (int king : index64_to_square) {
    for (int attacker : index64_to_square) {
      // The key is the difference alone, so an entry gathers displacements from all pairs sharing
      // it. At difference 32 a knight gets 33 from a1 against a king on a3, then 31 from b1
      // against b3. A stored displacement may therefore leave the board for a given attacker, as
      // 33 does from h1.
      const int j = king - attacker + delta_offset;
      for (const int* e = knight_steps; *e; ++e) {
        if (square_on_board(attacker + *e) && next_to_king(king, attacker + *e)) {
          king_zone_record(0, j, *e);
        }
      }
      for (int kind = 1; kind < 4; ++kind) {
        for (const int* d = slider_steps[kind]; *d; ++d) {
          for (int t = attacker + *d; square_on_board(t); t += *d) {
            if (next_to_king(king, t)) {
              king_zone_record(kind, j, t - attacker);
              // Only the nearest such square on each ray is kept; men standing in between are not
              // considered.
              break;
            }
          }
        }
      }
    }
  }
  for (int kind = 0; kind < 4; ++kind) {
    for (int j = 0; j < delta_table_size; ++j) {
      king_zone_reach[kind][j][king_zone_count[kind][j]] = 0;
    }
  }
}

void slider_lines_build(const int* steps, int slider_bit) {
  for (const int* d = steps; *d; ++d) {
    step_slider_mask[*d + step_slider_offset] |= slider_bit;
    for (int k = 1; k <= 7; ++k) {
      const int j = k * *d + delta_offset;
      // Bits are ORed in because short differences are shared: 17 ends up with the bishop, king
      // and white pawn bits. Seven steps of 17 make 119, the last valid difference.
      delta_attack_mask[j] |= slider_bit;
      delta_line_step[j] = *d;
      delta_step[j] = *d;
    }
  }
}

}  // namespace

void attack_tables_build() {
  for (int* table : {delta_attack_mask, delta_step, delta_line_step}) {
    std::fill(table, table + delta_table_size, 0);
  }
  std::fill(std::begin(step_slider_mask), std::end(step_slider_mask), 0);

  delta_attack_mask[-17 + delta_offset] |= kind_black_pawn;
  delta_attack_mask[-15 + delta_offset] |= kind_black_pawn;
  delta_attack_mask[15 + delta_offset] |= kind_white_pawn;
  delta_attack_mask[17 + delta_offset] |= kind_white_pawn;
  for (const int* e = knight_steps; *e; ++e) {
    delta_attack_mask[*e + delta_offset] |= kind_knight;
    // Only delta_step gets the jump; delta_line_step stays 0, which tells see_list_add_hidden that
    // no line runs behind a knight.
    delta_step[*e + delta_offset] = *e;
  }
  // Queens need no pass of their own, as their code holds both slider bits.
  slider_lines_build(bishop_steps, kind_bishop);
  slider_lines_build(rook_steps, kind_rook);
  for (const int* d = king_steps; *d; ++d) delta_attack_mask[*d + delta_offset] |= kind_king;

  std::fill(std::begin(piece_attack_kind), std::end(piece_attack_kind), -1);
  for (int colour_bit : {colour_bit_white, colour_bit_black}) {
    // These numbers are the first index of king_zone_reach and king_zone_count.
    piece_attack_kind[kind_knight | colour_bit] = 0;
    piece_attack_kind[kind_bishop | colour_bit] = 1;
    piece_attack_kind[kind_rook | colour_bit] = 2;
    piece_attack_kind[kind_queen | colour_bit] = 3;
  }

  king_zone_tables_build();
}
