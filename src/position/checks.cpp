#include "position/checks.h"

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

// Quiet moves of a piece that is no blocker onto squares from which it
// attacks the enemy king along an empty path.
void direct_checks(const board& b, move_list& list, int from, int enemy_king) {
  const int code = b.cells[from];
  const int* steps = piece_steps[code];
  if (code & kind_queen) {
    for (; *steps; ++steps) {
      for (int t = from + *steps; b.cells[t] == piece_empty; t += *steps) {
        const int d = delta_index(enemy_king - t);
        if ((delta_attack_mask[d] & code) && attack_first_occupied(b, t, delta_step[d]) == enemy_king) {
          move_list_add(list, move_between(from, t));
        }
      }
    }
    return;
  }
  for (; *steps; ++steps) {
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

void movegen_castle_checks(board& b, move_list& list) {
  for (int wing = 0; wing < 2; ++wing) {
    // move_gives_check judges a castling move after making it.
    const move m = movegen_castle_move(b, wing);
    if (m != move_none && move_gives_check(b, m)) move_list_add(list, m);
  }
}
