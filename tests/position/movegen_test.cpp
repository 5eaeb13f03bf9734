// Pseudo-legal generators: the exact generation order (pieces in list
// order, step orders, rays nearest first, pawn captures lower file first,
// promotions Q N R B, en passant higher file first, then castling king side
// first), the split into tactical and quiet moves, and the castling path
// rules of standard chess and Chess960.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "position/movegen.h"
#include "position_helpers.h"

namespace {

enum class generator { pseudo_all, pieces_and_pawns, tactical, quiet, en_passant, castles };

std::string generate(const char* fen, generator which) {
  auto b = std::make_unique<board>(board_from(fen));
  move_list list;
  list.count = 0;
  switch (which) {
    case generator::pseudo_all: movegen_pseudo_all(*b, list); break;
    case generator::pieces_and_pawns: movegen_pieces_and_pawns(*b, list); break;
    case generator::tactical: movegen_tactical(*b, list); break;
    case generator::quiet: movegen_quiet(*b, list); break;
    case generator::en_passant: movegen_en_passant(*b, list); break;
    case generator::castles: movegen_castles(*b, list); break;
  }
  return moves_text(list.moves, list.count);
}

struct order_case {
  const char* fen;
  generator which;
  const char* moves;
  const char* why;
};

TEST(MoveGenerators, GenerationOrder) {
  const order_case cases[] = {
      {start_position_fen, generator::pseudo_all,
       "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4",
       "start position: knights in list order, then pawn by pawn"},
      {"3n1n2/4P3/8/8/8/8/8/k3K3 w - - 0 1", generator::pieces_and_pawns,
       "e1d1 e1f1 e1d2 e1e2 e1f2 e7d8q e7d8n e7d8r e7d8b e7f8q e7f8n e7f8r e7f8b e7e8q e7e8n e7e8r e7e8b",
       "king steps, then captures lower file first, then the push, each promotion Q N R B"},
      {"3n1n2/4P3/8/8/8/8/8/k3K3 w - - 0 1", generator::tactical,
       "e7d8q e7d8n e7d8r e7d8b e7f8q e7f8n e7f8r e7f8b e7e8q e7e8n e7e8r e7e8b", "the same promotions"},
      {"3n1n2/4P3/8/8/8/8/8/k3K3 w - - 0 1", generator::quiet, "e1d1 e1f1 e1d2 e1e2 e1f2",
       "no promotion is quiet"},
      {"4k3/8/8/8/3p4/2N1N3/8/4K3 b - - 0 1", generator::tactical, "d4c3 d4e3", "black captures, lower file first"},
      {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6 0 1", generator::en_passant, "f5e6 d5e6", "higher-file pawn first"},
      {"4k3/8/8/3PpP2/8/8/8/R3K2R w KQ e6 0 1", generator::pseudo_all,
       "e1d1 e1f1 e1d2 e1e2 e1f2 a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 "
       "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 d5d6 f5f6 f5e6 d5e6 e1g1 e1c1",
       "rays nearest first, capture last; en passant before castling, king side first"},
      {"1k6/8/8/8/3Q4/8/8/K7 w - - 0 1", generator::quiet,
       "a1b1 a1a2 a1b2 d4c3 d4b2 d4d3 d4d2 d4d1 d4e3 d4f2 d4g1 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 d4c5 "
       "d4b6 d4a7 d4d5 d4d6 d4d7 d4d8 d4e5 d4f6 d4g7 d4h8",
       "queen steps -17 -16 -15 -1 +1 +15 +16 +17; the -17 ray stops before the own king"},
      {"1k6/8/8/8/3Q4/8/1p6/K7 w - - 0 1", generator::tactical, "a1b2 d4b2", "the king's and the queen's captures"},
      {"7k/8/8/2r5/8/3N4/5B2/K7 w - - 0 1", generator::pieces_and_pawns,
       "a1b1 a1a2 a1b2 f2e1 f2g1 f2e3 f2d4 f2c5 f2g3 f2h4 d3c1 d3e1 d3b2 d3b4 d3f4 d3c5 d3e5",
       "bishop before knight; captures in step order; the own bishop's square skipped"},
  };
  for (const order_case& c : cases) EXPECT_EQ(generate(c.fen, c.which), c.moves) << c.fen << ": " << c.why;
}

struct castle_case {
  const char* fen;
  const char* moves;  // with UCI_Chess960 off, standard castling reads e1g1
  const char* why;
};

TEST(MoveGenerators, CastlingPaths) {
  const castle_case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1", "both sides, king side first"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8", "black"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", "e1c1", "only the rights held"},
      {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", "", "men in both paths"},
      {"r3k2r/8/8/8/8/8/8/R2NK2R w KQ - 0 1", "e1g1", "d1 blocks queen side"},
      {"1r2k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1", "b1 attacked: only the rook crosses it"},
      {"2r1k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "c1 attacked"},
      {"3rk2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", "d1 attacked"},
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "f1 attacked"},
      {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", "e1c1", "f1 attacked by a pawn"},
      {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1", "the check on e1 is not examined"},
  };
  for (const castle_case& c : cases) EXPECT_EQ(generate(c.fen, generator::castles), c.moves) << c.fen << ": " << c.why;
}

TEST(MoveGenerators, Chess960CastlingPaths) {
  const castle_case cases[] = {
      // King b1, king-side rook c1: c1 is tested for attack, not emptiness.
      {"4k3/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", "king b1, rook c1"},
      {"2r1k3/8/8/8/8/8/8/1KR5 w C - 0 1", "", "c1 attacked"},
      {"4k3/8/8/8/8/8/8/1KRN4 w C - 0 1", "", "d1 occupied"},
      // King g1, rook h1: the king's path is empty, so nothing is tested for
      // attack; only f1 must be empty.
      {"4k1r1/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "king already on g1"},
      {"4k3/8/8/8/8/8/8/5BKR w H - 0 1", "", "f1 occupied"},
      // King f1, rook g1: the king's path is g1 (attack tested), the rook's
      // is f1 (the king's own square).
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "king f1, rook g1"},
      {"4k1r1/8/8/8/8/8/8/5KR1 w G - 0 1", "", "g1 attacked"},
      // Queen side, king b1 and rook a1: king to c1, rook to d1.
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "king b1, rook a1"},
      {"4k3/8/8/8/8/8/8/RK1N4 w A - 0 1", "", "d1 occupied"},
      {"3rk3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "d1 attacked: only the rook goes there"},
      {"2r1k3/8/8/8/8/8/8/RK6 w A - 0 1", "", "c1 attacked"},
      // King d1, rook c1 (queen side): they swap, king to c1, rook to d1.
      {"4k3/8/8/8/8/8/8/2RK4 w C - 0 1", "d1c1", "king and rook trade squares"},
      {"2r1k3/8/8/8/8/8/8/2RK4 w C - 0 1", "", "c1 attacked: the rook on it does not shield it"},
      {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", "king c1 already home: nothing tested for attack"},
  };
  for (const castle_case& c : cases) EXPECT_EQ(generate(c.fen, generator::castles), c.moves) << c.fen << ": " << c.why;
}

}  // namespace
