// Check evasions and the legal move list: the evasion order (king steps,
// pawn captures higher file first, en passant, piece captures, blocks from
// the king outward, pawn pushes before piece moves on each square), the
// legal and stop flags, en passant that uncovers the king, the legal filter
// with its values, and the checkmate test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "position/movegen.h"
#include "position_helpers.h"

namespace {

// Returns the generated evasions as text in generation order, so a caller's string comparison
// checks order as well as content. The position must have the side to move in check.
std::string evasions(const char* fen, bool legal) {
  auto b = std::make_unique<board>(board_from(fen));
  checker_set set;
  // Must run before the generator, which takes the checkers from this set instead of being given
  // only the board.
  attack_checkers(*b, set);
  EXPECT_GT(set.count, 0) << fen;
  move_list list;
  list.count = -1;  // the generator clears the list itself
  // Without stop the result is false even when moves were generated, so the list, not the return
  // value, tells whether an evasion exists.
  EXPECT_FALSE(movegen_evasions(*b, list, set, legal, false)) << fen;
  return moves_text(list.moves, list.count);
}

// One position with two expected lists, since the same generator runs once with the legal flag and
// once without.
struct evasion_case {
  const char* fen;
  const char* legal;       // with the legal flag
  const char* unfiltered;  // without it
  const char* why;
};

// The unfiltered lists may hold king steps onto attacked squares and moves by pinned men, but they
// already lack the step straight away from a sliding checker. With the king on e4 and the rook on
// e8, e4e5 appears only in the unfiltered list, while e4e3 is in neither.
TEST(Evasions, GenerationOrderAndLegalFlag) {
  const evasion_case cases[] = {
      {"7k/8/8/2PpP3/1NP1K3/8/8/3Q4 w - d6 0 1",
       "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 c4d5 e5d6 c5d6 d1d5 b4d5",
       "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 c4d5 e5d6 c5d6 d1d5 b4d5",
       "pawn check: king steps, pawn capture, en passant higher file first, piece captures"},
      {"7k/8/8/q7/8/8/1PP5/RN2K3 w - - 0 1", "e1d1 e1f1 e1e2 e1f2 a1a5 b1d2 c2c3 b1c3 b2b4",
       "e1d1 e1f1 e1d2 e1e2 e1f2 a1a5 b1d2 c2c3 b1c3 b2b4",
       "diagonal check: blocks from the king outward, pawn pushes first on each square"},
      {"4r2k/8/8/8/8/2N5/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2 e1f2 c3e2 c3e4",
       "e1d1 e1f1 e1d2 e1e2 e1f2 c3e2 c3e4", "the knight blocks nearest the king first"},
      {"4r2k/8/8/8/4K3/8/8/8 w - - 0 1", "e4d3 e4f3 e4d4 e4f4 e4d5 e4f5",
       "e4d3 e4f3 e4d4 e4f4 e4d5 e4e5 e4f5", "never the step straight away from the rook"},
      {"4r2k/8/8/8/8/3n4/8/4K3 w - - 0 1", "e1d1 e1f1 e1d2", "e1d1 e1f1 e1d2 e1e2 e1f2",
       "double check: king steps only"},
      {"7k/8/8/8/8/8/4r3/4K3 w - - 0 1", "e1d1 e1f1 e1e2", "e1d1 e1f1 e1d2 e1e2 e1f2",
       "the king takes an unguarded checker"},
      {"7k/8/8/8/8/5b2/4r3/4K3 w - - 0 1", "e1d1 e1f1", "e1d1 e1f1 e1d2 e1e2 e1f2",
       "... but not a guarded one"},
      {"7k/8/8/8/8/4r3/4K3/4r3 w - - 0 1", "e2d2 e2f2", "e2d1 e2f1 e2d2 e2f2 e2d3 e2f3",
       "a guard whose line runs through the king checks too: both captures are away-steps"},
      {"7k/8/8/8/3b4/1n6/1R6/K7 w - - 0 1", "a1b1 a1a2", "a1b1 a1a2 b2b3",
       "the rook pinned by the bishop may not take the knight"},
      {"5n2/3K2P1/8/8/8/8/8/k7 w - - 0 1", "d7c6 d7d6 d7c7 d7e7 d7c8 d7d8 d7e8 g7f8q g7f8n g7f8r g7f8b",
       "d7c6 d7d6 d7e6 d7c7 d7e7 d7c8 d7d8 d7e8 g7f8q g7f8n g7f8r g7f8b",
       "capturing the checker with promotion: queen, knight, rook, bishop"},
      {"7k/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1", "e4d3 e4e3 e4f3 e4d4 e4f4 e4f5",
       "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6",
       "taking the checker en passant opens the bishop's diagonal"},
  };
  for (const evasion_case& c : cases) {
    EXPECT_EQ(evasions(c.fen, true), c.legal) << c.fen << ": " << c.why;
    EXPECT_EQ(evasions(c.fen, false), c.unfiltered) << c.fen << ": " << c.why;
    auto b = std::make_unique<board>(board_from(c.fen));
    // The general legal list must match the filtered evasions move for move, order included, when
    // the side to move is in check.
    EXPECT_EQ(moves_text(legal_moves(*b)), c.legal) << "legal list: " << c.fen;
  }
}

// With `stop` the generators answer at the first move without appending.
TEST(Evasions, StopFlagFindsWithoutAppending) {
  for (const char* fen : {"4r2k/8/8/8/8/2N5/8/4K3 w - - 0 1", "7k/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1"}) {
    auto b = std::make_unique<board>(board_from(fen));
    checker_set set;
    attack_checkers(*b, set);
    move_list list;
    // Both positions offer a legal king step, e1d1 and e4d3, so a true answer is due although
    // nothing may be stored.
    EXPECT_TRUE(movegen_evasions(*b, list, set, true, true)) << fen;
    // The count was not set before the call, so zero also shows that the generator resets it in
    // stop mode.
    EXPECT_EQ(list.count, 0) << fen;
  }
  // The king is boxed in by its own men; the rook's file is open.
  auto b = std::make_unique<board>(board_from("4r2k/8/8/8/8/8/3P1P2/3NKB2 w - - 0 1"));
  move_list list;
  // Set here because the calls below must leave the count as they found it, which the zero check
  // after them relies on.
  list.count = 0;
  EXPECT_TRUE(movegen_piece_to(*b, list, square_at("e2"), true, true));   // bishop f1
  EXPECT_TRUE(movegen_piece_to(*b, list, square_at("e3"), true, true));   // knight d1
  EXPECT_FALSE(movegen_piece_to(*b, list, square_at("e4"), true, true));
  // A push to f4 does not block the rook on e8, yet true is expected: the legal flag here does not
  // ask whether the target square answers a check. The caller has to pass squares that do.
  EXPECT_TRUE(movegen_pawn_pushes_to(*b, list, square_at("f4"), true, true));  // double push
  EXPECT_FALSE(movegen_pawn_pushes_to(*b, list, square_at("e4"), true, true));
  EXPECT_FALSE(movegen_pawn_captures_to(*b, list, square_at("e5"), true, true));
  EXPECT_EQ(list.count, 0);
  // Not mate, because the bishop can block on e2 and the knight on e3.
  EXPECT_FALSE(attack_is_checkmate(*b));
}

// Mate and having no move are separate expectations, since stalemate has no move either but is not
// mate.
struct mate_case {
  const char* fen;
  bool mate;
  bool no_move;
  const char* why;
};

// The last two rows differ only in the en passant field: with b6 set, a5b6 removes the checking
// pawn on b5, and the mate is gone.
TEST(Evasions, Checkmate) {
  const mate_case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true, true, "fool's mate"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, true, "stalemate is no mate"},
      {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", true, true, "smothered"},
      {"5rrk/5Npp/8/8/8/8/8/6K1 b - - 0 1", false, false, "the rook takes the knight"},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true, true, "back rank; h8 lies behind the king"},
      {"R5k1/4bppp/8/8/8/8/8/6K1 b - - 0 1", false, false, "the bishop blocks"},
      {"7k/8/2p5/Pp6/K7/7r/8/1r6 w - - 0 1", true, true, "the pawn check cannot be answered"},
      {"7k/8/2p5/Pp6/K7/7r/8/1r6 w - b6 0 1", false, false, "... unless by en passant"},
  };
  for (const mate_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    EXPECT_EQ(attack_is_checkmate(*b), c.mate) << c.fen << ": " << c.why;
    EXPECT_EQ(legal_moves(*b).empty(), c.no_move) << c.fen;
  }
}

TEST(LegalList, FiltersInGenerationOrderKeepingValues) {
  auto start = std::make_unique<board>(board_from(start_position_fen));
  move_list pseudo;
  movegen_pseudo_all(*start, pseudo);
  // From the start position no pseudo-legal move exposes the king, so filtering must drop nothing
  // and change no order.
  EXPECT_EQ(moves_text(legal_moves(*start)), moves_text(pseudo.moves, pseudo.count));

  // The pinned knight's moves go, the values beside the kept moves stay.
  auto b = std::make_unique<board>(board_from("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1"));
  move_list list;
  movegen_pseudo_all(*b, list);
  // Tags each move with its index plus 100, so a value separated from its move by the filter shows
  // up.
  for (int i = 0; i < list.count; ++i) list.values[i] = static_cast<int16_t>(100 + i);
  const std::string all = moves_text(list.moves, list.count);
  EXPECT_EQ(all, "e1d1 e1f1 e1d2 e1f2 e2c1 e2g1 e2c3 e2g3 e2d4 e2f4");
  // The knight is pinned on the e-file and none of its moves stays there, so the last six of ten
  // entries go and the kept ones do not shift.
  movegen_keep_legal(*b, list);
  EXPECT_EQ(moves_text(list.moves, list.count), "e1d1 e1f1 e1d2 e1f2");
  for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.values[i], 100 + i);

  auto pinned = std::make_unique<board>(board_from("4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1"));
  // The list is reused with four entries left from above; the exact comparison below needs the
  // generator to start it afresh.
  movegen_pseudo_all(*pinned, list);
  for (int i = 0; i < list.count; ++i) list.values[i] = static_cast<int16_t>(i);
  movegen_keep_legal(*pinned, list);
  EXPECT_EQ(moves_text(list.moves, list.count), "e1d1 e1f1 e1d2 e1f2 e2e3 e2e4 e2e5 e2e6 e2e7 e2e8");
  // Here the gap is in the middle: four king steps hold 0 to 3, the rook's seven moves along the
  // rank hold 4 to 10 and are dropped, and its six moves up the file must carry 11 to 16 down to
  // slots 4 to 9.
  const int16_t expected[] = {0, 1, 2, 3, 11, 12, 13, 14, 15, 16};
  for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.values[i], expected[i]) << i;

  move_list empty;
  empty.count = 0;
  // With a count of zero the moves and values are unset, and the filter must leave the list empty.
  movegen_keep_legal(*b, empty);
  EXPECT_EQ(empty.count, 0);
}

}  // namespace
