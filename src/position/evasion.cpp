/*
 * Answers check by trying king steps, then captures of the checker, then blocks on the squares
 * between, and filters ordinary move lists for legality. The helpers that generate moves onto one
 * target square serve both captures and blocks. A true result travels straight up through them in
 * `stop` mode, which lets attack_is_checkmate end at the first legal reply without building a
 * list.
 */
#include "position/evasion.h"

#include <algorithm>

#include "position/movegen.h"
#include "position/tables.h"

// The rule of move_pseudo_is_legal, with the pinned men found once for the
// whole list.
void movegen_keep_legal(const board& b, move_list& list) {
  const int c = b.side_to_move;
  const int king = b.piece_list[c][0];
  int pinned[line_blocker_capacity];
  const int pinned_count = attack_line_blockers(b, king, c ^ 1, c, pinned);
  // The list is compacted in place: kept never passes i, so no unread move is overwritten.
  int kept = 0;
  for (int i = 0; i < list.count; ++i) {
    const move m = list.moves[i];
    const int from = index64_to_square[move_from64(m)];
    bool legal = true;
    // These kinds need more than a test of one man's line or target. Castling also has to be
    // caught before the king branch below, which looks at the target square alone.
    if (move_kind(m) == move_kind_castle || move_kind(m) == move_kind_en_passant) {
      legal = move_pseudo_is_legal(b, m);
    } else if (from == king) {
      // The king still stands on its old square during this test. That hides no attack, because a
      // slider aiming through it would already be giving check.
      legal = !attack_square_by_colour(b, c ^ 1, index64_to_square[move_to64(m)]);
    } else if (pinned_count > 0 && std::find(pinned, pinned + pinned_count, from) != pinned + pinned_count) {
      // A pinned man stays on the ray from its king.
      const int to = index64_to_square[move_to64(m)];
      // With the king on e1 and a pinned rook on e4, e6 stays on the file and is kept. h4 also
      // shares a line with e1, but a diagonal, so the steps differ and the move is dropped.
      legal = delta_line_step[delta_index(king - to)] == delta_line_step[delta_index(king - from)];
    }
    if (!legal) continue;
    list.moves[kept] = m;
    list.values[kept] = list.values[i];
    ++kept;
  }
  list.count = kept;
}

bool movegen_evasions(const board& b, move_list& list, const checker_set& set, bool legal, bool stop) {
  list.count = 0;
  const int c = b.side_to_move;
  const int enemy_bit = (c ^ 1) + 1;
  const int king = b.piece_list[c][0];

  // King steps, except straight away from a sliding checker: the king's own
  // square hides that square's attack.
  const int away_first = -set.steps[0];
  const int away_second = -set.steps[1];
  for (const int* d = king_steps; *d; ++d) {
    // A rook on e8 checking a king on e4 rules out e3. A step of 0 excludes nothing, since 0 only
    // ends king_steps.
    if (*d == away_first || *d == away_second) continue;
    const int t = king + *d;
    const int x = b.cells[t];
    // Own men are skipped, and so are off-board cells: their code 16 has neither colour bit.
    if (x != piece_empty && !(x & enemy_bit)) continue;
    if (legal && attack_square_by_colour(b, c ^ 1, t)) continue;
    if (stop) return true;
    move_list_add(list, move_between(king, t));
  }
  // No single capture or block answers two checkers, so only king steps count.
  if (set.count >= 2) return false;

  const int checker = set.squares[0];
  if (movegen_pawn_captures_to(b, list, checker, legal, stop)) return true;
  if (movegen_piece_to(b, list, checker, legal, stop)) return true;
  const int step = set.steps[0];
  // A step of 0 marks a checker with no line to block. For a slider next to the king the loop
  // below ends at once.
  if (step == 0) return false;

  for (int q = king + step; q != checker; q += step) {
    if (movegen_pawn_pushes_to(b, list, q, legal, stop)) return true;
    if (movegen_piece_to(b, list, q, legal, stop)) return true;
  }
  return false;
}

bool movegen_piece_to(const board& b, move_list& list, int target, bool legal, bool stop) {
  const int c = b.side_to_move;
  // Starting one entry in leaves out the king, whose steps are handled separately. The callback
  // returns true to continue the visit; its false stops it, and the negation turns that into "move
  // found".
  return !attack_visit_attackers(b, b.piece_list[c] + 1, target, [&](int from) {
    // A man pinned against its king can neither capture a checker nor block.
    if (legal && attack_piece_pinned(b, c, from)) return true;
    if (stop) return false;
    move_list_add(list, move_between(from, target));
    return true;
  });
}

bool movegen_pawn_captures_to(const board& b, move_list& list, int target, bool legal, bool stop) {
  const int c = b.side_to_move;
  // The square behind the target; capturing pawns stand on either side of it. For white and e5
  // this is e4, so f4 is tried before d4.
  const int origin = target - pawn_step[c];
  for (const int from : {origin + 1, origin - 1}) {
    if (b.cells[from] != pawn_code[c]) continue;
    if (legal && attack_piece_pinned(b, c, from)) continue;
    if (stop) return true;
    movegen_add_pawn_move(list, from, target);
  }

  const int ep = b.ep_square;
  // The captured pawn is not on the landing square: with a black pawn on d5 and ep on d6, white
  // pawns on c5 or e5 remove it by moving to d6.
  if (ep == 0 || target != ep - pawn_step[c]) return false;
  for (const int from : {target + 1, target - 1}) {
    if (b.cells[from] != pawn_code[c]) continue;
    // Removing two pawns from one rank can uncover the king along it, and
    // the captured pawn can stand on a diagonal through the king: test the
    // king after the whole capture, not only a pin of the capturer.
    if (legal && !move_en_passant_leaves_king_safe(b, from)) continue;
    if (stop) return true;
    move_list_add(list, move_between(from, ep, move_flag_en_passant));
  }
  return false;
}

bool movegen_pawn_pushes_to(const board& b, move_list& list, int target, bool legal, bool stop) {
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  const int from = target - step;
  if (b.cells[from] == pawn_code[c]) {
    if (legal && attack_piece_pinned(b, c, from)) return false;
    if (stop) return true;
    movegen_add_pawn_move(list, from, target);
    return false;
  }
  const int double_from = from - step;
  // The double push needs the skipped square empty: for white and target e4, e3 is empty and the
  // pawn is on e2. It cannot end on the last rank, so a plain move is added.
  if (b.cells[from] == piece_empty && square_relative_row(target, c) == relative_row_fourth &&
      b.cells[double_from] == pawn_code[c]) {
    if (legal && attack_piece_pinned(b, c, double_from)) return false;
    if (stop) return true;
    move_list_add(list, move_between(double_from, target));
  }
  return false;
}

void movegen_legal_evasions(const board& b, move_list& list, const checker_set& set) {
  movegen_evasions(b, list, set, true, false);
}

bool movegen_is_legal(const board& b, move m) {
  move_list legal;
  movegen_legal_list(b, legal);
  return move_list_contains(legal, m);
}

// Without a checker the answer is false even if no move exists, so stalemate is not reported as
// mate. The scratch list stays empty because `stop` is set.
bool attack_is_checkmate(const board& b) {
  checker_set set;
  attack_checkers(b, set);
  if (set.count == 0) return false;
  move_list scratch;
  return !movegen_evasions(b, scratch, set, true, true);
}
