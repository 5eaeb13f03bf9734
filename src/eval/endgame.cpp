/*
 * Judges endings with few men, answering yes or no for a draw or lowering the per-colour factors
 * in mul. For the pattern tests the board is first rewritten as a zero-ended list of squares seen
 * by the pawn's owner, with the first pawn mirrored onto files a to d, so a test need only handle
 * a pawn moving up the left half. The tests read that list by fixed positions, which fit only the
 * material named by the recogniser code, so the code must select the test. In them, turn 0 means
 * the pawn's owner is to move.
 */
#include "eval/endgame.h"

#include <algorithm>
#include <cstdlib>

#include "position/tables.h"

namespace {

// Squares of the normalised board.
constexpr int sq(int file, int rank) { return square_make(4 + file, 3 + rank); }
// Files and rows run from 4 to 11 on a 16-wide board, so a8 is file 4, row 11. One rank up adds 16
// and one file to the right adds 1, which the offsets below rely on.
constexpr int a6 = sq(0, 6), a7 = sq(0, 7), a8 = sq(0, 8);
constexpr int b7 = sq(1, 7), b8 = sq(1, 8);
constexpr int c7 = sq(2, 7), c8 = sq(2, 8);
constexpr int d7 = sq(3, 7), d8 = sq(3, 8);
constexpr int e7 = sq(4, 7), e8 = sq(4, 8);
constexpr int g7 = sq(6, 7), h7 = sq(7, 7);

// These are raw file numbers as square_file returns them, not the 0-based files that sq takes.
constexpr int file_a = 4, file_b = 5, file_c = 6, file_d = 7;

inline int rank_of(int square) { return square_row(square) - 3; }  // 1..8
inline int queening_square(int pawn) { return square_make(square_file(pawn), 11); }

// A bishop on `from` sees `target` along a diagonal before the king on
// `blocker` stands in the way; only that king blocks.
bool bishop_reaches(int from, int target, int blocker) {
  if (from == target) return true;
  // The walk below stops only at target or blocker, so a target off the bishop's diagonals must be
  // rejected first or the steps could miss it.
  if (!(delta_attack_mask[target - from + delta_offset] & kind_bishop)) return false;
  const int step = delta_step[target - from + delta_offset];
  for (int cell = from + step; cell != target; cell += step) {
    if (cell == blocker) return false;
  }
  return true;
}

// Some square from the one in front of the pawn up to the queening square
// is the bishop's own or seen by it.
bool bishop_covers_path(int pawn, int bishop, int blocker) {
  for (int s = pawn + 16; s <= queening_square(pawn); s += 16) {
    if (bishop_reaches(bishop, s, blocker)) return true;
  }
  return false;
}

// The rook-pawn fortress tests of king and pawn against king.
bool kpk_rook_pawn_draw(int pawn, int defender, int attacker, int turn) {
  if (square_file(pawn) != file_a) return false;
  if (square_distance(defender, a8) <= 1) return true;
  if (square_file(attacker) != file_a || square_file(defender) != file_c) return false;
  // The defender must be above the pawn and at least on rank 4: against a pawn on a2, a king on c3
  // fails (3 <= 3) and one on c4 passes.
  if (rank_of(defender) <= std::max(rank_of(pawn), 3)) return false;
  // With the pawn on a7 and the defender on c8 the attacker to move simply
  // promotes, unless its own king on a8 blocks the pawn: then it is
  // stalemated. A king on a6 wins with either side to move.
  if (rank_of(pawn) == 7) return turn == 1 ? attacker != a6 : attacker == a8;
  return true;
}

bool is_diagonally_behind(int attacker, int pawn) {
  return attacker == pawn - 15 || attacker == pawn - 17;
}
bool is_beside(int attacker, int pawn) { return attacker == pawn - 1 || attacker == pawn + 1; }

}  // namespace

// A case that proves no draw in the chain still falls through to the rook-pawn test. With the pawn
// on a7, its king on b6 and the defender to move on a8, the first branch does not return, but the
// corner test then finds the draw.
bool endgame_kpk_draw(int pawn, int defender, int attacker, int turn) {
  const int rank = rank_of(pawn);
  const bool attacker_to_move = turn == 0;
  if (defender == pawn + 16) {
    if (rank <= 6) return true;
    const bool behind = is_diagonally_behind(attacker, pawn);
    // With the pawn on the seventh, a king diagonally behind it draws only if its own side must
    // move; if the defender must move, it has to step aside and the pawn is supported.
    if (attacker_to_move ? behind : !behind) return true;
  } else if (defender == pawn + 32) {
    if (rank <= 5) return true;
    // With pawn e6, king d6 and defender e8, the attacker to move plays e7 and reaches the lost
    // case of the branch above, so this is no draw.
    if (rank == 6 && (!attacker_to_move || !is_beside(attacker, pawn))) return true;
  } else if (is_beside(attacker, pawn)) {
    // The defender faces the king with one rank between them, and the side to move must give way.
    if (defender == attacker + 32 && attacker_to_move) return true;
  } else if (attacker == pawn + 15 || attacker == pawn + 16 || attacker == pawn + 17) {
    if (rank <= 4 && defender == attacker + 32 && attacker_to_move) return true;
  }
  return kpk_rook_pawn_draw(pawn, defender, attacker, turn);
}

// Counts how long the pawn and its king need, then asks whether the rook's king is too far away to
// help. With pawn c6, king c5, rook h1 and the pawn's side to move, race is 2 + 3, less 1 for the
// rook and 1 for the move, so 3: a rook's king on g8 (distance 4) is too far, one on f8 (distance
// 3) is not.
bool endgame_pawn_race(const int* list, int turn) {
  const int king = list[0], pawn = list[1], rook_king = list[2], rook = list[3];
  const int reach = square_distance(king, pawn);
  const bool close =
      reach == 1 ||
      (reach == 2 && std::abs(square_row(king) - square_row(pawn)) <= 1 &&
       (turn == 0 || square_file(rook) == (square_file(king) + square_file(pawn)) / 2));
  if (!close) return false;
  const int queening = queening_square(pawn);
  int race = square_distance(pawn, queening) + square_distance(king, queening);
  if (king == queening) ++race;
  // A king in front of its pawn must lose a move to clear the way; on the a-file it has only one
  // side to leave by, so no draw is claimed.
  if (king == pawn + 16) {
    if (square_file(pawn) == file_a) return false;
    ++race;
  }
  if (square_row(rook) != 11 && square_file(rook) != square_file(pawn)) --race;
  if (turn == 0) --race;
  return square_distance(rook_king, queening) > race;
}

// Mirroring one axis swaps the colour of every square, but the bishop and the corner swap
// together, so comparing them stays valid on normalised squares.
bool endgame_kbpk_wrong_bishop(int pawn, int bishop, int defender) {
  return square_file(pawn) == file_a && square_distance(defender, a8) <= 1 &&
         square_colour(bishop) != square_colour(a8);
}

bool endgame_kbpkb_opposite(const int* list) {
  const int bishop = list[1], pawn = list[2], defender = list[3], defender_bishop = list[4];
  if (square_colour(bishop) == square_colour(defender_bishop)) return false;
  return bishop_covers_path(pawn, defender_bishop, defender);
}

// The list order is king, rook, pawn, then the defending king and rook.
bool endgame_krpkr(const int* list) {
  const int king = list[0], rook = list[1], pawn = list[2], defender = list[3],
            defender_rook = list[4];
  const int queening = queening_square(pawn);
  // As the pawn is on files a to d, a higher file is the longer side, where the rook has room to
  // check. Against a pawn on c5, a rook on h passes and one on a does not.
  if (defender == queening) return square_file(defender_rook) > square_file(pawn);
  if (square_file(defender) == square_file(pawn) && square_row(defender) > square_row(pawn)) {
    return true;
  }
  if (rook == queening && rank_of(pawn) == 7 && (defender == g7 || defender == h7) &&
      square_file(defender_rook) == square_file(pawn)) {
    // A defending rook on ranks 1 to 3 has more checking distance, so the attacking king may stand
    // one step nearer to the pawn.
    return square_distance(king, pawn) >= (rank_of(defender_rook) <= 3 ? 2 : 3);
  }
  return false;
}

bool endgame_knpk_corner(const int* list) {
  return list[2] == a7 && square_distance(list[3], a8) <= 1;
}

// The knight must stand on or attack a square the pawn still has to cross. For a pawn on a7, last
// becomes a7 itself, so the loop is empty and the answer is false.
bool endgame_kpkn_path(const int* list) {
  const int pawn = list[1], knight = list[3];
  int last = queening_square(pawn);
  if (square_file(pawn) == file_a) last -= 16;  // the corner itself is no help on a rook file
  for (int s = pawn + 16; s <= last; s += 16) {
    if (s == knight || (delta_attack_mask[s - knight + delta_offset] & kind_knight)) return true;
  }
  return false;
}

bool endgame_kpkb_path(const int* list) { return bishop_covers_path(list[1], list[3], list[2]); }

namespace {

// The distance the queen side's king may be from the corner for the pawn
// on the seventh to hold; -1 when it never holds.
int kqkp_threshold(int king, int pawn, int queen, int turn) {
  // Having the move is worth a step to the pawn's side. With pawn a7 and king b8, a queen's king
  // on e8 is 4 from a8: that beats the threshold 3 with the pawn's side to move, but not the 4
  // otherwise.
  const bool pawn_to_move = turn == 0;
  if (pawn == a7) {
    if (king == b7 || king == b8) return pawn_to_move ? 3 : 4;
    if ((king == c7 || king == c8) && queen == a8) return -1;
    if (king == a8 || king == c7 || king == c8) {
      if (!pawn_to_move && square_file(queen) != file_b) return -1;
      return 4;
    }
    return -1;
  }
  if (pawn == c7) {
    // True when the queen's line runs through c7 straight on to the king, as with queen h7 and
    // king b7. The pawn is then pinned, so the queen's king may start one step farther away and
    // still win.
    const bool behind = delta_line_step[c7 - queen + delta_offset] == king - c7;
    if (king == c8) return pawn_to_move ? 4 : 5;
    if (king == b7 || king == b8) return (behind ? 4 : 3) - (pawn_to_move ? 1 : 0);
    if (king == d7 || king == d8) return (behind ? 5 : 4) - (pawn_to_move ? 1 : 0);
    if (king == a7 || king == a8) {
      if (queen == c8 || (!pawn_to_move && square_file(queen) != file_b)) return -1;
      return 3;
    }
    if (king == e7 || king == e8) {
      if (queen == c8 || (!pawn_to_move && square_file(queen) != file_d)) return -1;
      return 4;
    }
  }
  return -1;
}

}  // namespace

bool endgame_kqkp_seventh(const int* list, int turn) {
  const int king = list[0], pawn = list[1], queen_king = list[2], queen = list[3];
  const int threshold = kqkp_threshold(king, pawn, queen, turn);
  if (threshold < 0) return false;
  const int corner = pawn == a7 ? a8 : c8;
  return square_distance(queen_king, corner) > threshold;
}

// The order is the king and pieces of colour, its pawns, then the same for the other side; the
// array holds 32 men and the closing 0.
int endgame_collect_squares(const board& b, int colour, int list[33]) {
  const int first_pawn = b.pawn_list[colour][0];
  // XOR with 15 mirrors files (11 becomes 4) and with 240 mirrors rows. Without a pawn, first_pawn
  // is 0 and the files stay as they are.
  const int flip = (first_pawn && square_file(first_pawn) >= 8 ? 15 : 0) |
                   (colour == colour_black ? 240 : 0);
  int count = 0;
  for (int side : {colour, colour ^ 1}) {
    for (const int32_t* s = b.piece_list[side]; *s; ++s) list[count++] = *s ^ flip;
    for (const int32_t* s = b.pawn_list[side]; *s; ++s) list[count++] = *s ^ flip;
  }
  list[count] = 0;
  return count;
}

bool endgame_bishop_on_colour(const board& b, int colour, int square) {
  for (const int32_t* s = b.piece_list[colour] + 1; *s; ++s) {
    // The mask drops the colour bit and keeps the whole queen pattern, so a queen does not pass as
    // a bishop.
    if ((b.cells[*s] & kind_queen) == kind_bishop && square_colour(*s) == square_colour(square)) {
      return true;
    }
  }
  return false;
}

namespace {

// The per-colour rules for pawn endings that the side with the pawns
// cannot win.
void scale_pawn_endings(const board& b, const material_entry& material, const pawn_entry& pawns,
                        int colour, int mul[2]) {
  const int enemy_king = b.piece_list[colour ^ 1][0];
  const int flags = material.side_flags[colour];
  const int single = pawns.single_file_square[colour];

  if ((flags & material_side_bishops_pawns) && single) {
    const int file = square_file(single);
    const int queening = promotion_rank_base[colour] | file;
    if ((file == 4 || file == 11) && square_distance(enemy_king, queening) <= 1 &&
        !endgame_bishop_on_colour(b, colour, queening)) {
      mul[colour] = 0;  // the rook pawn with the wrong bishop, or none
    }
  }
  // No bishop can attack the square the king blocks from, so it cannot be driven away by one.
  if ((flags & material_side_pawns_one_bishop) && single &&
      square_file(enemy_king) == square_file(single) &&
      square_relative_row(enemy_king, colour) > square_row(single) &&
      !endgame_bishop_on_colour(b, colour, enemy_king)) {
    mul[colour] = 1;  // the defending king stands in front of the pawns
  }
  if (flags & material_side_knight_pawn) {
    const int pawn = b.pawn_list[colour][0];
    const int pawn_row = square_relative_row(pawn, colour);
    // Row 9 is the sixth rank, so a pawn already on the seventh is not scaled down.
    if (square_file(enemy_king) == square_file(pawn) &&
        pawn_row < square_relative_row(enemy_king, colour) && pawn_row <= 9) {
      mul[colour] = 1;  // knight and pawn against a blockading king
    }
  }
}

// The draw test of a recognised ending, on the squares normalised for the
// pawn's owner.
bool recognised_draw(const board& b, int code) {
  // The pawn's owner has to be settled before the squares are collected, because the mirroring and
  // the meaning of turn both depend on it.
  int colour;
  switch (code) {
    case recognise_kqkp:
    case recognise_krkp:
    case recognise_kbkp:
    case recognise_knkp:
    case recognise_kknp:
    case recognise_krkrp:
    case recognise_kbkbp:
      colour = colour_black;
      break;
    case recognise_kpkq:
    case recognise_kpkr:
    case recognise_kpkb:
    case recognise_kpkn:
    case recognise_knpk:
    case recognise_krpkr:
    case recognise_kbpkb:
      colour = colour_white;
      break;
    default:
      return false;
  }
  int list[33];
  endgame_collect_squares(b, colour, list);
  const int turn = b.side_to_move ^ colour;
  switch (code) {
    case recognise_kqkp:
    case recognise_kpkq:
      return endgame_kqkp_seventh(list, turn);
    case recognise_krkp:
    case recognise_kpkr:
      return endgame_pawn_race(list, turn);
    case recognise_kbkp:
    case recognise_kpkb:
      return endgame_kpkb_path(list);
    case recognise_knkp:
    case recognise_kpkn:
      return endgame_kpkn_path(list);
    case recognise_knpk:
    case recognise_kknp:
      return endgame_knpk_corner(list);
    case recognise_krpkr:
    case recognise_krkrp:
      return endgame_krpkr(list);
    default:
      return endgame_kbpkb_opposite(list);
  }
}

}  // namespace

// Entries of mul are written only when a rule applies, so the caller must fill them beforehand.
void endgame_scale_rules(const board& b, const material_entry& material, const pawn_entry& pawns,
                         int mul[2]) {
  // Most positions carry none of the flags the pawn-ending rules need.
  constexpr int pawn_ending_flags =
      material_side_bishops_pawns | material_side_pawns_one_bishop | material_side_knight_pawn;
  if ((material.side_flags[colour_white] | material.side_flags[colour_black]) & pawn_ending_flags) {
    scale_pawn_endings(b, material, pawns, colour_white, mul);
    scale_pawn_endings(b, material, pawns, colour_black, mul);
  }
  // This comes last and sets both colours, replacing a factor set above. The comparison relies on
  // the order of the recogniser codes.
  if (material.recogniser >= recognise_kqkp && recognised_draw(b, material.recogniser)) {
    mul[colour_white] = mul[colour_black] = 1;
  }
}

bool endgame_known_draw(const board& b) {
  // The largest endings tested here have four men with the kings, so fuller boards skip the cache
  // probe.
  if (b.men_total > 4) return false;
  const material_entry material = material_cache_probe(b);
  if (!(material.flags & material_flag_recognised)) return false;
  switch (material.recogniser) {
    case recognise_kk:
    case recognise_kbk:
    case recognise_kkb:
    case recognise_knk:
    case recognise_kkn:
      return true;
    case recognise_kpk:
    case recognise_kkp: {
      const int colour = material.recogniser == recognise_kpk ? colour_white : colour_black;
      int list[33];
      endgame_collect_squares(b, colour, list);  // king, pawn, king
      return endgame_kpk_draw(list[1], list[2], list[0], b.side_to_move ^ colour);
    }
    case recognise_kbkb:
      // The king heads each piece list, so entry 1 is the lone bishop.
      return square_colour(b.piece_list[0][1]) == square_colour(b.piece_list[1][1]);
    case recognise_kbpk:
    case recognise_kkbp: {
      const int colour = material.recogniser == recognise_kbpk ? colour_white : colour_black;
      int list[33];
      endgame_collect_squares(b, colour, list);  // king, bishop, pawn, king
      return endgame_kbpk_wrong_bishop(list[2], list[1], list[3]);
    }
    default:
      return false;
  }
}
