/*
 * Converts between UCI text and the 16-bit move code. Squares are handled as 16x16 cells and
 * renumbered to 0..63 only when a code is packed or unpacked. Parsing needs the board before the
 * move, because the text alone tells neither castling nor en passant; formatting works from the
 * code and the UCI_Chess960 option.
 */
#include "position/notation.h"

#include <cstdlib>
#include <cstring>

#include "frontend/options.h"

// Cell 0 lies off the playing area, so 0 can mean failure. For e4 the column is 4 + 4 = 8 and the
// row 4 + 3 = 7, giving 0x78.
int square_parse(const char* text) {
  if (text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8' || text[2] != 0) return 0;
  return square_make(4 + text[0] - 'a', 4 + text[1] - '1');
}

bool square_format(int square, char* buffer) {
  buffer[0] = static_cast<char>(square_file(square) + 0x5d);
  buffer[1] = static_cast<char>(square_row(square) + 0x2d);
  buffer[2] = 0;
  return true;
}

namespace {

int promotion_flags(char letter) {
  switch (letter) {
    case 'n': case 'N': return 0x8000;
    case 'b': case 'B': return 0x9000;
    case 'r': case 'R': return 0xa000;
    case 'q': case 'Q': return 0xb000;
    default: return -1;
  }
}

}  // namespace

move move_parse(const char* text, const board& b) {
  if (std::strlen(text) < 4) return move_none;
  const char from_text[3] = {text[0], text[1], 0};
  const char to_text[3] = {text[2], text[3], 0};
  const int from = square_parse(from_text);
  int to = square_parse(to_text);
  if (!from || !to) return move_none;

  const int piece = b.cells[from];
  const bool king = piece_is_king(piece);
  // Swapping in the rook's square lets e1g1 and, with the castling rook on h1, e1h1 end in the
  // same code.
  if (king && square_row(from) == square_row(to) && std::abs(to - from) >= 2) {
    // The king's step of two or more files along its row names castling.
    to = b.castle_rook_square[2 * b.side_to_move + (to < from ? 1 : 0)];
    if (!to) return move_none;
  }

  int flags = 0;
  if (text[4]) {
    flags = promotion_flags(text[4]);
    if (flags < 0) return move_none;
  } else if (piece_is_pawn(piece) && to == b.ep_square) {
    flags = move_flag_en_passant;
  } else if (king && b.cells[to] == (kind_rook | (b.side_to_move + 1))) {
    flags = move_flag_castle;  // the king taking its own rook
  }
  return move_make(square_to_index64[from], square_to_index64[to], flags);
}

bool move_format(move m, char* buffer, int size) {
  if (size < 6) return false;
  // Tested before decoding, since the value 11 would otherwise be written as a1d2.
  if (m == move_null) {
    std::strcpy(buffer, "0000");
    return true;
  }
  const int from = index64_to_square[move_from64(m)];
  int to = index64_to_square[move_to64(m)];
  const int kind = move_kind(m);
  if (kind == move_kind_castle && !option_read_flag("UCI_Chess960")) {
    // A king on e1 or e8 with its rook in the corner is written as the
    // king's two-file step; other start squares keep the king-takes-rook text.
    constexpr int e1 = 0x48, e8 = 0xb8;
    if (from == e1 || from == e8) {
      if (to == from + 3) to = from + 2;
      else if (to == from - 4) to = from - 2;
    }
  }
  square_format(from, buffer);
  square_format(to, buffer + 2);
  if (kind == move_kind_promotion) {
    // UCI wants the lower-case letter for both colours.
    buffer[4] = "nbrq"[move_promotion_index(m)];
    buffer[5] = 0;
  }
  return true;
}

bool move_format_line(const move* pv, char* buffer) {
  int position = 0;
  for (; *pv; ++pv) {
    char text[6];
    move_format(*pv, text, sizeof text);
    const int length = static_cast<int>(std::strlen(text));
    const int separator = position ? 1 : 0;
    // The >= keeps a byte for the terminator: at position 506 a blank and a four-letter move end
    // at 511 and fit, at 507 they do not.
    if (position + separator + length >= pv_text_size) break;
    if (separator) buffer[position++] = ' ';
    std::memcpy(buffer + position, text, length);
    position += length;
  }
  buffer[position] = 0;
  return true;
}

bool move_is_noisy(move m, const board& b) {
  const int kind = move_kind(m);
  if (kind == move_kind_promotion || kind == move_kind_en_passant) return true;
  // Castling's destination holds the mover's own rook, which the cell test below would take for a
  // capture.
  if (kind == move_kind_castle) return false;
  return b.cells[index64_to_square[move_to64(m)]] != piece_empty;
}
