// Every legal position of king and one man (queen, rook or pawn) against a
// lone king, with either colour as the stronger side and either side to
// move, checked by its own attack rules rather than the engine's; its FEN
// text; and the Gaviota library's own answer for it.
#pragma once

#include <functional>
#include <string>

struct three_men_position {
  char piece;         // 'Q', 'R' or 'P'
  int strong_colour;  // 0 white, 1 black
  int strong_king;    // squares 0..63, a1 = 0
  int man;
  int weak_king;
  int side_to_move;  // 0 white, 1 black
};

void three_men_for_each(char piece, int strong_colour,
                        const std::function<void(const three_men_position&)>& visit);
std::string three_men_fen(const three_men_position& p);

struct library_answer {
  bool known;        // the library gave a win, loss or draw
  bool draw;
  int winner;        // colour, when not a draw
  unsigned plies;    // to mate
};
library_answer three_men_library(const three_men_position& p);
