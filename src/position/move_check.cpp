/*
 * Decides whether one move code is legal by testing it in stages. Cheap checks on the origin,
 * flags and target come first, then the rules for castling, pawns or other pieces. A move that
 * passes is played, tested for king safety and taken back, so it must already meet move_play's
 * preconditions by then.
 */
#include "position/move_check.h"

#include <algorithm>

#include "position/attack.h"
#include "position/make_move.h"
#include "position/tables.h"

namespace {

bool leaves_king_safe(board& b, move m) {
  take_back_record record;
  move_play(b, record, m);
  // After move_play the side to move is the enemy, so the opponent tested here is the mover.
  const bool safe = attack_opponent_king_safe(b);
  move_take_back(b, record, m);
  return safe;
}

bool castle_fits(const board& b, int from, int to) {
  const int colour = b.side_to_move;
  const int slot = 2 * colour + (to > from ? 0 : 1);
  if (!(b.castle_rights & (1 << slot)) || b.castle_rook_square[slot] != to) return false;
  if (b.cells[to] != (kind_rook | (colour + 1))) return false;

  const int base = colour == colour_white ? 0x40 : 0xb0;
  const int king_target = base | (to > from ? 10 : 6);
  const int rook_target = base | (to > from ? 9 : 7);
  // Every square the king or the rook crosses or lands on is empty but for
  // the two of them.
  const int low = std::min({from, to, king_target, rook_target});
  const int high = std::max({from, to, king_target, rook_target});
  for (int s = low; s <= high; ++s) {
    if (s != from && s != to && b.cells[s] != piece_empty) return false;
  }
  // The king may not castle out of, through or into check as the board
  // stands; its landing square is tested again after the move, when the
  // castling rook no longer shields it.
  const int enemy = colour ^ 1;
  if (attack_square_by_colour(b, enemy, from)) return false;
  const int step = king_target > from ? 1 : -1;
  // A king already on its target square skips this loop; only its origin is tested.
  for (int s = from; s != king_target;) {
    s += step;
    if (attack_square_by_colour(b, enemy, s)) return false;
  }
  return true;
}

bool pawn_move_fits(const board& b, move m, int from, int to) {
  const int colour = b.side_to_move;
  const int step = pawn_step[colour];
  const int kind = move_kind(m);
  if ((kind == move_kind_promotion) != (square_on_last_rank[to] != 0)) return false;
  const int d = to - from;
  const bool diagonal = d == step - 1 || d == step + 1;
  // Decided before the ordinary diagonal rule, which would reject it because the target square is
  // empty.
  if (kind == move_kind_en_passant) return diagonal && to == b.ep_square;
  if (diagonal) return b.cells[to] != piece_empty;
  if (d == step) return b.cells[to] == piece_empty;
  if (d == 2 * step) {
    return (square_row(from) ^ rank_flip[colour]) == 5 && b.cells[from + step] == piece_empty &&
           b.cells[to] == piece_empty;
  }
  return false;
}

}  // namespace

bool move_check_legal(board& b, move m) {
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  const int piece = b.cells[from];
  const int own_bit = b.side_to_move + 1;
  const int kind = move_kind(m);
  // An empty origin fails too, as own_bit is 1 or 2 and an empty cell has no colour bit.
  if ((piece & colour_bits) != own_bit) return false;
  if (kind != move_kind_promotion && move_promotion_index(m) != 0) return false;

  if (kind == move_kind_castle) {
    return piece_is_king(piece) && castle_fits(b, from, to) && leaves_king_safe(b, m);
  }
  const int target = b.cells[to];
  // Castling had to be settled above, since its target holds an own rook.
  if ((target & colour_bits) == own_bit || piece_is_king(target)) return false;
  if (piece_is_pawn(piece)) {
    if (!pawn_move_fits(b, m, from, to)) return false;
  } else {
    if (kind != move_kind_normal) return false;
    if (!(delta_attack_mask[to - from + delta_offset] & piece)) return false;
    if (!attack_path_clear(b, from, to)) return false;
  }
  return leaves_king_safe(b, m);
}
