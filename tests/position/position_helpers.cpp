/*
 * Rebuilds the derived state of a board from its cells and compares it with what the board stores,
 * so that errors in incremental updates show up as test failures. The scan over the 256 cells
 * gives the men, counts, pawn bits and piece-square sums, and the reference functions turn cells
 * and counts into keys through board_key_table. Castling rights, en-passant square and side to
 * move cannot be seen in the cells and are read from the board itself. The engine tables must be
 * filled before a helper reads them, which a global test environment does ahead of the first test.
 */
#include "position_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "eval/psq.h"
#include "frontend/engine.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/tables.h"

namespace {

// The engine's own start-up builds the tables the position code reads.
class tables_environment : public testing::Environment {
 public:
  void SetUp() override { engine_startup_init(); }
};

// The variable exists for its initializer, which registers the environment before main. GoogleTest
// owns the object and deletes it, and calls SetUp only inside RUN_ALL_TESTS, so static
// initializers cannot count on the tables.
const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new tables_environment);

// The book format's piece number: 2 * kind + 1 for white, kind counted
// pawn 0, knight 1, bishop 2, rook 3, queen 4, king 5.
int book_piece_number(int code) {
  int kind = -1;
  // Dropping the two colour bits leaves the kind: 17 and 18 both become 16, a knight, giving 3 for
  // white and 2 for black. Pawns need two cases because 5 is 4 + 1 and 10 is 8 + 2. Any other code
  // keeps kind at -1 and yields a negative number, so callers filter codes first.
  switch (code & ~3) {
    case 4: case 8: kind = 0; break;
    case 16: kind = 1; break;
    case 32: kind = 2; break;
    case 64: kind = 3; break;
    case 96: kind = 4; break;
    case 128: kind = 5; break;
  }
  return 2 * kind + ((code & 3) == 1 ? 1 : 0);
}

// rank * 8 + file of a playing cell, from the 16x16 layout.
int plain_index(int square) { return ((square >> 4) - 4) * 8 + ((square & 15) - 4); }

// Flipping the low bit puts white on the even indices: the white pawn goes from 1 to 0, the black
// king from 10 to 11.
int engine_index12(int code) { return book_piece_number(code) ^ 1; }

uint64_t reference_pawn_key(const board& b) {
  uint64_t key = 0;
  for (int s = 0; s < 256; ++s) {
    const int code = b.cells[s];
    if (code == 5 || code == 10) key ^= board_key_table[64 * book_piece_number(code) + plain_index(s)];
  }
  return key;
}

// The key depends on the counts alone, not on squares: the k-th man of index i toggles entry 16 *
// i + k, so two white knights (index 2) toggle entries 32 and 33.
uint64_t reference_material_key(const int counts[12]) {
  uint64_t key = 0;
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < counts[i]; ++k) key ^= board_key_table[16 * i + k];
  }
  return key;
}

// An explicit list is needed because 16, the off-board filler, lies between the pawn and knight
// codes.
bool is_piece_code(int code) {
  static const int codes[] = {5, 10, 17, 18, 33, 34, 65, 66, 97, 98, 129, 130};
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Equal length, valid entries and a matching list_index together prove that the list holds each
// man exactly once: a square listed twice could match only one index.
void expect_list(const board& b, int colour, bool pawns, const std::string& where) {
  const int32_t* list = pawns ? b.pawn_list[colour] : b.piece_list[colour];
  const int count = pawns ? b.pawn_count[colour] : b.piece_count[colour];
  int men = 0;
  for (int s = 0; s < 256; ++s) {
    const int code = b.cells[s];
    if (is_piece_code(code) && (code & 3) == colour + 1 && ((code & 12) != 0) == pawns) ++men;
  }
  ASSERT_EQ(count, men) << where << ": list length of colour " << colour << (pawns ? " pawns" : " pieces");
  for (int i = 0; i < count; ++i) {
    const int s = list[i];
    ASSERT_TRUE(s > 0 && s < 256) << where;
    const int code = b.cells[s];
    EXPECT_TRUE(is_piece_code(code) && (code & 3) == colour + 1 && ((code & 12) != 0) == pawns)
        << where << ": list entry " << i << " holds square " << s << " with code " << code;
    EXPECT_EQ(b.list_index[s], i) << where << ": list_index of square " << s;
    // Codes must not increase along the piece list; equal codes may stand in any order. Pawn lists
    // have no order rule.
    if (!pawns && i > 0) {
      EXPECT_GE(b.cells[list[i - 1]], code) << where << ": piece list order at " << i;
    }
  }
  EXPECT_EQ(list[count], 0) << where << ": list terminator";
  if (!pawns) {
    EXPECT_EQ(b.cells[list[0]] & 128, 128) << where << ": king first";
  }
}

}  // namespace

// The extern declaration in the header gives this const object external linkage. Some FENs name an
// en-passant square no pawn can capture on, such as e3 after e2e4; the book format leaves such a
// square out of the key.
const std::vector<key_vector> polyglot_vectors = {
    {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cull},
    {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ull},
    {"e2e4 d7d5", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
     0x0756b94461c50fb0ull},
    {"e2e4 d7d5 e4e5", "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
     0x662fafb965db29d4ull},
    {"e2e4 d7d5 e4e5 f7f5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     0x22a48b5a8e47ff78ull},
    {"e2e4 d7d5 e4e5 f7f5 e1e2", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3",
     0x652a607ca3f242c1ull},
    {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", "rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4",
     0x00fdd303c946bdd9ull},
    {"a2a4 b7b5 h2h4 b5b4 c2c4", "rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3",
     0x3c8123ea7b067637ull},
    {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3",
     "rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ull},
};

board board_from(const std::string& fen) {
  board b;
  board_from_fen(b, fen.c_str());
  return b;
}

uint64_t reference_key(const board& b) {
  uint64_t key = 0;
  for (int s = 0; s < 256; ++s) {
    const int code = b.cells[s];
    if (is_piece_code(code)) key ^= board_key_table[64 * book_piece_number(code) + plain_index(s)];
  }
  for (int bit = 0; bit < 4; ++bit) {
    if (b.castle_rights & (1 << bit)) key ^= board_key_table[768 + bit];
  }
  // Zero means no en-passant square. For e3, cell 0x68, the column is 8 and the entry 776.
  if (b.ep_square) key ^= board_key_table[772 + (b.ep_square & 15) - 4];
  if (b.side_to_move == 0) key ^= board_key_table[780];
  return key;
}

void expect_board_consistent(const board& b, const std::string& where) {
  int counts[12] = {};
  int pawn_bits[2][16] = {};
  int opening = 0, endgame = 0, men = 0;
  for (int s = 0; s < 256; ++s) {
    const int code = b.cells[s];
    const bool playing = (s >> 4) >= 4 && (s >> 4) <= 11 && (s & 15) >= 4 && (s & 15) <= 11;
    if (!playing) {
      ASSERT_EQ(code, 16) << where << ": off-board cell " << s;
      ASSERT_EQ(b.list_index[s], -1) << where << ": list_index off the board at " << s;
      continue;
    }
    if (code == 0) {
      EXPECT_EQ(b.list_index[s], -1) << where << ": list_index of empty square " << s;
      continue;
    }
    // Stops before an unknown code could become a negative index into counts and the piece-square
    // table.
    ASSERT_TRUE(is_piece_code(code)) << where << ": code " << code << " on square " << s;
    const int i = engine_index12(code);
    ++counts[i];
    ++men;
    opening += eval_psq_table[i][plain_index(s)].opening;
    endgame += eval_psq_table[i][plain_index(s)].endgame;
    // Ranks are counted from each side's own back rank, so a white pawn on e2 and a black pawn on
    // e7 both set bit 1 of column 8.
    if (code == 5) pawn_bits[0][s & 15] |= 1 << ((s >> 4) - 4);
    if (code == 10) pawn_bits[1][s & 15] |= 1 << (11 - (s >> 4));
  }
  for (int colour = 0; colour < 2; ++colour) {
    expect_list(b, colour, false, where);
    expect_list(b, colour, true, where);
    for (int f = 0; f < 16; ++f) {
      EXPECT_EQ(b.pawn_ranks[colour][f], pawn_bits[colour][f])
          << where << ": pawn_ranks colour " << colour << " column " << f;
    }
  }
  EXPECT_EQ(counts[10], 1) << where << ": white kings";
  EXPECT_EQ(counts[11], 1) << where << ": black kings";
  EXPECT_EQ(b.men_total, men) << where;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b.kind_count[i], counts[i]) << where << ": kind_count " << i;
  EXPECT_EQ(b.pst_opening, opening) << where;
  EXPECT_EQ(b.pst_endgame, endgame) << where;

  if (b.ep_square) {
    // The pawn that just double-stepped stands one row beyond the square as the side to move sees
    // it: with white to move and d6 set, on d5. The code 15 - own_pawn swaps 5 and 10.
    const int stepped = b.ep_square + (b.side_to_move == 0 ? -16 : 16);
    const int own_pawn = b.side_to_move == 0 ? 5 : 10;
    EXPECT_EQ(b.cells[b.ep_square], 0) << where << ": en-passant square occupied";
    EXPECT_EQ(b.cells[stepped], 15 - own_pawn) << where << ": no pawn passed the en-passant square";
    // No file test is needed at the board edge, since the neighbour there is an off-board cell
    // holding 16.
    EXPECT_TRUE(b.cells[stepped - 1] == own_pawn || b.cells[stepped + 1] == own_pawn)
        << where << ": en-passant square without a capturer";
  }
  EXPECT_EQ(b.key, reference_key(b)) << where;
  EXPECT_EQ(b.key, board_compute_key(b)) << where;
  EXPECT_EQ(b.pawn_key, reference_pawn_key(b)) << where;
  EXPECT_EQ(b.material_key, reference_material_key(counts)) << where;
  // The stack must reach back over the reversible moves, capped at 100: a clock of 120 still asks
  // for 100 keys.
  EXPECT_GE(b.key_count, std::min(b.halfmove_clock, 100)) << where;
  EXPECT_LT(b.key_count, key_stack_size) << where;
}

void expect_boards_equal(const board& expected, const board& actual, const std::string& where) {
  // Taking arrays by reference keeps their full size in sizeof, so list slots past the current
  // count must match too.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  EXPECT_TRUE(same(expected.cells, actual.cells)) << where << ": cells";
  EXPECT_TRUE(same(expected.list_index, actual.list_index)) << where << ": list_index";
  EXPECT_TRUE(same(expected.piece_list, actual.piece_list)) << where << ": piece_list";
  EXPECT_TRUE(same(expected.piece_count, actual.piece_count)) << where << ": piece_count";
  EXPECT_TRUE(same(expected.pawn_list, actual.pawn_list)) << where << ": pawn_list";
  EXPECT_TRUE(same(expected.pawn_count, actual.pawn_count)) << where << ": pawn_count";
  EXPECT_EQ(expected.men_total, actual.men_total) << where;
  EXPECT_TRUE(same(expected.kind_count, actual.kind_count)) << where << ": kind_count";
  EXPECT_TRUE(same(expected.pawn_ranks, actual.pawn_ranks)) << where << ": pawn_ranks";
  EXPECT_TRUE(same(expected.castle_rook_square, actual.castle_rook_square)) << where;
  EXPECT_TRUE(same(expected.castle_keep_mask, actual.castle_keep_mask)) << where;
  EXPECT_EQ(expected.side_to_move, actual.side_to_move) << where;
  EXPECT_EQ(expected.castle_rights, actual.castle_rights) << where;
  EXPECT_EQ(expected.ep_square, actual.ep_square) << where;
  EXPECT_EQ(expected.halfmove_clock, actual.halfmove_clock) << where;
  EXPECT_EQ(expected.last_capture_square, actual.last_capture_square) << where;
  EXPECT_EQ(expected.pst_opening, actual.pst_opening) << where;
  EXPECT_EQ(expected.pst_endgame, actual.pst_endgame) << where;
  EXPECT_EQ(expected.key, actual.key) << where;
  EXPECT_EQ(expected.pawn_key, actual.pawn_key) << where;
  EXPECT_EQ(expected.material_key, actual.material_key) << where;
  // Must stop on a mismatch, because the comparison below reads the same number of keys from both
  // stacks.
  ASSERT_EQ(expected.key_count, actual.key_count) << where;
  EXPECT_TRUE(std::equal(expected.key_stack, expected.key_stack + expected.key_count, actual.key_stack))
      << where << ": key_stack";
}

std::vector<move> legal_moves(const board& b) {
  move_list list;
  movegen_legal_list(b, list);
  return std::vector<move>(list.moves, list.moves + list.count);
}

move parse_move(const board& b, const std::string& text) {
  const move m = move_parse(text.c_str(), b);
  // An ASSERT cannot be used in a function that returns a value, so the caller still receives
  // move_none after the failure is recorded.
  EXPECT_NE(m, move_none) << "unreadable move " << text;
  return m;
}

std::string moves_text(const move* moves, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // Room for the longest text, such as e7e8q, and its terminator.
    char buffer[6];
    move_format(moves[i], buffer, sizeof buffer);
    if (i) text += ' ';
    text += buffer;
  }
  return text;
}

std::string moves_text(const std::vector<move>& moves) {
  return moves_text(moves.data(), static_cast<int>(moves.size()));
}

int square_at(const char* text) {
  const int square = square_parse(text);
  EXPECT_NE(square, 0) << "unreadable square " << text;
  return square;
}

bool side_to_move_in_check(const board& b) {
  // Relies on the king being first in the piece list.
  return attack_square_by_colour(b, b.side_to_move ^ 1, b.piece_list[b.side_to_move][0]);
}

// Playing the move passes the turn, so the check test then looks at the opponent's king. Taking
// back needs the same record and move.
bool checks_after(board& b, move m) {
  take_back_record record;
  move_play(b, record, m);
  const bool check = side_to_move_in_check(b);
  move_take_back(b, record, m);
  return check;
}

// Create this before setting up a board: sums taken from the earlier table values would no longer
// match.
scoped_random_psq::scoped_random_psq(uint32_t seed) {
  uint32_t state = seed;
  for (auto& row : eval_psq_table) {
    for (psq_pair& pair : row) {
      state = state * 1664525u + 1013904223u;
      // The remainder 0 to 400 is made signed before 200 is subtracted, giving -200 to 200.
      pair.opening = static_cast<int16_t>((state >> 16) % 401) - 200;
      pair.endgame = static_cast<int16_t>((state >> 8) % 401) - 200;
    }
  }
}

// Clears the table instead of restoring earlier values, so nested instances would lose the outer
// one's numbers.
scoped_random_psq::~scoped_random_psq() { std::memset(eval_psq_table, 0, sizeof eval_psq_table); }
