// Attack tests: attacked squares, pins, the checker set and its order,
// single-move legality (pins, king steps, en passant and castling judged
// after the move) and whether a move gives check.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position_helpers.h"

namespace {

std::unique_ptr<board> setup(const char* fen) { return std::make_unique<board>(board_from(fen)); }

TEST(Attack, SquaresAroundAKingAreItsColours) {
  auto b = setup("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
  for (const char* s : {"c4", "d4", "e4", "c6", "e5"}) EXPECT_TRUE(attack_square_by_colour(*b, 1, square_at(s))) << s;
  for (const char* s : {"c3", "b4", "f5", "d7"}) EXPECT_FALSE(attack_square_by_colour(*b, 1, square_at(s))) << s;
  // A king step next to the enemy king is illegal, a step away legal.
  EXPECT_FALSE(move_pseudo_is_legal(*b, parse_move(*b, "d3d4")));
  EXPECT_FALSE(move_pseudo_is_legal(*b, parse_move(*b, "d3e4")));
  EXPECT_TRUE(move_pseudo_is_legal(*b, parse_move(*b, "d3d2")));
}

TEST(Attack, PathsAndLinesStopAtTheFirstMan) {
  auto b = setup("4k3/8/8/8/1n6/8/3P4/R3K3 w - - 0 1");
  EXPECT_TRUE(attack_path_clear(*b, square_at("a1"), square_at("a8")));
  EXPECT_TRUE(attack_path_clear(*b, square_at("a1"), square_at("d1")));
  EXPECT_FALSE(attack_path_clear(*b, square_at("a1"), square_at("f1")));  // the king stands between
  EXPECT_TRUE(attack_path_clear(*b, square_at("b4"), square_at("d3")));   // a knight's jump
  EXPECT_TRUE(attack_square_by_colour(*b, 0, square_at("a8")));
  EXPECT_FALSE(attack_square_by_colour(*b, 0, square_at("b4")));
  EXPECT_TRUE(attack_square_by_colour(*b, 0, square_at("e3")));   // pawn d2
  EXPECT_TRUE(attack_square_by_colour(*b, 1, square_at("d3")));   // knight b4
  EXPECT_FALSE(attack_square_by_colour(*b, 1, square_at("d2")));
}

struct pin_case {
  const char* fen;
  const char* square;
  bool pinned;
};

TEST(Attack, PinnedMen) {
  const pin_case cases[] = {
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", true},
      {"7k/8/8/r7/8/8/3B4/4K3 w - - 0 1", "d2", false},   // a rook does not move along the diagonal
      {"7k/8/8/q7/8/8/3B4/4K3 w - - 0 1", "d2", true},
      {"4r2k/8/8/8/8/4R3/4R3/4K3 w - - 0 1", "e2", false},  // a second man shields it
      {"4r2k/8/8/8/4n3/8/4R3/4K3 w - - 0 1", "e2", false},  // the man behind is no slider
      {"4R3/8/8/8/8/8/4R3/4K2k w - - 0 1", "e2", false},    // an own rook behind
      {"7k/8/8/8/8/8/8/rB2K3 w - - 0 1", "b1", true},
      {"7k/8/8/8/8/8/8/1B2K3 w - - 0 1", "b1", false},      // the edge behind
  };
  for (const pin_case& c : cases) {
    auto b = setup(c.fen);
    EXPECT_EQ(attack_piece_pinned(*b, 0, square_at(c.square)), c.pinned) << c.fen;
  }
}

struct legality_case {
  const char* fen;
  const char* move;
  bool legal;
};

TEST(Attack, PseudoLegalMovesJudged) {
  const legality_case cases[] = {
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e5", true},   // along the pin
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2e8", true},   // takes the pinner
      {"4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},  // leaves the pin line
      {"7k/8/8/q7/8/8/3B4/4K3 w - - 0 1", "d2b4", true},
      {"7k/8/8/q7/8/8/3B4/4K3 w - - 0 1", "d2e3", false},
      {"8/8/8/K2Pp2r/8/8/8/7k w - e6 0 1", "d5e6", false},  // en passant uncovers the rank
      {"8/8/8/K2Pp3/8/8/8/7k w - e6 0 1", "d5e6", true},
      {"7k/1b6/8/3pP3/8/5K2/8/8 w - d6 0 1", "e5d6", false},  // ... or the diagonal
      {"7k/1b6/8/3pP3/8/6K1/8/8 w - d6 0 1", "e5d6", true},
      {"8/8/8/8/8/8/8/R3K2k w - - 0 1", "e1e2", true},
      {"8/8/8/8/8/8/5r2/4K2k w - - 0 1", "e1f2", true},     // takes an unguarded rook
      {"8/8/8/8/8/6b1/5r2/4K2k w - - 0 1", "e1f2", false},  // ... a guarded one
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
      // The rook on b1 shields c1 until it moves: castling lands the king in
      // the queen's line.
      {"7k/8/8/8/8/8/8/qR4K1 w B - 0 1", "g1b1", false},
      {"7k/8/8/8/8/8/8/1R4K1 w B - 0 1", "g1b1", true},
      {"4k3/8/8/8/8/8/8/rRK5 w B - 0 1", "c1b1", false},  // the king stays, the rook unshields it
  };
  for (const legality_case& c : cases) {
    auto b = setup(c.fen);
    const move m = parse_move(*b, c.move);
    EXPECT_EQ(move_pseudo_is_legal(*b, m), c.legal) << c.fen << " " << c.move;
    EXPECT_EQ(move_leaves_king_safe(*b, m), c.legal) << c.fen << " " << c.move;
  }
}

struct checker_case {
  const char* fen;
  std::vector<const char*> squares;
  std::vector<int> steps;
};

TEST(Attack, CheckersInDetectionOrder) {
  const checker_case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}, {}},
      {"4r2k/8/8/8/8/3n4/8/4K3 w - - 0 1", {"e8", "d3"}, {16, 0}},  // the rook precedes the knight
      {"7k/8/8/8/8/3p4/4K3/8 w - - 0 1", {"d3"}, {0}},
      {"7k/8/8/8/1b6/8/8/4K3 w - - 0 1", {"b4"}, {15}},
      {"7k/8/8/3p1p2/4K3/8/8/8 w - - 0 1", {"f5", "d5"}, {0, 0}},  // higher file first
      {"4k3/8/8/1B6/8/8/8/4K2R b - - 0 1", {"b5"}, {-17}},
      {"3k4/8/8/8/3R4/8/8/4K2B b - - 0 1", {"d4"}, {-16}},
  };
  for (const checker_case& c : cases) {
    auto b = setup(c.fen);
    checker_set set;
    attack_checkers(*b, set);
    ASSERT_EQ(set.count, static_cast<int>(c.squares.size())) << c.fen;
    for (int i = 0; i < set.count; ++i) {
      EXPECT_EQ(set.squares[i], square_at(c.squares[i])) << c.fen << " " << i;
      EXPECT_EQ(set.steps[i], c.steps[i]) << c.fen << " " << i;
    }
    EXPECT_EQ(set.squares[set.count], 0) << c.fen;
    EXPECT_EQ(set.steps[set.count], 0) << c.fen;
    EXPECT_EQ(attack_checker_count(*b), set.count) << c.fen;
  }
}

struct check_case {
  const char* fen;
  const char* move;
  bool check;
};

TEST(Attack, MovesThatGiveCheck) {
  const check_case cases[] = {
      {"8/8/8/R2P3k/8/8/8/4K3 w - - 0 1", "d5d6", true},      // the pawn uncovers the rank
      {"8/8/4p3/R2P3k/8/8/8/4K3 w - - 0 1", "d5e6", true},    // ... by a capture
      {"4k3/8/8/8/4P3/8/8/K3R3 w - - 0 1", "e4e5", false},    // stays on the file
      {"3k4/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", true},      // pawn attacks d8
      {"5k2/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", true},      // ... f8
      {"4k3/8/4P3/8/8/8/8/K7 w - - 0 1", "e6e7", false},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},       // through the castled rook
      {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
      {"8/4P3/3k4/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},     // the new knight
      {"8/4P3/3k4/8/8/8/8/4K3 w - - 0 1", "e7e8q", false},
      {"3r4/4P3/5k2/8/8/8/8/K7 w - - 0 1", "e7d8q", true},     // the queen sees through e7
      {"3r4/4P3/5k2/8/8/8/8/K7 w - - 0 1", "e7d8n", false},
      {"8/8/8/8/8/8/8/k2K3R w H - 0 1", "d1h1", true},         // the rook through d1
      {"8/8/8/8/8/8/8/k1nK3R w H - 0 1", "d1h1", false},
      {"8/8/8/R2Pp2k/8/8/8/4K3 w - e6 0 1", "d5e6", true},    // both pawns leave the rank
      {"8/8/8/R2Pp3/7k/8/8/4K3 w - e6 0 1", "d5e6", false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", false},
      {"K7/8/8/8/8/8/8/R2B3k w - - 0 1", "d1e2", true},       // a bishop uncovers the rook
      {"4k3/8/8/8/2N5/8/8/4K3 w - - 0 1", "c4d6", true},
      {"4k3/8/8/8/2N5/8/8/4K3 w - - 0 1", "c4e5", false},
      {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "a1a4", true},       // diagonal a4-e8
      {"4k3/3p4/8/8/8/8/8/Q3K3 w - - 0 1", "a1a4", false},    // ... blocked on d7
  };
  for (const check_case& c : cases) {
    auto b = setup(c.fen);
    const move m = parse_move(*b, c.move);
    EXPECT_EQ(checks_after(*b, m), c.check) << "case itself: " << c.fen << " " << c.move;
    const board before = *b;
    EXPECT_EQ(move_gives_check(*b, m), c.check) << c.fen << " " << c.move;
    expect_boards_equal(before, *b, c.move);
  }
}

}  // namespace
