/*
 * Makes and takes back moves by combining three one-man changes: remove, place and relocate.
 * move_play first saves in the record what cannot be recomputed, then updates turn, rights,
 * en-passant square and clocks, and last moves the men with the updating variants. move_take_back
 * runs the men's changes backwards with the plain variants and copies sums and keys from the
 * record. Cells, lists, list_index and counts must agree after each primitive, and list order is
 * restored too, because the saved list positions depend on it.
 */
#include "position/make_move.h"

#include <cassert>

#include "eval/psq.h"
#include "position/keys.h"
#include "position/notation.h"
#include "position/tables.h"

namespace {

inline const psq_pair& psq(int piece, int square) {
  return eval_psq_table[piece_index12[piece]][square_to_index64[square]];
}

inline void sums_add(board& b, int piece, int square) {
  const psq_pair& value = psq(piece, square);
  b.pst_opening += value.opening;
  b.pst_endgame += value.endgame;
}

inline void sums_sub(board& b, int piece, int square) {
  const psq_pair& value = psq(piece, square);
  b.pst_opening -= value.opening;
  b.pst_endgame -= value.endgame;
}

inline int pawn_rank_bit(int colour, int square) {
  return rank_mask_bit[square_row(square) ^ rank_flip[colour]];
}

// XOR lets one call both set and clear the bit. It relies on no two pawns of a colour sharing a
// square.
inline void pawn_rank_toggle(board& b, int colour, int square) {
  b.pawn_ranks[colour][square_file(square)] ^= pawn_rank_bit(colour, square);
}

}  // namespace

namespace {

// The three one-man changes, with `update` fixed where they are used, so
// that making and taking back a move carry no tests of it.
template <bool update>
inline void remove_man(board& b, int square, int piece) {
  const int index12 = piece_index12[piece];
  const int position = b.list_index[square];
  const int colour = piece_colour(piece);
  b.cells[square] = piece_empty;
  b.list_index[square] = -1;

  const bool pawn = piece_is_pawn(piece);
  int32_t* list = pawn ? b.pawn_list[colour] : b.piece_list[colour];
  int32_t& count = pawn ? b.pawn_count[colour] : b.piece_count[colour];
  const int last = count - 1;
  // Closes the gap by shifting instead of swapping in the last man, so the others keep their
  // order. Removing position 0 of three men moves positions 1 and 2 to 0 and 1, and list_index
  // follows.
  for (int i = position; i < last; ++i) {
    list[i] = list[i + 1];
    b.list_index[list[i]] = i;
  }
  list[last] = 0;
  count = last;
  if (pawn) pawn_rank_toggle(b, colour, square);

  --b.men_total;
  --b.kind_count[index12];

  if (update) {
    sums_sub(b, piece, square);
    const uint64_t key = board_piece_key(piece, square);
    b.key ^= key;
    if (pawn) b.pawn_key ^= key;
    // The count is already lowered, so it names the step of the man that left: going from 2 to 1
    // toggles step 1.
    b.material_key ^= board_material_step_key(index12, b.kind_count[index12]);
  }
}

template <bool update>
inline void place_man(board& b, int piece, int position, int square) {
  const int index12 = piece_index12[piece];
  const int colour = piece_colour(piece);
  b.cells[square] = piece;

  const bool pawn = piece_is_pawn(piece);
  int32_t* list = pawn ? b.pawn_list[colour] : b.piece_list[colour];
  int32_t& count = pawn ? b.pawn_count[colour] : b.piece_count[colour];
  const int n = count + 1;
  // The terminator moves up first, so the list needs room for one entry beyond its men.
  list[n] = 0;
  count = n;
  // Runs from the end down so that each entry is copied before it is overwritten; position must
  // lie between 0 and the old count.
  for (int i = n - 1; i > position; --i) {
    list[i] = list[i - 1];
    b.list_index[list[i]] = i;
  }
  list[position] = square;
  b.list_index[square] = position;
  if (pawn) pawn_rank_toggle(b, colour, square);

  ++b.men_total;
  ++b.kind_count[index12];

  if (update) {
    sums_add(b, piece, square);
    const uint64_t key = board_piece_key(piece, square);
    b.key ^= key;
    if (pawn) b.pawn_key ^= key;
    // The count is already raised, hence the minus 1: going from 1 to 2 toggles step 1, the same
    // step that remove_man toggles on the way back.
    b.material_key ^= board_material_step_key(index12, b.kind_count[index12] - 1);
  }
}

template <bool update>
inline void relocate_man(board& b, int from, int piece, int to) {
  const int position = b.list_index[from];
  const int colour = piece_colour(piece);
  // The origin is cleared before the target is written, so from may equal to, as when a Chess960
  // king castles from its target square. The sums and keys then cancel out as well. The material
  // key never changes here, since no count does.
  b.cells[from] = piece_empty;
  b.list_index[from] = -1;
  b.cells[to] = piece;
  b.list_index[to] = position;

  const bool pawn = piece_is_pawn(piece);
  if (pawn) {
    b.pawn_list[colour][position] = to;
    pawn_rank_toggle(b, colour, from);
    pawn_rank_toggle(b, colour, to);
  } else {
    b.piece_list[colour][position] = to;
  }

  if (update) {
    sums_add(b, piece, to);
    sums_sub(b, piece, from);
    const uint64_t key = board_piece_key(piece, to) ^ board_piece_key(piece, from);
    b.key ^= key;
    if (pawn) b.pawn_key ^= key;
  }
}

}  // namespace

void board_remove_piece(board& b, int square, int piece, bool update) {
  update ? remove_man<true>(b, square, piece) : remove_man<false>(b, square, piece);
}

void board_place_piece(board& b, int piece, int position, int square, bool update) {
  update ? place_man<true>(b, piece, position, square) : place_man<false>(b, piece, position, square);
}

void board_relocate_piece(board& b, int from, int piece, int to, bool update) {
  update ? relocate_man<true>(b, from, piece, to) : relocate_man<false>(b, from, piece, to);
}

namespace {

// The steps of castling and of a promotion, making and taking back, kept out
// of line so that the common moves carry neither their code nor their
// registers.
[[gnu::noinline]] void play_castle(board& b, int mover, int from, int to) {
  // The rook is lifted before the king moves, so in Chess960 the two may
  // swap squares or either may already stand on its target.
  const castle_targets target = castle_targets_of(mover, from, to);
  const int rook = kind_rook | (mover + 1);
  // Read before the removal, which sets list_index to -1. Reusing it keeps the rook's place in the
  // piece list.
  const int rook_position = b.list_index[to];
  remove_man<true>(b, to, rook);
  relocate_man<true>(b, from, b.cells[from], target.king);
  place_man<true>(b, rook, rook_position, target.rook);
}

[[gnu::noinline]] void play_promotion(board& b, take_back_record& record, int mover, int from, int to, move m) {
  // Saved before remove_man clears it; take_back_promotion puts the pawn back at this index.
  record.promoted_pawn_index = b.list_index[from];
  remove_man<true>(b, from, b.cells[from]);
  // The new piece goes after every piece whose code is not smaller.
  const int promoted = move_promotion_piece(m);
  const int32_t* list = b.piece_list[mover];
  int n = b.piece_count[mover];
  while (n > 0 && b.cells[list[n - 1]] < promoted) --n;
  place_man<true>(b, promoted, n, to);
  // Set for every promotion, even one that captures nothing.
  b.last_capture_square = to;
}

// Mirrors play_castle: the rook is lifted first, so the king can return even to the square the
// rook stood on. Keys and sums are left to move_take_back.
[[gnu::noinline]] void take_back_castle(board& b, int mover, int from, int to) {
  const castle_targets target = castle_targets_of(mover, from, to);
  const int rook = kind_rook | (mover + 1);
  const int king = kind_king | (mover + 1);
  const int rook_position = b.list_index[target.rook];
  remove_man<false>(b, target.rook, rook);
  relocate_man<false>(b, target.king, king, from);
  place_man<false>(b, rook, rook_position, to);
}

[[gnu::noinline]] void take_back_promotion(board& b, int pawn_index, int mover, int from, int to) {
  remove_man<false>(b, to, b.cells[to]);
  place_man<false>(b, pawn_code[mover], pawn_index, from);
}

}  // namespace

void move_play(board& b, take_back_record& record, move m) {
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  const int piece = b.cells[from];
  const int mover = b.side_to_move;
  const int kind = move_kind(m);

  record.ep_square = b.ep_square;
  record.last_capture_square = b.last_capture_square;
  record.pst_endgame = b.pst_endgame;
  record.key = b.key;
  record.pawn_key = b.pawn_key;
  record.material_key = b.material_key;
  record.castle_rights = b.castle_rights;
  record.halfmove_clock = b.halfmove_clock;
  record.pst_opening = b.pst_opening;
  record.side_to_move = mover;

  assert(b.key_count < key_stack_size);
  // The stack receives the key from before the move, so this must come ahead of the first key
  // change.
  b.key_stack[b.key_count++] = b.key;
  b.key ^= board_key_table[key_turn_index];

  b.side_to_move = mover ^ 1;
  record.captured = 0;

  // Both squares count: a move can drop rights by leaving a square or by landing on one. With
  // rights 15 and masks 15 and 13 the result is 13; the difference, 2, selects the table entry
  // holding just the lost right's key.
  const int rights = b.castle_rights & b.castle_keep_mask[from] & b.castle_keep_mask[to];
  b.key ^= castle_key_table[b.castle_rights ^ rights];
  b.castle_rights = rights;

  // The old square's key must go out before a new square is stored, or it would stay in the key
  // for good.
  if (b.ep_square) {
    b.key ^= board_ep_key(b.ep_square);
    b.ep_square = 0;
  }

  const bool pawn = piece_is_pawn(piece);
  if (pawn && (to - from == 32 || to - from == -32)) {
    const int enemy_pawn = pawn_code[mover ^ 1];
    // The square is recorded only when an enemy pawn stands beside the target, so other double
    // pushes leave no trace in the key. A push from 0x58 to 0x78 gives 0x68.
    if (b.cells[to - 1] == enemy_pawn || b.cells[to + 1] == enemy_pawn) {
      b.ep_square = (from + to) / 2;
      b.key ^= board_ep_key(b.ep_square);
    }
  }

  b.halfmove_clock = pawn ? 0 : b.halfmove_clock + 1;
  b.last_capture_square = 0;

  // Must return before the capture code: a castling move's target holds the mover's own rook,
  // which would be taken as captured.
  if (kind == move_kind_castle) {
    play_castle(b, mover, from, to);
    return;
  }

  // Flipping bit 16 steps one row back toward the capturing pawn's side for either colour: 0x98
  // gives 0x88, and 0x68 gives 0x78.
  const int capture_square = kind == move_kind_en_passant ? to ^ 16 : to;
  const int captured = b.cells[capture_square];
  if (captured != piece_empty) {
    record.captured_index = b.list_index[capture_square];
    record.captured_piece = captured;
    record.capture_square = capture_square;
    record.captured = 1;
    // The captured man leaves before the mover arrives, because relocate_man would overwrite the
    // cell without touching the enemy's list.
    remove_man<true>(b, capture_square, captured);
    b.halfmove_clock = 0;
    b.last_capture_square = to;
  }

  if (kind == move_kind_promotion) {
    play_promotion(b, record, mover, from, to, m);
    return;
  }

  relocate_man<true>(b, from, piece, to);
}

void move_take_back(board& b, const take_back_record& record, move m) {
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  const int mover = record.side_to_move;
  const int kind = move_kind(m);

  if (kind == move_kind_castle) {
    take_back_castle(b, mover, from, to);
  } else {
    if (kind == move_kind_promotion) {
      take_back_promotion(b, record.promoted_pawn_index, mover, from, to);
    } else {
      relocate_man<false>(b, to, b.cells[to], from);
    }
    // Comes after the mover has left, since an ordinary capture puts the captured man back on that
    // same square.
    if (record.captured) {
      place_man<false>(b, record.captured_piece, record.captured_index, record.capture_square);
    }
  }

  // Lowering the count is enough to pop the key; the next move_play overwrites the entry.
  --b.key_count;
  b.side_to_move = record.side_to_move;
  b.castle_rights = record.castle_rights;
  b.ep_square = record.ep_square;
  b.halfmove_clock = record.halfmove_clock;
  b.last_capture_square = record.last_capture_square;
  b.pst_opening = record.pst_opening;
  b.pst_endgame = record.pst_endgame;
  b.key = record.key;
  b.pawn_key = record.pawn_key;
  b.material_key = record.material_key;
}
