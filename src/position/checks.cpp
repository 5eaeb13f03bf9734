#include "position/checks.h"

#include <cstdint>

#include "position/attack.h"
#include "position/movegen.h"
#include "position/tables.h"

namespace {

bool is_blocker(const int* blockers, int square) {
  for (; *blockers; ++blockers) {
    if (*blockers == square) return true;
  }
  return false;
}

// The moves of a blocker that uncover the line it stands on: off the line
// for pawns, knights and the king; every move for a slider, since a move
// along the line checks directly.
void discovered_checks(const board& b, move_list& list, int blocker, int enemy_king) {
  const int c = b.side_to_move;
  const int code = b.cells[blocker];
  const int line = delta_line_step[delta_index(blocker - enemy_king)];
  if (code & kind_pawns) {
    const int step = pawn_step[c];
    const int row = square_relative_row(blocker, c);
    const int t = blocker + step;
    if (row == relative_row_seventh || b.cells[t] != piece_empty) return;
    if (delta_line_step[delta_index(t - enemy_king)] == line) return;
    move_list_add(list, move_between(blocker, t));
    if (row == relative_row_second && b.cells[t + step] == piece_empty) {
      move_list_add(list, move_between(blocker, t + step));
    }
    return;
  }
  const int* steps = piece_steps[code];
  if (code & kind_queen) {
    for (; *steps; ++steps) {
      for (int t = blocker + *steps; b.cells[t] == piece_empty; t += *steps) {
        move_list_add(list, move_between(blocker, t));
      }
    }
    return;
  }
  for (; *steps; ++steps) {
    const int t = blocker + *steps;
    // The emptiness test comes first: a step off the board has no
    // difference in the delta tables.
    if (b.cells[t] == piece_empty && delta_line_step[delta_index(t - enemy_king)] != line) {
      move_list_add(list, move_between(blocker, t));
    }
  }
}

// The position of a step in the queen's step list.
constexpr int queen_step_index(int step) {
  int i = 0;
  while (queen_steps[i] != step) ++i;
  return i;
}

// The line through two squares whose difference (target - origin) is x, for
// tables built at compile time: the slider bit of the pieces that move
// along it (kind_bishop for a diagonal, kind_rook for a rank or a file) and
// its unit step from origin toward target; both 0 when the squares share no
// line or x is no difference of two squares.
struct square_line {
  int slider;
  int unit;
};
constexpr square_line difference_line(int x) {
  const int rows = difference_rows(x);
  const int files = x - 16 * rows;
  if (x == 0 || rows < -7 || rows > 7 || files < -7 || files > 7) return {0, 0};
  const int row_size = rows < 0 ? -rows : rows;
  const int file_size = files < 0 ? -files : files;
  if (row_size == file_size) return {kind_bishop, x / row_size};
  if (rows == 0 || files == 0) return {kind_rook, x / (row_size + file_size)};
  return {0, 0};
}
static_assert(difference_line(-51).slider == kind_bishop && difference_line(-51).unit == -17 &&
              difference_line(48).unit == 16 && difference_line(-3).unit == -1 &&
              difference_line(33).slider == 0 && difference_line(8).slider == 0);

// Where a slider's quiet move can check directly. For a slider on p and the
// enemy king at king - p = delta: per kind of line (0 diagonal, 1 rank or
// file), per direction of the queen's step list and per delta, the
// distances k = 1..7 along that direction (bit k - 1) whose square lies on
// such a line through the king. Squares on the direction's own line through
// the king are left out: moving toward the king the slider would already
// give check, moving away it stands between. Every other square of a ray
// cannot give check, so its walk needs no test, and a ray without such a
// square needs no walk.
struct check_reach_table {
  uint8_t reach[2][8][delta_table_size];
};

constexpr check_reach_table check_reach_build() {
  check_reach_table table{};
  for (int line = 0; line < 2; ++line) {
    for (int dir = 0; dir < 8; ++dir) {
      const int step = queen_steps[dir];
      for (int delta = -delta_offset; delta <= delta_offset; ++delta) {
        for (int k = 1; k <= 7; ++k) {
          // The line from t = p + k * step to the king.
          const square_line to_king = difference_line(delta - k * step);
          if (to_king.slider != (line == 0 ? kind_bishop : kind_rook)) continue;
          if (to_king.unit == step || to_king.unit == -step) continue;
          table.reach[line][dir][delta + delta_offset] |= static_cast<uint8_t>(1 << (k - 1));
        }
      }
    }
  }
  return table;
}

constexpr check_reach_table check_reach = check_reach_build();

// Quiet moves of a bishop, rook or queen that is no blocker onto squares
// from which it attacks the enemy king along an empty path, rays in step
// order, nearest square first; `lines` has bit 0 for diagonals and bit 1
// for ranks and files.
template <const auto& steps>
void slider_direct_checks(const board& b, move_list& list, int from, int enemy_king, int lines) {
  const int delta = delta_index(enemy_king - from);
  for_each_step<steps>([&](auto step) {
    constexpr int dir = queen_step_index(step);
    int reach = ((lines & 1) ? check_reach.reach[0][dir][delta] : 0) |
                ((lines & 2) ? check_reach.reach[1][dir][delta] : 0);
    for (int t = from + step; reach != 0 && b.cells[t] == piece_empty; t += step, reach >>= 1) {
      if ((reach & 1) && attack_first_occupied(b, t, delta_step[delta_index(enemy_king - t)]) == enemy_king) {
        move_list_add(list, move_between(from, t));
      }
    }
  });
}

// Quiet moves of a piece that is no blocker onto squares from which it
// attacks the enemy king along an empty path.
void direct_checks(const board& b, move_list& list, int from, int enemy_king) {
  const int code = b.cells[from];
  switch (code & ~colour_bits) {
    case kind_queen:
      slider_direct_checks<queen_steps>(b, list, from, enemy_king, 3);
      return;
    case kind_rook:
      slider_direct_checks<rook_steps>(b, list, from, enemy_king, 2);
      return;
    case kind_bishop:
      slider_direct_checks<bishop_steps>(b, list, from, enemy_king, 1);
      return;
    default:
      break;
  }
  for (const int* steps = knight_steps; *steps; ++steps) {
    const int t = from + *steps;
    if (b.cells[t] == piece_empty && (delta_attack_mask[delta_index(enemy_king - t)] & code)) {
      move_list_add(list, move_between(from, t));
    }
  }
}

// Pushes onto the two squares from which a pawn attacks the enemy king, the
// higher file first; a double push only when the single push is no pawn's.
void pawn_push_checks(const board& b, move_list& list, int enemy_king) {
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  const int pawn = pawn_code[c];
  const int origin = enemy_king - step;
  for (const int t : {origin + 1, origin - 1}) {
    if (b.cells[t - step] == pawn) {
      if (b.cells[t] == piece_empty) move_list_add(list, move_between(t - step, t));
    } else if (b.cells[t - 2 * step] == pawn && square_relative_row(t - 2 * step, c) == relative_row_second &&
               b.cells[t - step] == piece_empty && b.cells[t] == piece_empty) {
      move_list_add(list, move_between(t - 2 * step, t));
    }
  }
}

}  // namespace

void movegen_quiet_checks(const board& b, move_list& list) {
  const int c = b.side_to_move;
  const int enemy_king = b.piece_list[c ^ 1][0];
  // Men of the side to move that alone stand between one of its sliders and
  // the enemy king, in the order their sliders come in the piece list.
  int blockers[line_blocker_capacity];
  attack_line_blockers(b, enemy_king, c, c, blockers);
  for (const int* blocker = blockers; *blocker; ++blocker) discovered_checks(b, list, *blocker, enemy_king);
  for (const int32_t* p = b.piece_list[c] + 1; *p; ++p) {
    if (!is_blocker(blockers, *p)) direct_checks(b, list, *p, enemy_king);
  }
  pawn_push_checks(b, list, enemy_king);
}

void movegen_castle_checks(const board& b, move_list& list) {
  for (int wing = 0; wing < 2; ++wing) {
    const move m = movegen_castle_move_giving_check(b, wing);
    if (m != move_none) move_list_add(list, m);
  }
}
