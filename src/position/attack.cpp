#include "position/attack.h"

#include <cstddef>

#include "position/make_move.h"
#include "position/notation.h"
#include "position/tables.h"

namespace {

// Visits the men of `colour` after its king that attack `king` on an empty
// board, in piece-list order: visit(man, toward, first) with the unit step
// from the king toward a bishop, rook or queen (0 for a knight) and the
// first occupied square from the king toward it, the man itself when
// nothing stands between (always for a knight); stops when visit returns
// false.
template <class Visit>
void king_lines_visit(const board& b, int colour, int king, Visit visit) {
  const int32_t* cells = b.cells;
  // Pieces attack alike both ways along a difference, so it is read from
  // the king's side; held as a pointer-sized sum, the index costs one
  // addition per man.
  const std::ptrdiff_t origin = std::ptrdiff_t{delta_offset} - king;
  for (const int32_t* p = b.piece_list[colour] + 1; *p; ++p) {
    const int man = *p;
    const int code = cells[man];
    const std::ptrdiff_t d = origin + man;
    if ((delta_attack_mask[d] & code) == 0) continue;
    const int toward = code & kind_queen ? delta_line_step[d] : 0;
    const int first = toward ? attack_first_occupied(b, king, toward) : man;
    if (!visit(man, toward, first)) return;
  }
}

// Visits the men of the side not to move that check the side to move, in
// detection order, with the step from the king toward a sliding checker,
// and stops when `checker` returns false; `blocked` sees each other enemy
// piece that would attack the king on an empty board, as king_lines_visit
// gives it.
template <class Checker, class Blocked>
void checkers_visit(const board& b, Checker checker, Blocked blocked) {
  const int c = b.side_to_move;
  const int e = c ^ 1;
  const int king = b.piece_list[c][0];
  const int pawn_origin = king - pawn_step[e];
  if (b.cells[pawn_origin + 1] == pawn_code[e] && !checker(pawn_origin + 1, 0)) return;
  if (b.cells[pawn_origin - 1] == pawn_code[e] && !checker(pawn_origin - 1, 0)) return;
  king_lines_visit(b, e, king, [&](int man, int toward, int first) {
    if (first == man) return checker(man, toward);
    blocked(man, toward, first);
    return true;
  });
}

constexpr auto no_blocked_line = [](int, int, int) {};

// Whether the man on `first`, the first one from `king` toward the slider
// on `man`, has `colour` and stands alone between them.
inline bool alone_between(const board& b, int man, int toward, int first, int colour) {
  return toward != 0 && first != man && (b.cells[first] & (colour + 1)) &&
         attack_first_occupied(b, first, toward) == man;
}

// Fills the checker set, checkers found in detection order; false once it
// holds two, when no more are looked for.
bool add_checker(checker_set& set, int square, int step) {
  set.squares[set.count] = square;
  set.steps[set.count] = step;
  return ++set.count < checker_capacity;
}

void end_checker_set(checker_set& set) {
  set.squares[set.count] = 0;
  set.steps[set.count] = 0;
}

// Whether `colour` attacks `square` on the board as a move leaves it that
// empties `gone_a` and `gone_b` and occupies `filled`, without touching the
// board. A pawn of `colour` on an emptied square has been captured; its
// pieces all stay.
bool attacked_after_change(const board& b, int colour, int square, int gone_a, int gone_b, int filled) {
  const int32_t* cells = b.cells;
  const auto gone = [=](int s) { return s == gone_a || s == gone_b; };
  const int pawn_origin = square - pawn_step[colour];
  if (cells[pawn_origin + 1] == pawn_code[colour] && !gone(pawn_origin + 1)) return true;
  if (cells[pawn_origin - 1] == pawn_code[colour] && !gone(pawn_origin - 1)) return true;
  for (const int32_t* p = b.piece_list[colour]; *p; ++p) {
    const int from = *p;
    const int d = delta_index(square - from);
    if ((delta_attack_mask[d] & cells[from]) == 0) continue;
    const int step = delta_step[d];
    int s = from + step;
    while (s != square && s != filled && (gone(s) || cells[s] == piece_empty)) s += step;
    if (s == square) return true;
  }
  return false;
}

}  // namespace

bool attack_square_by_colour(const board& b, int colour, int square) {
  const int pawn_origin = square - pawn_step[colour];
  if (b.cells[pawn_origin + 1] == pawn_code[colour] || b.cells[pawn_origin - 1] == pawn_code[colour]) return true;
  return !attack_visit_attackers(b, b.piece_list[colour], square, [](int) { return false; });
}

bool attack_path_clear(const board& b, int origin, int target) {
  const int step = delta_step[delta_index(target - origin)];
  int s = origin + step;
  while (s != target) {
    if (b.cells[s] != piece_empty) return false;
    s += step;
  }
  return true;
}

bool attack_piece_pinned(const board& b, int colour, int square) {
  return attack_pin_line(b, b.piece_list[colour][0], square, colour ^ 1) != 0;
}

int attack_line_blockers(const board& b, int king, int slider_colour, int blocker_colour,
                         int blockers[line_blocker_capacity]) {
  int count = 0;
  king_lines_visit(b, slider_colour, king, [&](int man, int toward, int first) {
    if (alone_between(b, man, toward, first, blocker_colour)) blockers[count++] = first;
    return true;
  });
  blockers[count] = 0;
  return count;
}

void attack_checkers(const board& b, checker_set& set) {
  set.count = 0;
  checkers_visit(b, [&set](int square, int step) { return add_checker(set, square, step); }, no_blocked_line);
  end_checker_set(set);
}

int attack_checkers_and_pins(const board& b, checker_set& set, int pinned[line_blocker_capacity]) {
  set.count = 0;
  int pinned_count = 0;
  checkers_visit(
      b, [&set](int square, int step) { return add_checker(set, square, step); },
      [&](int man, int toward, int first) {
        if (alone_between(b, man, toward, first, b.side_to_move)) pinned[pinned_count++] = first;
      });
  end_checker_set(set);
  pinned[pinned_count] = 0;
  return pinned_count;
}

int attack_checker_count(const board& b) {
  int count = 0;
  checkers_visit(
      b,
      [&count](int, int) {
        ++count;
        return true;
      },
      no_blocked_line);
  return count;
}

bool attack_opponent_king_safe(const board& b) {
  const int c = b.side_to_move;
  return !attack_square_by_colour(b, c, b.piece_list[c ^ 1][0]);
}

bool move_leaves_king_safe(board& b, move m) {
  take_back_record record;
  move_play(b, record, m);
  const bool safe = attack_opponent_king_safe(b);
  move_take_back(b, record, m);
  return safe;
}

bool move_en_passant_leaves_king_safe(const board& b, int from) {
  const int c = b.side_to_move;
  const int captured = b.ep_square - pawn_step[c];
  return !attacked_after_change(b, c ^ 1, b.piece_list[c][0], from, captured, b.ep_square);
}

bool move_castle_leaves_king_safe(const board& b, int king, int rook) {
  // Before the move the target was unattacked: tested on the king's path,
  // or the king's own square, not in check. Castling empties only the two
  // start squares and fills only the two targets, all on the back rank, so
  // only the back rank can open a new line to the target; the rook lands
  // beside the king and closes one side of it. Walk the other side on the
  // board as the move leaves it.
  const int c = b.side_to_move;
  const castle_targets target = castle_targets_of(c, king, rook);
  const int step = target.king - target.rook;
  int s = target.king + step;
  while (s == king || s == rook || b.cells[s] == piece_empty) s += step;
  const int x = b.cells[s];
  return !((x & kind_rook) && (x & ((c ^ 1) + 1)));
}

bool move_pseudo_is_legal(const board& b, move m) {
  const int c = b.side_to_move;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  switch (move_kind(m)) {
    case move_kind_castle:
      return move_castle_leaves_king_safe(b, from, to);
    case move_kind_en_passant:
      return move_en_passant_leaves_king_safe(b, from);
    default:
      break;
  }
  if (b.cells[from] & kind_king) return !attack_square_by_colour(b, c ^ 1, to);
  if (!attack_piece_pinned(b, c, from)) return true;
  // A pinned man may move along the pin line, the capture of the pinner
  // included.
  const int king = b.piece_list[c][0];
  return delta_line_step[delta_index(king - to)] == delta_line_step[delta_index(king - from)];
}

namespace {

// A move of kind castle, en passant or promotion as a change of at most two
// cells emptied and two cells filled, read without touching the board.
struct cell_change {
  int emptied[2];
  int filled[2];
  int filled_piece[2];
};

inline int changed_cell(const board& b, const cell_change& change, int square) {
  if (square == change.filled[0]) return change.filled_piece[0];
  if (square == change.filled[1]) return change.filled_piece[1];
  if (square == change.emptied[0] || square == change.emptied[1]) return piece_empty;
  return b.cells[square];
}

// Whether the first man from `king` along `step` on the changed board is a
// slider of `colour` moving along that line.
bool changed_line_checks(const board& b, const cell_change& change, int king, int step, int colour) {
  if (step == 0) return false;
  int s = king + step;
  int piece = changed_cell(b, change, s);
  while (piece == piece_empty) {
    s += step;
    piece = changed_cell(b, change, s);
  }
  return (piece & (colour + 1)) && (step_slider_bits(step) & piece);
}

// Whether `colour` attacks `king` on the changed board when it did not
// before: a man on a filled cell attacks it, or a line through an emptied
// cell opens onto a slider of `colour`. Men that did not move reach the king
// only along such a line.
bool change_gives_check(const board& b, const cell_change& change, int king, int colour) {
  for (int i = 0; i < 2; ++i) {
    const int square = change.filled[i];
    const int piece = change.filled_piece[i];
    const int d = delta_index(king - square);
    if ((delta_attack_mask[d] & piece) == 0) continue;
    if ((piece & kind_queen) == 0) return true;
    if (changed_line_checks(b, change, king, delta_line_step[delta_index(square - king)], colour)) return true;
  }
  for (const int square : change.emptied) {
    if (changed_line_checks(b, change, king, delta_line_step[delta_index(square - king)], colour)) return true;
  }
  return false;
}

// The cells a castling, en-passant or promotion move of the side to move
// empties and fills; an unused slot repeats a used one.
cell_change special_move_change(const board& b, move m) {
  const int c = b.side_to_move;
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];
  switch (move_kind(m)) {
    case move_kind_castle: {
      const castle_targets target = castle_targets_of(c, from, to);
      return {{from, to}, {target.king, target.rook}, {b.cells[from], b.cells[to]}};
    }
    case move_kind_en_passant:
      return {{from, to ^ 16}, {to, to}, {b.cells[from], b.cells[from]}};
    default: {
      const int promoted = move_promotion_piece(m);
      return {{from, from}, {to, to}, {promoted, promoted}};
    }
  }
}

// Kept out of line: inlined, its registers would be saved and restored on
// every call, normal moves included.
[[gnu::noinline]] bool special_move_gives_check(const board& b, move m) {
  const int c = b.side_to_move;
  return change_gives_check(b, special_move_change(b, m), b.piece_list[c ^ 1][0], c);
}

}  // namespace

bool move_gives_check(const board& b, move m) {
  if (move_kind(m) != move_kind_normal) return special_move_gives_check(b, m);
  const int c = b.side_to_move;
  const int enemy_king = b.piece_list[c ^ 1][0];
  const int from = index64_to_square[move_from64(m)];
  const int to = index64_to_square[move_to64(m)];

  // Direct check from the destination; `from` still counts as occupied.
  const int direct = delta_index(enemy_king - to);
  if (delta_attack_mask[direct] & b.cells[from]) {
    if (attack_first_occupied(b, to, delta_step[direct]) == enemy_king) return true;
  }

  // Discovered check: the mover leaves the line between the king and a
  // slider of its own side.
  const int line = attack_pin_line(b, enemy_king, from, c);
  return line != 0 && delta_line_step[delta_index(to - enemy_king)] != line;
}
