// The "position" command: start position and FEN set-up, the move list and
// its blanks, tokens that end the list (malformed, unreadable or illegal
// moves keep the position reached before them), and long game lines that
// would overflow the key stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/position_cmd.h"
#include "position/keys.h"
#include "position_helpers.h"
#include "support/engine_process.h"

namespace {

// Runs the command on the game position and returns a copy of the result.
board run_position(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back(0);
  uci_position(text.data());
  return game_board;
}

std::string knight_dance(int plies) {
  static const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string moves;
  for (int i = 0; i < plies; ++i) moves += std::string(i ? " " : "") + cycle[i % 4];
  return moves;
}

TEST(PositionCommand, StartPositionWithoutFen) {
  const board start = board_from(start_position_fen);
  for (const char* line : {"position startpos", "position anything", "position ", "position startpos moves",
                           "position startpos moves ", "position startpos moves    "}) {
    run_position("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1");  // something else first
    expect_boards_equal(start, run_position(line), line);
  }
}

TEST(PositionCommand, PublishedKeysThroughTheMoveList) {
  for (const key_vector& v : polyglot_vectors) {
    const board b = run_position(std::string("position startpos moves ") + v.moves);
    EXPECT_EQ(b.key, v.key) << v.moves;
    EXPECT_EQ(b.key_count, static_cast<int>(std::count(v.moves, v.moves + std::strlen(v.moves), ' ') +
                                            (*v.moves ? 1 : 0)))
        << v.moves;
  }
}

TEST(PositionCommand, FenThenMoves) {
  const board b = run_position("position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2");
  EXPECT_EQ(b.cells[0x54], white_king);
  EXPECT_EQ(b.side_to_move, 1);
  EXPECT_EQ(b.key_count, 1);

  const board three = run_position("position startpos moves e2e4 e7e5 g1f3");
  const board expected = board_from("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  EXPECT_EQ(three.side_to_move, 1);
  EXPECT_EQ(three.key, expected.key);
  EXPECT_TRUE(std::equal(std::begin(expected.cells), std::end(expected.cells), three.cells));

  const board promoted = run_position("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q e8e7");
  EXPECT_EQ(promoted.cells[0xb4], white_queen);
  const board blank_after = run_position("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8 ");
  EXPECT_EQ(blank_after.cells[0xa4], white_pawn);  // four characters: no promotion, not played
}

TEST(PositionCommand, BlanksBetweenMovesAreSkipped) {
  const board expected = run_position("position startpos moves e2e4 e7e5 g1f3");
  for (const char* line : {"position startpos moves e2e4  e7e5   g1f3", "position startpos moves   e2e4 e7e5 g1f3   ",
                           "position startpos moves e2e4 e7e5 g1f3 "}) {
    expect_boards_equal(expected, run_position(line), line);
  }
}

// Each line stops at its first bad token; the result must equal the line
// cut just before it.
TEST(PositionCommand, FirstBadTokenEndsTheList) {
  struct row {
    const char* line;
    const char* good_prefix;
  };
  const row rows[] = {
      {"position startpos moves e2e4 e7e g1f3", "position startpos moves e2e4"},            // 3 characters
      {"position startpos moves e2e4 e7e5qq g1f3", "position startpos moves e2e4"},         // 6 characters
      {"position startpos moves e2e4 e7e5 xxxx g1f3", "position startpos moves e2e4 e7e5"}, // unreadable
      {"position startpos moves e2e4 e7e5 e1e3", "position startpos moves e2e4 e7e5"},      // not a king move
      {"position startpos moves e2e4 e2e4", "position startpos moves e2e4"},                // empty origin
      {"position startpos moves e2e4 d2d4", "position startpos moves e2e4"},                // wrong side
      {"position startpos moves e2e4 e7e5 f1c4 e8g8", "position startpos moves e2e4 e7e5 f1c4"},  // path blocked
      {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1f1 e8e7 f1e1 e7e8 e1g1",
       "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1f1 e8e7 f1e1 e7e8"},  // right lost
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1 d8e7 f1f2",
       "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1 d8e7"},  // own man on the target
      {"position startpos moves e2e4 f7f6 d1h5 e8f7", "position startpos moves e2e4 f7f6 d1h5"},  // into check
      {"position startpos moves d2d4 e7e5 d4e5 d7d6 e1d2 f8b4 a2a3",
       "position startpos moves d2d4 e7e5 d4e5 d7d6 e1d2 f8b4"},  // leaves the check standing
      {"position fen 4k3/8/8/8/8/8/8/R3K2r w Q - 0 1 moves e1c1", "position fen 4k3/8/8/8/8/8/8/R3K2r w Q - 0 1"},  // castling out of check
      {"position fen 3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves e1c1", "position fen 3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1"},  // through an attacked square
      {"position fen 2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1 moves e1c1", "position fen 2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},  // onto an attacked square
      {"position fen k7/8/8/8/8/8/8/rRK5 w B - 0 1 moves c1b1", "position fen k7/8/8/8/8/8/8/rRK5 w B - 0 1"},  // the rook shielded the king's square
      {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1 moves e5d6", "position fen 4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1"},  // no en passant
      {"position fen 4k3/8/8/8/8/8/8/4K2N w - - 0 1 moves h1g3q", "position fen 4k3/8/8/8/8/8/8/4K2N w - - 0 1"},  // letter on a knight move
      {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1h1q", "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"},  // letter on castling
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8", "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1"},  // promotion without a letter
      {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e3q", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"},  // letter short of the last rank
  };
  for (const row& r : rows) {
    const board expected = run_position(r.good_prefix);
    expect_boards_equal(expected, run_position(r.line), r.line);
    expect_board_consistent(game_board, r.line);
  }
}

TEST(PositionCommand, LegalSpecialMovesArePlayed) {
  struct row {
    const char* line;
    const char* fen;  // the position the moves reach
  };
  const row rows[] = {
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4"},
      {"position fen k7/8/8/8/8/8/8/1RK5 w B - 0 1 moves c1b1", "k7/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"position startpos moves e2e4 a7a6 e4e5 d7d5 e5d6", "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"},
      {"position fen 1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7b8N", "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
  };
  for (const row& r : rows) {
    const board b = run_position(r.line);
    const board expected = board_from(r.fen);
    EXPECT_EQ(b.key, expected.key) << r.line;
    EXPECT_TRUE(std::equal(std::begin(expected.cells), std::end(expected.cells), b.cells)) << r.line;
  }
}

// A game line longer than the key stack keeps the newest keys, leaves room
// for the search, and still lets the repetition test look back.
TEST(PositionCommand, LongGameLineKeepsTheNewestKeys) {
  const int plies = 4100;
  const board b = run_position("position startpos moves " + knight_dance(plies));
  const board start = board_from(start_position_fen);
  EXPECT_EQ(b.key, start.key);
  EXPECT_EQ(b.halfmove_clock, plies);
  EXPECT_LE(b.key_count, key_stack_size - key_stack_search_reserve);
  EXPECT_GE(b.key_count, 100);
  // Every fourth earlier position is the start position again, the others not.
  for (int back = 1; back <= 100; ++back) {
    EXPECT_EQ(b.key_stack[b.key_count - back] == b.key, back % 4 == 0) << back;
  }
  expect_board_consistent(b, "after 4100 plies");
}

TEST(PositionCommand, HugeFenClockIsBounded) {
  const board b = run_position("position fen 4k3/8/8/8/8/8/8/4K2R w K - 99999 1 moves h1h2 e8e7");
  const board fen = board_from("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(b.halfmove_clock, 102);
  ASSERT_EQ(b.key_count, 102);
  EXPECT_EQ(b.key_stack[100], fen.key);
  EXPECT_TRUE(std::all_of(b.key_stack, b.key_stack + 100, [](uint64_t k) { return k == 0; }));
}

// The same lines through the engine process, where the sanitizers watch the
// command buffer and the key stack.
TEST(PositionCommand, EngineAcceptsLongLinesAndBadTokens) {
  const std::string input = "position startpos moves " + knight_dance(4100) + "\n" +
                            "position fen 4k3/8/8/8/8/8/8/4K3 w - - 99999 1 moves e1e2 e8e7 e2e9 e7e6\n" +
                            "position startpos moves e2e4 e7e5qq\n" + "isready\n";
  const engine_run_result result = engine_run(input);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.error_text, "");
  EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), "readyok"), 1);
}

}  // namespace
