#include "position/movegen.h"

#include "position/attack.h"
#include "position/make_move.h"
#include "position/tables.h"

namespace {

// Relative rows of a pawn's second and seventh ranks.
constexpr int second_rank_row = 5;
constexpr int seventh_rank_row = 10;

inline int pawn_relative_row(int colour, int square) { return square_row(square) ^ rank_flip[colour]; }

// The moves of the side to move's pieces (king included), in piece-list
// and step order: captures, quiet moves or both, interleaved by direction.
template <bool captures, bool quiets>
void piece_moves(const board& b, move_list& list) {
  const int c = b.side_to_move;
  const int enemy_bit = (c ^ 1) + 1;
  const int32_t* cells = b.cells;
  for (const int32_t* p = b.piece_list[c]; *p; ++p) {
    const int from = *p;
    const int code = cells[from];
    const int origin = square_to_index64[from] << 6;
    const int* steps = piece_steps[code];
    if (code & kind_queen) {
      for (; *steps; ++steps) {
        const int step = *steps;
        int t = from + step;
        for (; cells[t] == piece_empty; t += step) {
          if (quiets) move_list_add(list, static_cast<move>(origin | square_to_index64[t]));
        }
        if (captures && (cells[t] & enemy_bit)) {
          move_list_add(list, static_cast<move>(origin | square_to_index64[t]));
        }
      }
    } else {
      for (; *steps; ++steps) {
        const int t = from + *steps;
        const int x = cells[t];
        if (x == piece_empty ? quiets : (captures && (x & enemy_bit))) {
          move_list_add(list, static_cast<move>(origin | square_to_index64[t]));
        }
      }
    }
  }
}

// The pawn captures toward the lower file, then the higher file.
inline void pawn_captures(const board& b, move_list& list, int pawn, int step, int enemy_bit) {
  if (b.cells[pawn + step - 1] & enemy_bit) movegen_add_pawn_move(list, pawn, pawn + step - 1);
  if (b.cells[pawn + step + 1] & enemy_bit) movegen_add_pawn_move(list, pawn, pawn + step + 1);
}

// The single push onto an empty square, then the double push from the
// second rank when both squares are empty.
inline void pawn_pushes(const board& b, move_list& list, int colour, int pawn, int step) {
  const int t = pawn + step;
  if (b.cells[t] != piece_empty) return;
  movegen_add_pawn_move(list, pawn, t);
  if (pawn_relative_row(colour, pawn) == second_rank_row && b.cells[t + step] == piece_empty) {
    move_list_add(list, move_make(square_to_index64[pawn], square_to_index64[t + step]));
  }
}

}  // namespace

void movegen_add_pawn_move(move_list& list, int from, int to) {
  const move m = move_make(square_to_index64[from], square_to_index64[to]);
  if (!square_on_last_rank[to]) {
    move_list_add(list, m);
    return;
  }
  move_list_add(list, m | 0xb000);  // queen
  move_list_add(list, m | 0x8000);  // knight
  move_list_add(list, m | 0xa000);  // rook
  move_list_add(list, m | 0x9000);  // bishop
}

void movegen_pieces_and_pawns(const board& b, move_list& list) {
  piece_moves<true, true>(b, list);
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  const int enemy_bit = (c ^ 1) + 1;
  for (const int32_t* p = b.pawn_list[c]; *p; ++p) {
    pawn_captures(b, list, *p, step, enemy_bit);
    pawn_pushes(b, list, c, *p, step);
  }
}

void movegen_en_passant(const board& b, move_list& list) {
  const int ep = b.ep_square;
  if (ep == 0) return;
  const int c = b.side_to_move;
  const int origin = ep - pawn_step[c];
  for (const int from : {origin + 1, origin - 1}) {
    if (b.cells[from] == pawn_code[c]) {
      move_list_add(list, move_make(square_to_index64[from], square_to_index64[ep], move_flag_en_passant));
    }
  }
}

move movegen_castle_move(const board& b, int wing) {
  const int c = b.side_to_move;
  const int slot = 2 * c + wing;
  if ((b.castle_rights & (1 << slot)) == 0) return move_none;
  const int king = b.piece_list[c][0];
  const int rook = b.castle_rook_square[slot];
  const castle_targets target = castle_targets_of(c, king, rook);

  // Every square the king or the rook passes or lands on is empty, but for
  // the two of them.
  if (king != target.king) {
    const int step = target.king > king ? 1 : -1;
    for (int s = king + step;; s += step) {
      if (s != rook && b.cells[s] != piece_empty) return move_none;
      if (s == target.king) break;
    }
  }
  if (rook != target.rook) {
    const int step = target.rook > rook ? 1 : -1;
    for (int s = rook + step;; s += step) {
      if (s != king && b.cells[s] != piece_empty) return move_none;
      if (s == target.rook) break;
    }
  }
  // No square the king passes or lands on is attacked, tested with king and
  // rook still home; the king's own square is not tested.
  if (king != target.king) {
    const int step = target.king > king ? 1 : -1;
    for (int s = king + step;; s += step) {
      if (attack_square_by_colour(b, c ^ 1, s)) return move_none;
      if (s == target.king) break;
    }
  }
  return move_make(square_to_index64[king], square_to_index64[rook], move_flag_castle);
}

void movegen_castles(const board& b, move_list& list) {
  for (int wing = 0; wing < 2; ++wing) {
    const move m = movegen_castle_move(b, wing);
    if (m != move_none) move_list_add(list, m);
  }
}

void movegen_pseudo_all(const board& b, move_list& list) {
  list.count = 0;
  movegen_pieces_and_pawns(b, list);
  movegen_en_passant(b, list);
  movegen_castles(b, list);
}

void movegen_tactical(const board& b, move_list& list) {
  piece_moves<true, false>(b, list);
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  const int enemy_bit = (c ^ 1) + 1;
  for (const int32_t* p = b.pawn_list[c]; *p; ++p) {
    pawn_captures(b, list, *p, step, enemy_bit);
    if (pawn_relative_row(c, *p) == seventh_rank_row && b.cells[*p + step] == piece_empty) {
      movegen_add_pawn_move(list, *p, *p + step);
    }
  }
}

void movegen_quiet(const board& b, move_list& list) {
  piece_moves<false, true>(b, list);
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  for (const int32_t* p = b.pawn_list[c]; *p; ++p) {
    if (pawn_relative_row(c, *p) != seventh_rank_row) pawn_pushes(b, list, c, *p, step);
  }
}
