/*
 * Builds a position record in two stages: the FEN fields fill the cells and the state, then
 * board_init_list derives lists, counts, sums and keys from them. The field readers pass a cursor
 * along: each gets an index into the text and returns where it stopped. Placement has to come
 * first because the castling and en-passant readers test the cells, and the side to move must be
 * known before the en-passant field. Piece and pawn lists end at the first 0, and walks such as
 * the one in pst_sum rely on that.
 */
#include "position/board.h"

#include <algorithm>
#include <cstring>

#include "eval/psq.h"
#include "frontend/util.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/tables.h"

board game_board;

void board_reset(board& b) {
  std::fill(std::begin(b.cells), std::end(b.cells), piece_off_board);
  // Only the 64 real squares become empty. The cells around them keep piece_off_board, so a step
  // over the edge reads a value that is neither empty nor a man.
  for (int s : index64_to_square) b.cells[s] = piece_empty;
  std::fill(std::begin(b.castle_rook_square), std::end(b.castle_rook_square), 0);
  std::fill(std::begin(b.castle_keep_mask), std::end(b.castle_keep_mask), castle_all);
  // -1 is no colour: the side must be set before it is used as an index, as fen_read_en_passant
  // does.
  b.side_to_move = -1;
  b.castle_rights = 0;
  b.ep_square = 0;
  b.halfmove_clock = 0;
}

namespace {

// Being noreturn matters to the callers: fen_read_castling would otherwise go on with colour and
// column unset.
[[noreturn]] void bad_fen(int pos) { my_exit_error("board_from_fen(): bad FEN (pos=%d)\n", pos); }

[[noreturn]] void illegal_position() { my_exit_error("board_init_list(): illegal position\n"); }

// Reads the placement field from the start of the text; returns the index
// after the blank that ends it. king_square receives the square of the last
// 'K' and 'k' read (0 when a colour has none).
int fen_read_placement(board& b, const char* fen, int king_square[2]) {
  int pos = 0;
  for (int row = 11; row >= 4; --row) {
    int column = 4;
    while (column < 12) {
      const char c = fen[pos];
      if (c >= '1' && c <= '8') {
        // A digit may not run past the h file: after '5' the column is 9 and three squares are
        // left, so '4' is rejected.
        if (c - '0' > 12 - column) bad_fen(pos);
        column += c - '0';
      } else {
        // strchr also finds the terminating zero of piece_letters, so the end of the text is ruled
        // out first and counts as a bad letter.
        const char* letter = c ? std::strchr(piece_letters, c) : nullptr;
        if (!letter) bad_fen(pos);
        const int piece = piece_codes12[letter - piece_letters];
        const int square = square_make(column, row);
        b.cells[square] = piece;
        if (piece == white_king) king_square[colour_white] = square;
        if (piece == black_king) king_square[colour_black] = square;
        ++column;
      }
      ++pos;
    }
    if (fen[pos] != (row > 4 ? '/' : ' ')) bad_fen(pos);
    ++pos;
  }
  return pos;
}

// Reads the castling field at pos; returns the index after its blank.
int fen_read_castling(board& b, const char* fen, int pos, const int king_square[2]) {
  std::fill(std::begin(b.castle_rook_square), std::end(b.castle_rook_square), 0);
  std::fill(std::begin(b.castle_keep_mask), std::end(b.castle_keep_mask), castle_all);
  b.castle_rights = 0;
  if (fen[pos] == '-') {
    if (fen[pos + 1] != ' ') bad_fen(pos + 1);
    return pos + 2;
  }
  // The body runs at least once, so an empty field, with a blank where a letter belongs, ends in
  // bad_fen.
  do {
    char c = fen[pos];
    if (c == 'K') c = 'H';
    if (c == 'Q') c = 'A';
    if (c == 'k') c = 'h';
    if (c == 'q') c = 'a';
    int colour;
    int column;
    if (c >= 'A' && c <= 'H') {
      colour = colour_white;
      column = 4 + c - 'A';
    } else if (c >= 'a' && c <= 'h') {
      colour = colour_black;
      column = 4 + c - 'a';
    } else {
      bad_fen(pos);
    }
    const int home_row = colour == colour_white ? 4 : 11;
    const int king = king_square[colour];
    const int rook = square_make(column, home_row);
    const int rook_code = colour == colour_white ? white_rook : black_rook;
    // A right needs its king and rook in place: the king on its home row, on whatever file, and a
    // rook of the same colour on the named file. The square 0 means no king was read.
    if (!king || square_row(king) != home_row || b.cells[rook] != rook_code) bad_fen(pos);
    // King and rook share a row here, so the larger square is nearer the h file. A white rook on
    // a1 with the king on e1 gives slot 1 and bit 2, which is castle_white_queen_side.
    const int slot = 2 * colour + (rook > king ? 0 : 1);
    const int bit = 1 << slot;
    b.castle_rights |= bit;
    b.castle_rook_square[slot] = rook;
    // The masks are narrowed, not assigned, because the king's cell loses a bit for each of its
    // rights: with both white rights it goes from 15 to 14 to 12.
    b.castle_keep_mask[king] &= ~bit;
    b.castle_keep_mask[rook] &= ~bit;
    ++pos;
  } while (fen[pos] != ' ');
  return pos + 1;
}

// Reads the en-passant field at pos and keeps the square only when the
// capture is possible; returns the index after the field.
int fen_read_en_passant(board& b, const char* fen, int pos) {
  if (fen[pos] == '-') return pos + 1;
  if (fen[pos] < 'a' || fen[pos] > 'h') bad_fen(pos);
  const bool white = b.side_to_move == colour_white;
  if (fen[pos + 1] != (white ? '6' : '3')) bad_fen(pos + 1);
  const int square = square_make(4 + fen[pos] - 'a', white ? 9 : 6);
  // The square of the pawn that has just advanced two rows: for white to move and e6, this is e5.
  // Its neighbours d5 and f5 are where a capturing pawn must stand; beside an edge file the
  // neighbour is an off-board cell and matches no pawn. If the test fails, ep_square stays 0 and
  // the FEN is still accepted.
  const int stepped = square - pawn_step[b.side_to_move];
  const int own_pawn = pawn_code[b.side_to_move];
  if (b.cells[square] == piece_empty && b.cells[stepped] == pawn_code[b.side_to_move ^ 1] &&
      (b.cells[stepped - 1] == own_pawn || b.cells[stepped + 1] == own_pawn)) {
    b.ep_square = square;
  }
  return pos + 2;
}

// The leading digits of the clock, saturated at halfmove_clock_limit.
int fen_read_clock(const char* text) {
  int clock = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Capping at every digit keeps the value from overflowing however long the number is: "250"
    // reads as 2, 25, then 100, and no step exceeds 1009.
    clock = std::min(clock * 10 + (*text - '0'), halfmove_clock_limit);
  }
  return clock;
}

void list_append(board& b, int32_t* list, int& count, int square) {
  list[count] = square;
  b.list_index[square] = count;
  ++count;
  ++b.men_total;
  ++b.kind_count[piece_index12[b.cells[square]]];
}

// Stable insertion sort of a colour's piece list by descending piece order.
void piece_list_sort(board& b, int32_t* list, int count) {
  for (int i = 1; i < count; ++i) {
    const int square = list[i];
    const int order = piece_order6[b.cells[square]];
    int j = i;
    // The strict comparison leaves men of equal order as they were. Each shifted man gets its new
    // list_index at once, so list and index agree when the loop ends.
    for (; j > 0 && piece_order6[b.cells[list[j - 1]]] < order; --j) {
      list[j] = list[j - 1];
      b.list_index[list[j]] = j;
    }
    list[j] = square;
    b.list_index[square] = j;
  }
}

// Collects the other men first and the pawns in a second pass. The limits of 16 and 8 are tested
// before appending, so the zero-filled arrays of 32 and 16 always keep a 0 after the last entry.
void init_colour_lists(board& b, int colour) {
  const int colour_bit = colour + 1;
  int32_t* pieces = b.piece_list[colour];
  int32_t* pawns = b.pawn_list[colour];
  std::fill(pieces, pieces + 32, 0);
  std::fill(pawns, pawns + 16, 0);

  int count = 0;
  int kings = 0;
  for (int s : index64_to_square) {
    const int piece = b.cells[s];
    if (piece == piece_empty) continue;
    // Tested for men of both colours, before list_append uses this value as an index into
    // kind_count.
    if (piece_index12[piece] < 0) illegal_position();
    if ((piece & colour_bits) != colour_bit || piece_is_pawn(piece)) continue;
    if (count == 16) illegal_position();
    if (piece_is_king(piece)) ++kings;
    list_append(b, pieces, count, s);
  }
  if (kings != 1) illegal_position();
  b.piece_count[colour] = count;
  piece_list_sort(b, pieces, count);

  std::fill(std::begin(b.pawn_ranks[colour]), std::end(b.pawn_ranks[colour]), 0);
  int pawn_total = 0;
  for (int s : index64_to_square) {
    if (b.cells[s] != pawn_code[colour]) continue;
    if (pawn_total == 8 || square_on_last_rank[s]) illegal_position();
    list_append(b, pawns, pawn_total, s);
    b.pawn_ranks[colour][square_file(s)] |= rank_mask_bit[square_row(s) ^ rank_flip[colour]];
  }
  b.pawn_count[colour] = pawn_total;
  // Each list can be within its own limit while the side has too many men, such as 9 pieces with 8
  // pawns.
  if (count + pawn_total > 16) illegal_position();
}

// Adds one field of the table entry for every man of both colours. Nothing is negated for black
// here, so any difference in sign has to come from the table.
template <typename Field>
int pst_sum(const board& b, Field field) {
  int sum = 0;
  for (int colour = 0; colour < 2; ++colour) {
    for (const int32_t* list : {b.piece_list[colour], b.pawn_list[colour]}) {
      for (; *list; ++list) {
        sum += field(eval_psq_table[piece_index12[b.cells[*list]]][square_to_index64[*list]]);
      }
    }
  }
  return sum;
}

}  // namespace

void board_from_fen(board& b, const char* fen) {
  board_reset(b);
  int king_square[2] = {0, 0};
  int pos = fen_read_placement(b, fen, king_square);

  if (fen[pos] == 'w') {
    b.side_to_move = colour_white;
  } else if (fen[pos] == 'b') {
    b.side_to_move = colour_black;
  } else {
    bad_fen(pos);
  }
  if (fen[pos + 1] != ' ') bad_fen(pos + 1);
  pos = fen_read_castling(b, fen, pos + 2, king_square);
  pos = fen_read_en_passant(b, fen, pos);

  // The clock is optional: without a digit here it keeps the 0 from board_reset. Text after its
  // digits is not read.
  if (fen[pos] == ' ' && fen[pos + 1] >= '0' && fen[pos + 1] <= '9') {
    b.halfmove_clock = fen_read_clock(fen + pos + 1);
  }
  board_init_list(b);
}

void board_init_list(board& b) {
  // Cleared once, before either colour, because list_append adds to men_total and kind_count
  // across both calls.
  std::fill(std::begin(b.list_index), std::end(b.list_index), -1);
  b.men_total = 0;
  std::fill(std::begin(b.kind_count), std::end(b.kind_count), 0);
  init_colour_lists(b, colour_white);
  init_colour_lists(b, colour_black);

  b.last_capture_square = 0;
  b.pst_opening = board_pst_sum_opening(b);
  b.pst_endgame = board_pst_sum_endgame(b);

  // Zero keys stand for the unknown positions before the set-up.
  b.halfmove_clock = std::min(b.halfmove_clock, halfmove_clock_limit);
  // With a clock of 37, entries 0 to 36 are zero and key_count starts at 37, so looking back as
  // far as the clock stays inside the stack.
  std::fill(b.key_stack, b.key_stack + b.halfmove_clock, 0);
  b.key_count = b.halfmove_clock;

  b.key = board_compute_key(b);
  b.pawn_key = board_compute_pawn_key(b);
  b.material_key = board_compute_material_key(b);

  if (!attack_opponent_king_safe(b)) illegal_position();
  // The checker set holds two; no game reaches more.
  if (attack_checker_count(b) > checker_capacity) illegal_position();
}

int board_pst_sum_opening(const board& b) {
  return pst_sum(b, [](const psq_pair& pair) { return pair.opening; });
}

int board_pst_sum_endgame(const board& b) {
  return pst_sum(b, [](const psq_pair& pair) { return pair.endgame; });
}

// Acts once key_count reaches 3584: entries 3456 to 3583 move to 0 to 127 and the count becomes
// 128. An index into the stack taken before the call is then stale.
void board_key_stack_trim(board& b) {
  if (b.key_count < key_stack_size - key_stack_search_reserve) return;
  std::memmove(b.key_stack, b.key_stack + b.key_count - key_stack_keep,
               key_stack_keep * sizeof(b.key_stack[0]));
  b.key_count = key_stack_keep;
}
