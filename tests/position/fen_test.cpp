// Reading FEN text: the fields it sets, the en-passant and clock rules, and
// the fatal reports for bad text and illegal positions, checked on the
// engine process's standard error and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "position/keys.h"
#include "position_helpers.h"
#include "support/engine_process.h"

namespace {

TEST(Fen, StartPositionFields) {
  const board b = board_from(start_position_fen);
  EXPECT_EQ(b.side_to_move, 0);
  EXPECT_EQ(b.castle_rights, 15);
  EXPECT_EQ(b.ep_square, 0);
  EXPECT_EQ(b.halfmove_clock, 0);
  EXPECT_EQ(b.key_count, 0);
  EXPECT_EQ(b.last_capture_square, 0);
  EXPECT_EQ(b.men_total, 32);
  const int rooks[4] = {0x4b, 0x44, 0xbb, 0xb4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.castle_rook_square[i], rooks[i]) << i;
  for (int s = 0; s < 256; ++s) {
    int expected = 15;
    switch (s) {
      case 0x48: expected = 12; break;
      case 0x4b: expected = 14; break;
      case 0x44: expected = 13; break;
      case 0xb8: expected = 3; break;
      case 0xbb: expected = 11; break;
      case 0xb4: expected = 7; break;
    }
    EXPECT_EQ(b.castle_keep_mask[s], expected) << s;
  }
  // King, queen, rooks, bishops, knights, each kind in a1-to-h8 order.
  const int white_pieces[] = {0x48, 0x47, 0x44, 0x4b, 0x46, 0x49, 0x45, 0x4a, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.piece_list[0][i], white_pieces[i]) << i;
  const int black_pieces[] = {0xb8, 0xb7, 0xb4, 0xbb, 0xb6, 0xb9, 0xb5, 0xba, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.piece_list[1][i], black_pieces[i]) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(b.pawn_list[0][i], 0x54 + i) << i;
  expect_board_consistent(b, "start position");
}

TEST(Fen, Chess960RookFileLetters) {
  for (const char* rights : {"GB", "BG"}) {
    const std::string fen = std::string("4k3/8/8/8/8/8/8/1R1K2R1 w ") + rights + " - 0 1";
    const board b = board_from(fen);
    EXPECT_EQ(b.castle_rights, 3) << fen;
    EXPECT_EQ(b.castle_rook_square[0], 0x4a) << fen;  // g1, king side
    EXPECT_EQ(b.castle_rook_square[1], 0x45) << fen;  // b1, queen side
    EXPECT_EQ(b.castle_keep_mask[0x47], 12) << fen;   // the king on d1
    EXPECT_EQ(b.castle_keep_mask[0x4a], 14) << fen;
    EXPECT_EQ(b.castle_keep_mask[0x45], 13) << fen;
  }
}

TEST(Fen, EnPassantSquareKeptOnlyWhenCapturable) {
  struct row {
    const char* fen;
    int ep_square;
  };
  const row rows[] = {
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", 0x98},   // white pawn beside on d5
      {"4k3/8/8/4pP2/8/8/8/4K3 w - e6 0 1", 0x98},   // ... or on f5
      {"4k3/8/8/4p3/8/8/8/4K3 w - e6 0 1", 0},       // nobody to capture
      {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1", 0},       // no pawn passed e6
      {"4k3/8/4n3/3Pp3/8/8/8/4K3 w - e6 0 1", 0},    // e6 occupied
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 0x68},   // black to move, rank 3
      {"4k3/8/8/8/4P2p/8/8/4K3 b - e3 0 1", 0},
  };
  for (const row& r : rows) {
    const board b = board_from(r.fen);
    EXPECT_EQ(b.ep_square, r.ep_square) << r.fen;
    EXPECT_EQ(b.key, reference_key(b)) << r.fen;
  }
}

TEST(Fen, HalfMoveClockAndKeyStack) {
  struct row {
    const char* fen;
    int clock;
  };
  const row rows[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", 12},
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - x 5", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - -12", 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 99", 99},
      {"4k3/8/8/8/8/8/8/4K3 w - - 100", 100},
      // Clocks beyond the fifty-move limit all read as its value.
      {"4k3/8/8/8/8/8/8/4K3 w - - 5000 1", 100},
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", 100},
  };
  for (const row& r : rows) {
    board b;
    std::fill(std::begin(b.key_stack), std::end(b.key_stack), ~0ull);
    board_from_fen(b, r.fen);
    EXPECT_EQ(b.halfmove_clock, r.clock) << r.fen;
    ASSERT_EQ(b.key_count, r.clock) << r.fen;
    for (int i = 0; i < r.clock; ++i) ASSERT_EQ(b.key_stack[i], 0u) << r.fen << " entry " << i;
  }
}

TEST(Fen, SideToMoveMayBeInCheck) {
  const board b = board_from("4k3/8/8/8/8/8/8/4RK2 b - - 0 1");
  EXPECT_EQ(b.side_to_move, 1);
  expect_board_consistent(b, "black in check");
}

struct fatal_case {
  std::string fen;
  std::string marker;  // the offending character: first occurrence of marker ...
  int offset;          // ... plus this offset; a marker of "" means the end of the text
};

int marker_index(const fatal_case& c) {
  if (c.marker.empty()) return static_cast<int>(c.fen.size());
  const auto found = c.fen.find(c.marker);
  EXPECT_NE(found, std::string::npos) << c.fen;
  return static_cast<int>(found) + c.offset;
}

void expect_fatal(const std::string& fen, const std::string& message) {
  const engine_run_result result = engine_run("position fen " + fen + "\nisready\n");
  EXPECT_EQ(result.exit_code, 1) << fen;
  EXPECT_EQ(result.error_text, message) << fen;
  EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), "readyok"), 0) << fen;
}

TEST(Fen, BadTextIsFatalWithTheOffendingIndex) {
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
  const fatal_case cases[] = {
      {" " + start + " w KQkq - 0 1", " ", 0},                   // leading blank
      {"rnbqkbnr/pppp", "", 0},                                  // cut inside the placement
      {"rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "/", 0},  // rank of 7
      {"rnbqkbnr/44p/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "44p", 2},    // rank of 9
      {"rnbqkbnr/p8/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "p8", 1},      // digit too large
      {"rnbqkbnr/9/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "9", 0},
      {"rnbqkbnr/0pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "0", 0},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "x", 0},
      {start + "/8 w - - 0 1", "/8 w", 0},                      // a ninth rank
      {start + "w - - 0 1", "Rw", 1},                           // no blank after rank 1
      {start + " x - - 0 1", " x", 1},                          // side to move
      {start + " w", "", 0},                                    // end after the side
      {start + " wKQkq - 0 1", "wK", 1},
      {start + " w  - 0 1", "w  ", 2},                          // empty castling field
      {start + " w -- 0 1", "--", 1},
      {start + " w KQkx - 0 1", "KQkx", 3},
      {start + " w KQkq", "", 0},                               // end inside castling
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "w K", 2},             // no rook on h1
      {"4k3/8/8/8/8/8/8/1R1K2R1 w GBK - 0 1", "GBK", 2},        // K means the h-file rook
      {"7r/4k3/8/8/8/8/8/4K3 w k - 0 1", "w k", 2},             // black king off rank 8
      {start + " w KQkq e3 0 1", "e3", 1},                      // white to move needs rank 6
      {start + " b KQkq e6 0 1", "e6", 1},
      {start + " w KQkq i6 0 1", "i6", 0},
      {start + " w KQkq e", "", 0},                             // end inside en passant
      {start + " w KQkq ", "", 0},                              // end before en passant
  };
  for (const fatal_case& c : cases) {
    expect_fatal(c.fen, "board_from_fen(): bad FEN (pos=" + std::to_string(marker_index(c)) + ")\n");
  }
}

TEST(Fen, IllegalPositionsAreFatal) {
  const char* cases[] = {
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                    // two white kings
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                       // no black king
      "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",             // a ninth white pawn
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",             // a ninth black pawn
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                    // white pawn on rank 8
      "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                    // black pawn on rank 1
      "4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3 w - - 0 1",       // 17 white men
      "4k3/8/NNNNNNNN/NNNNNNNN/8/8/8/4K3 w - - 0 1",       // 17 white pieces
      "4k3/8/8/8/8/8/8/4RK2 w - - 0 1",                    // black in check, white to move
      "4k3/3P4/8/8/8/8/8/4K3 w - - 0 1",                   // ... by a pawn
      "4k3/8/5N2/8/8/8/8/4K3 w - - 0 1",                   // ... by a knight
      "8/8/8/8/8/8/3k4/4K3 b - - 0 1",                     // kings side by side
      "4r2k/8/8/8/8/3n1n2/8/4K3 w - - 0 1",                // three men check white
      "7k/8/8/3p1p2/4K3/8/8/4r3 w - - 0 1",                // ... two of them pawns
  };
  for (const char* fen : cases) expect_fatal(fen, "board_init_list(): illegal position\n");
}

// The near misses of the illegal cases: a blocked attack, two checkers (the
// third one blocked), a rook letter whose rook stands there, sixteen men.
TEST(Fen, NearMissesAreAccepted) {
  const board blocked = board_from("4k3/8/8/8/8/8/4N3/4RK2 w - - 0 1");
  expect_board_consistent(blocked, "blocked rook");
  expect_board_consistent(board_from("7k/8/8/3p1p2/4K3/8/8/8 w - - 0 1"), "two checking pawns");
  expect_board_consistent(board_from("4r2k/8/8/8/4N3/3n1n2/8/4K3 w - - 0 1"), "third check blocked");
  EXPECT_EQ(board_from("4k3/8/8/8/8/8/8/R3K3 w A - 0 1").castle_rights, 2);
  const board sixteen = board_from("4k3/8/8/8/1NNNNNNN/8/PPPPPPPP/4K3 w - - 0 1");
  EXPECT_EQ(sixteen.piece_count[0] + sixteen.pawn_count[0], 16);
  expect_board_consistent(sixteen, "sixteen white men");
}

}  // namespace
