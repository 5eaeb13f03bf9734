// Shared checks for the position tests: boards from FEN text, an independent
// consistency check of a board against its cells, exact board comparison,
// legal move lists, and random piece-square values so that the running sums
// are exercised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "position/board.h"
#include "position/types.h"

// A board set from `fen` (the tables are built once for the whole program).
board board_from(const std::string& fen);

// Checks every list, count, pawn-file bit, sum and key of `b` against
// values recomputed from its cells alone.
void expect_board_consistent(const board& b, const std::string& where);

// Checks that two boards are identical, the key stack up to key_count.
void expect_boards_equal(const board& expected, const board& actual, const std::string& where);

// The legal move list of the side to move, in generation order.
std::vector<move> legal_moves(const board& b);

// The move code for UCI text on `b`; fails the test when it is unreadable.
move parse_move(const board& b, const std::string& text);
// The UCI texts of moves, separated by blanks ("" for none).
std::string moves_text(const move* moves, int count);
std::string moves_text(const std::vector<move>& moves);
// The cell of a square text such as "e4".
int square_at(const char* text);

// The side to move is in check, now or once the move is made (and taken
// back again).
bool side_to_move_in_check(const board& b);
bool checks_after(board& b, move m);

// Fills eval_psq_table with fixed pseudo-random values for its lifetime.
class scoped_random_psq {
 public:
  explicit scoped_random_psq(uint32_t seed);
  ~scoped_random_psq();
  scoped_random_psq(const scoped_random_psq&) = delete;
  scoped_random_psq& operator=(const scoped_random_psq&) = delete;
};

// The Polyglot book format's published key examples: the moves from the
// start position, the FEN of the position they reach, and its key.
struct key_vector {
  const char* moves;
  const char* fen;
  uint64_t key;
};
extern const std::vector<key_vector> polyglot_vectors;

// The key a position would have, computed from its cells and state fields
// with the book format's rules and nothing from the board's lists.
uint64_t reference_key(const board& b);
