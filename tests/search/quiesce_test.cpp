// The quiescence search: stand pat, fail-soft, the corner-king stalemate,
// delta pruning in zero windows only, evasions and mate in check, the
// height limit, draws by rule, and the principal variation.
#include "search/quiesce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "search/records.h"
#include "search_helpers.h"

namespace {

class Quiesce : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }

  // The value and the nodes of one call.
  int run(board& b, int alpha, int beta, int depth, int height) {
    const int64_t before = search_stats.nodes;
    const int value = search_quiesce(b, alpha, beta, depth, height, pv);
    nodes = search_stats.nodes - before;
    return value;
  }
  move pv[pv_capacity];
  int64_t nodes = 0;
};

// White: rook; black: queen and an undefended knight on a5 that the rook
// can take. White stands far below any reasonable alpha.
const char* const knight_hunt = "4k1q1/8/8/n7/8/8/8/R3K3 w - - 0 1";

TEST_F(Quiesce, StandsPatAtOrAboveBetaBeforeGeneratingMoves) {
  board b = board_from(knight_hunt);
  const int eval = eval_position(b);
  pv[0] = 1234;
  EXPECT_EQ(run(b, eval - 20, eval - 10, 0, 1), eval);
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(pv[0], move_none);
}

TEST_F(Quiesce, FailsSoftBelowAlphaWithoutMoves) {
  board b = board_from("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const int eval = eval_position(b);
  EXPECT_EQ(run(b, eval + 100, eval + 200, 0, 1), eval);
  EXPECT_EQ(nodes, 1);
}

TEST_F(Quiesce, BareKingInACornerWithEveryNeighbourAttackedIsStalemate) {
  // Black has no move in any of these (the pawn is blocked, the knight
  // cannot be taken), but only the bare king in the corner is recognised;
  // the others stand pat on the evaluation.
  struct row {
    const char* what;
    const char* fen;
    bool recognised;
  };
  const std::vector<row> rows = {
      {"bare king on h8", "7k/8/6Q1/8/8/8/8/K7 b - - 0 1", true},
      {"bare king on g8", "6k1/8/5QK1/8/8/8/8/8 b - - 0 1", false},
      {"king on h8 with a blocked pawn", "7k/8/6Q1/p7/P7/8/8/K7 b - - 0 1", false},
      {"king on h8 with a knight", "7k/8/6Q1/8/8/8/8/K6n b - - 0 1", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    board b = board_from(r.fen);
    ASSERT_NE(eval_position(b), eval_draw_value(b));
    EXPECT_EQ(run(b, -30000, 30000, 0, 1), r.recognised ? eval_draw_value(b) : eval_position(b));
  }
}

TEST_F(Quiesce, DeltaPruningOnlyInZeroWindows) {
  board b = board_from(knight_hunt);
  const int eval = eval_position(b);
  const int optimistic = eval + 50 + 325;
  // Zero window at the optimistic value: the capture is not played and best
  // rises to it with an empty line.
  EXPECT_EQ(run(b, optimistic, optimistic + 1, -1, 1), optimistic);
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(pv[0], move_none);
  // One point lower the capture is played.
  run(b, optimistic - 1, optimistic, -1, 1);
  EXPECT_GT(nodes, 1);
  // In a wider window it is always played, and a move that beats the best
  // without reaching alpha still becomes the line.
  const int value = run(b, optimistic, optimistic + 2, -1, 1);
  EXPECT_GT(nodes, 1);
  EXPECT_LE(value, optimistic);
  EXPECT_EQ(move_text(pv[0]), "a1a5");
}

TEST_F(Quiesce, ChecksAndExemptMovesAreSearchedAfterAPrunedCaptureRaisedBest) {
  // The rook's capture of the knight on a5 comes first and is pruned at a
  // zero window on its optimistic value, raising best to it. The next
  // capture takes only a pawn, so its credited value lies below that best;
  // it is searched all the same because it gives check (Nxd6+) or is exempt
  // (cxb7, a pawn onto its seventh rank).
  for (const char* fen : {"4k1q1/8/3p4/n7/4N3/8/8/R3K3 w - - 0 1",
                          "4k1q1/1p6/2P5/n7/8/8/8/R3K3 w - - 0 1"}) {
    board b = board_from(fen);
    const int optimistic = eval_position(b) + 50 + 325;
    run(b, optimistic, optimistic + 1, -1, 1);
    EXPECT_GT(nodes, 1) << fen;
  }
}

TEST_F(Quiesce, EnPassantIsWeighedAtStandPatPlus150) {
  board b = board_from("q3k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
  const int eval = eval_position(b);
  EXPECT_EQ(run(b, eval + 150, eval + 151, -1, 1), eval + 150);
  EXPECT_EQ(nodes, 1);
  run(b, eval + 149, eval + 150, -1, 1);
  EXPECT_GT(nodes, 1);
}

TEST_F(Quiesce, DeltaExemptMoves) {
  struct row {
    const char* fen;
    const char* move;
    bool exempt;
  };
  const std::vector<row> rows = {
      {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "e6e7", true},       // pawn to its seventh
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},       // promotion
      {"4k3/8/8/8/8/4p3/8/4K3 b - - 0 1", "e3e2", true},       // black pawn to its seventh
      {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", "d1d5", true},      // captures a queen
      {"4k3/8/8/8/8/8/1p6/3NK3 w - - 0 1", "d1b2", true},      // pawn one step from promotion
      {"3K4/8/8/8/8/8/1p6/4k3 b - - 0 1", "e1d2", false},      // quiet king step
      {"4k3/8/8/n7/8/8/8/R3K3 w - - 0 1", "a1a5", false},      // captures a knight
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "e5d6", false},    // en passant
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", false}, // castling
  };
  for (const row& r : rows) {
    board b = board_from(r.fen);
    EXPECT_EQ(search_delta_exempt(parse_move(b, r.move), b), r.exempt) << r.fen << " " << r.move;
  }
}

TEST_F(Quiesce, InCheckEveryEvasionIsSearchedAndNoneMeansMate) {
  board mated = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(run(mated, -30000, 30000, 0, 5), 5 - 30000);
  // A check the king escapes to g8 or g7: no stand pat and no delta pruning,
  // even in a zero window far above; white then stands pat after each.
  board check = board_from("7k/8/8/8/8/8/8/K6R b - - 0 1");
  const int best = std::max(-eval_position(board_from("6k1/8/8/8/8/8/8/K6R w - - 1 2")),
                            -eval_position(board_from("8/6k1/8/8/8/8/8/K6R w - - 1 2")));
  EXPECT_EQ(run(check, 20000, 20001, -3, 5), best);
  EXPECT_EQ(nodes, 3);
}

TEST_F(Quiesce, QuietChecksFromDepthZeroOnly) {
  // Ra8 mates; only a node at depth 0 or more tries it, also in a zero
  // window where the stand pat + 50 lies below alpha. Below depth 0 white
  // has no capture and stands pat.
  board b = board_from("6k1/5ppp/8/8/8/8/8/R6K w - - 0 1");
  const int eval = eval_position(b);
  struct row {
    int depth, alpha, beta;
    bool mates;
  };
  const std::vector<row> rows = {
      {1, -30000, 30000, true},
      {0, -30000, 30000, true},
      {0, eval + 100, eval + 101, true},
      {-1, -30000, 30000, false},
      {-2, -30000, 30000, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("depth " + std::to_string(r.depth) + " alpha " + std::to_string(r.alpha));
    EXPECT_EQ(run(b, r.alpha, r.beta, r.depth, 1), r.mates ? 30000 - 2 : eval);
  }
}

TEST_F(Quiesce, HeightLimitReturnsTheEvaluationEvenInCheck) {
  board b = board_from("7k/8/8/8/8/8/8/K6R b - - 0 1");
  EXPECT_EQ(run(b, -30000, 30000, 0, 255), eval_position(b));
  EXPECT_EQ(nodes, 1);
}

TEST_F(Quiesce, FiftyMoveCounter) {
  // Exactly 100 with the side to move mated: no draw, the mate score.
  board mated = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 100 80");
  EXPECT_EQ(run(mated, -30000, 30000, 0, 3), 3 - 30000);
  mated.halfmove_clock = 101;
  EXPECT_EQ(run(mated, -30000, 30000, 0, 3), eval_draw_value(mated));
  board quiet = board_from(knight_hunt);
  quiet.halfmove_clock = 100;
  EXPECT_EQ(run(quiet, -30000, 30000, 0, 3), eval_draw_value(quiet));
}

TEST_F(Quiesce, RepetitionFourPliesBackIsADraw) {
  board b = board_from(knight_hunt);
  const int eval = eval_position(b);
  b.halfmove_clock = 4;
  b.key_count = 4;
  for (int i = 0; i < 4; ++i) b.key_stack[i] = ~b.key;
  EXPECT_EQ(run(b, eval - 10, eval - 9, 0, 2), eval);
  b.key_stack[0] = b.key;
  EXPECT_EQ(run(b, eval - 10, eval - 9, 0, 2), eval_draw_value(b));
}

}  // namespace
