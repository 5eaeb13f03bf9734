// Quiet checking moves and checking castling moves: discovered checks by
// blockers (pawns, knights, the king, sliders), direct checks by pieces,
// pawn pushes onto squares that attack the king, steps off the board's edge,
// and castling that checks through the castled rook.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "position/movegen.h"
#include "position_helpers.h"

namespace {

struct check_case {
  const char* fen;
  const char* moves;
  const char* why;
};

TEST(QuietChecks, GenerationOrder) {
  const check_case cases[] = {
      {"7k/8/8/8/8/2R5/4K3/Q7 w - - 0 1",
       "c3c2 c3c1 c3b3 c3a3 c3d3 c3e3 c3f3 c3g3 c3h3 c3c4 c3c5 c3c6 c3c7 c3c8 a1h1 a1a8",
       "every rook move uncovers the queen; then the queen's direct checks"},
      {"8/8/8/8/8/8/8/R2K3k w - - 0 1", "d1c2 d1d2 d1e2", "the king steps off the rank it blocks"},
      {"8/3k4/8/4P3/8/8/8/4K3 w - - 0 1", "e5e6", "a pawn push attacks the king"},
      {"8/8/8/3k4/8/8/4P3/4K3 w - - 0 1", "e2e4", "a double push attacks the king"},
      {"8/8/8/3k4/8/4P3/4P3/4K3 w - - 0 1", "e3e4", "the pawn in front pushes; the one behind does not"},
      {"8/8/8/3k4/8/4p3/4P3/4K3 w - - 0 1", "", "a blocked double push"},
      {"3k4/8/8/8/8/8/3P4/3RK3 w - - 0 1", "", "a push along the rook's file uncovers nothing"},
      {"7k/8/8/8/8/8/1P6/B3K3 w - - 0 1", "b2b3 b2b4", "pushes off the bishop's diagonal uncover it"},
      {"4k3/8/8/8/2N5/8/8/4K3 w - - 0 1", "c4d6", "a knight's direct check"},
      {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", "d1a4 d1h5", "the bishop's two checking squares"},
      // A blocking knight in the corner of the long diagonal: its steps off
      // the board are skipped before any square difference is looked up.
      {"7k/8/8/8/8/8/1N6/B3K2N w - - 0 1", "b2d1 b2d3 b2a4 b2c4", "knight steps off the edge"},
      {"k7/8/8/8/8/8/8/K6R w - - 0 1", "h1h8", "the own king shields the a-file"},
  };
  for (const check_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    move_list list;
    list.count = 0;
    movegen_quiet_checks(*b, list);
    EXPECT_EQ(moves_text(list.moves, list.count), c.moves) << c.fen << ": " << c.why;
  }
}

TEST(CastleChecks, OnlyCastlingThatChecks) {
  const check_case cases[] = {
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "the rook on f1 checks up the file"},
      {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", "", "g8 is not on the rook's file"},
      {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", "queen side: the rook on d1"},
      {"3k4/8/8/8/8/8/3P4/R3K2R w KQ - 0 1", "", "the pawn on d2 blocks"},
      {"5k2/8/8/8/8/8/8/1KR5 w C - 0 1", "b1c1", "Chess960: rook c1 to f1"},
      {"8/8/8/8/8/8/8/R3K1k1 w Q - 0 1", "e1c1", "the rook on d1 checks along the emptied rank"},
  };
  for (const check_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    const board before = *b;
    move_list list;
    list.count = 0;
    movegen_castle_checks(*b, list);
    EXPECT_EQ(moves_text(list.moves, list.count), c.moves) << c.fen << ": " << c.why;
    expect_boards_equal(before, *b, c.fen);
  }
}

}  // namespace
