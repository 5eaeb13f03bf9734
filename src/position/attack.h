// Attack questions answered on demand from the piece lists and the
// square-difference tables, without attack maps: is a square attacked by a
// colour, is the line between two squares empty, is a man pinned, which men
// check the side to move, is a pseudo-legal move legal, does a move give
// check. Functions taking a mutable board make the move, test and take it
// back, leaving the board exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "position/board.h"
#include "position/tables.h"
#include "position/types.h"

// The men checking the side to move in detection order (pawns on the higher
// file first, then pieces in piece-list order), at most two, with the unit
// step from the king toward each sliding checker (0 for a pawn or knight).
// squares[count] and steps[count] are 0.
constexpr int checker_capacity = 2;
struct checker_set {
  int32_t count;
  int32_t squares[checker_capacity + 1];
  int32_t steps[checker_capacity + 1];
};

// The first occupied cell after `from` in steps of `step`; the off-board
// code ends every walk.
inline int attack_first_occupied(const board& b, int from, int step) {
  int s = from + step;
  while (b.cells[s] == piece_empty) s += step;
  return s;
}

// The unit step from `king` toward `square` when the man on `square` is the
// only man between `king` and a slider of `slider_colour` that moves along
// that line; 0 otherwise. With the king's own colour on `square` this is a
// pin; with the slider's colour, a man whose move off the line uncovers
// check.
inline int attack_pin_line(const board& b, int king, int square, int slider_colour) {
  const int step = delta_line_step[delta_index(square - king)];
  if (step == 0 || attack_first_occupied(b, square, -step) != king) return 0;
  const int behind = b.cells[attack_first_occupied(b, square, step)];
  return (behind & (slider_colour + 1)) && (step_slider_bits(step) & behind) ? step : 0;
}

// Calls visit(square) for each man of a piece list, from `men` (its king or
// a later entry) to its end, that attacks `target` on the board as it
// stands, in list order; stops and returns false when visit returns false.
template <class Visit>
inline bool attack_visit_attackers(const board& b, const int32_t* men, int target, Visit visit) {
  const int32_t* cells = b.cells;
  // Every piece attacks alike both ways along a square difference, so the
  // difference is read from the target's side: held as a pointer-sized sum,
  // the table index costs one addition per man.
  const std::ptrdiff_t origin = std::ptrdiff_t{delta_offset} - target;
  for (; *men; ++men) {
    const std::ptrdiff_t from = *men;
    const std::ptrdiff_t d = origin + from;
    if ((delta_attack_mask[d] & cells[from]) == 0) continue;
    const int step = -delta_step[d];  // from the man toward the target
    int s = static_cast<int>(from) + step;
    while (s != target && cells[s] == piece_empty) s += step;
    if (s == target && !visit(static_cast<int>(from))) return false;
  }
  return true;
}

// At most one man per line through a king stands alone between it and a
// slider; the list of such men ends with 0.
constexpr int line_blocker_capacity = 9;
// The men of `blocker_colour` that stand alone between `king` and a slider
// of `slider_colour` bearing on it along their line, in the sliders'
// piece-list order; returns their number. Pinned men with the king's own
// colour, men that can uncover check with the sliders' colour.
int attack_line_blockers(const board& b, int king, int slider_colour, int blocker_colour,
                         int blockers[line_blocker_capacity]);

// True when a man of `colour` attacks `square` (its king included).
bool attack_square_by_colour(const board& b, int colour, int square);
// True when every square strictly between origin and target along
// delta_step[target - origin] is empty.
bool attack_path_clear(const board& b, int origin, int target);
// True when the man on `square` is pinned against the king of `colour` by
// an enemy slider of that line.
bool attack_piece_pinned(const board& b, int colour, int square);
// Fills the set for the side to move; stops after two checkers.
void attack_checkers(const board& b, checker_set& set);
// attack_checkers, and from the same pass over the enemy men the men pinned
// against the side to move's king (attack_line_blockers of the enemy's
// sliders), whose number it returns; the pins are complete only when the
// side to move is not in check.
int attack_checkers_and_pins(const board& b, checker_set& set, int pinned[line_blocker_capacity]);
// The number of men checking the side to move, however many there are.
int attack_checker_count(const board& b);
// True when the king of the side not to move is not attacked by the side to
// move; right after a move it tells whether the mover left its king safe.
bool attack_opponent_king_safe(const board& b);

// True when the mover's king is not attacked after the move.
bool move_leaves_king_safe(board& b, move m);
// True when a pseudo-legal move of the side to move, which is not in check,
// is legal.
bool move_pseudo_is_legal(const board& b, move m);
// The king of the side to move is not attacked after its pawn on `from`
// takes en passant onto the board's ep_square; exact in any position.
bool move_en_passant_leaves_king_safe(const board& b, int from);
// The king of the side to move is not attacked on its target square after
// castling with the rook on `rook`; for a castling move movegen_castles
// generates (the king's path unattacked) in a position not in check.
bool move_castle_leaves_king_safe(const board& b, int king, int rook);
// True when the move, made by the side to move, attacks the enemy king.
bool move_gives_check(const board& b, move m);
