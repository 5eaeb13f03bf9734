// Built only with the library, which it asks for its own answers.
#if KOLVAR_GAVIOTA

#include "three_men.h"

#include <gtb-probe.h>

#include <cstdlib>

#include "tb_fixture.h"

namespace {

int sign(int x) { return (x > 0) - (x < 0); }

// Files and ranks are compared separately, so h1 (7) and a2 (8) do not count as neighbours. Equal
// squares count as touching.
bool kings_touch(int a, int b) {
  return std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1;
}

// Does the man on `from` attack `target`, with `blocker` the only other man
// that can stand between?
bool man_attacks(char piece, int colour, int from, int target, int blocker) {
  const int dx = target % 8 - from % 8;
  const int dy = target / 8 - from / 8;
  // A pawn attacks one rank ahead on the two adjacent files, so nothing can stand between.
  if (piece == 'P') return dy == (colour == 0 ? 1 : -1) && std::abs(dx) == 1;
  const bool straight = dx == 0 || dy == 0;
  const bool diagonal = std::abs(dx) == std::abs(dy);
  if (!straight && !(piece == 'Q' && diagonal)) return false;
  // From a1 (0) to c3 (18) the step is 9, and only b2 (9) is checked. The line test above ensures
  // that the walk meets the target.
  const int step = sign(dy) * 8 + sign(dx);
  for (int square = from + step; square != target; square += step) {
    if (square == blocker) return false;
  }
  return true;
}

}  // namespace

void three_men_for_each(char piece, int strong_colour,
                        const std::function<void(const three_men_position&)>& visit) {
  // The loops count in the fields of p itself, and each visit gets a reference to this one object:
  // a visitor must copy what it wants to keep and must not change it.
  three_men_position p{piece, strong_colour, 0, 0, 0, 0};
  for (p.strong_king = 0; p.strong_king < 64; ++p.strong_king) {
    for (p.man = 0; p.man < 64; ++p.man) {
      if (p.man == p.strong_king) continue;
      // No pawn stands on the first or eighth rank.
      if (piece == 'P' && (p.man < 8 || p.man >= 56)) continue;
      for (p.weak_king = 0; p.weak_king < 64; ++p.weak_king) {
        // The touching test also rules out both kings on one square.
        if (p.weak_king == p.man || kings_touch(p.weak_king, p.strong_king)) continue;
        // Does not depend on the side to move, so it is worked out once for both. The stronger
        // king is the only man that can block the line.
        const bool weak_in_check =
            man_attacks(piece, strong_colour, p.man, p.weak_king, p.strong_king);
        for (p.side_to_move = 0; p.side_to_move < 2; ++p.side_to_move) {
          // The side not to move may not stand in check.
          if (p.side_to_move == strong_colour && weak_in_check) continue;
          visit(p);
        }
      }
    }
  }
}

std::string three_men_fen(const three_men_position& p) {
  char cells[64];
  // Zero marks an empty square and must match the second argument given to tb_placement_fen below.
  for (char& cell : cells) cell = 0;
  const bool white_strong = p.strong_colour == 0;
  cells[p.strong_king] = white_strong ? 'K' : 'k';
  cells[p.weak_king] = white_strong ? 'k' : 'K';
  cells[p.man] = white_strong ? p.piece : static_cast<char>(p.piece - 'A' + 'a');
  return tb_placement_fen(cells, 0) + (p.side_to_move == 0 ? " w - - 0 1" : " b - - 0 1");
}

library_answer three_men_library(const three_men_position& p) {
  const unsigned char man_type = p.piece == 'Q' ? tb_QUEEN : p.piece == 'R' ? tb_ROOK : tb_PAWN;
  // Squares and types run in parallel, king first, and each list ends with its own end marker.
  const unsigned strong_squares[] = {static_cast<unsigned>(p.strong_king),
                                     static_cast<unsigned>(p.man), tb_NOSQUARE};
  const unsigned char strong_types[] = {tb_KING, man_type, tb_NOPIECE};
  const unsigned weak_squares[] = {static_cast<unsigned>(p.weak_king), tb_NOSQUARE};
  const unsigned char weak_types[] = {tb_KING, tb_NOPIECE};
  const bool white_strong = p.strong_colour == 0;
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  // The library takes White's lists before Black's, hence the swaps by colour. These positions
  // have no en passant square and no castling rights.
  const int found = tb_probe_hard(static_cast<unsigned>(p.side_to_move), tb_NOSQUARE, tb_NOCASTLE,
                                  white_strong ? strong_squares : weak_squares,
                                  white_strong ? weak_squares : strong_squares,
                                  white_strong ? strong_types : weak_types,
                                  white_strong ? weak_types : strong_types, &info, &plies);
  library_answer answer{false, false, 0, plies};
  if (!found) return answer;
  // Any other result leaves known false even though the probe succeeded.
  answer.known = info == tb_DRAW || info == tb_WMATE || info == tb_BMATE;
  answer.draw = info == tb_DRAW;
  // Also 0 for a draw, so draw has to be looked at first.
  answer.winner = info == tb_BMATE ? 1 : 0;
  return answer;
}

#endif
