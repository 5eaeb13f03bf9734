// Static exchange evaluation: exchange values and the draw contempt pair,
// attacker collection order, and move values for x-rays, batteries,
// promotions, en passant and king captures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/options.h"
#include "position/see.h"
#include "position_helpers.h"

namespace {

struct see_case {
  const char* fen;
  const char* move;
  int value;
  const char* why;
};

TEST(ExchangeEvaluation, MoveValues) {
  const see_case cases[] = {
      {"3r2k1/8/4p3/3n4/8/8/3R4/3R2K1 w - - 0 1", "d2d5", -175,
       "rook behind the mover joins; the pawn recaptures first"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0, "castling"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 0, "quiet move, square not attacked"},
      {"4k3/8/8/3r4/8/8/8/3RK3 w - - 0 1", "d1d5", 500, "undefended rook"},
      {"4k3/8/8/8/4p3/3p4/4K3/8 w - - 0 1", "e2d3", 100 - 10000, "king takes a defended pawn"},
      {"7r/1P6/8/8/8/8/k7/4K3 w - - 0 1", "b7b8q", -100, "promotion onto a square the rook covers"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, "en passant, no recapture"},
      {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 100,
       "en passant uncovers the rook behind the captured pawn"},
      {"3R4/4P3/4n3/8/8/8/8/k3K3 b - - 0 1", "e6d8", 500 - (325 + 900),
       "the recapturing pawn promotes"},
      {"3r2k1/8/8/3n4/8/8/3R4/3Q2K1 w - - 0 1", "d2d5", 325, "queen behind the rook joins after it"},
      {"4k3/8/3p4/4n3/8/2B5/1R6/4K3 w - - 0 1", "c3e5", 0, "a rook behind a bishop does not join"},
      {"4k3/8/3p4/4n3/8/2B5/1Q6/4K3 w - - 0 1", "c3e5", 100, "a queen behind a bishop joins"},
      {"4k3/8/8/4n3/8/2B4K/8/q7 w - - 0 1", "c3e5", 0, "enemy queen behind the mover joins at once"},
      {"8/3pk3/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 100, "the king may not recapture into a second attacker"},
      {"8/3pk3/8/8/8/8/3R4/4K3 w - - 0 1", "d2d7", 100 - 500, "the king recaptures the lone rook"},
      {"7k/2N1N3/1NQKQN2/2QpQ3/1NQQQN2/2NqN3/8/8 w - - 0 1", "d4d5", 100,
       "all sixteen white men bear on d5 at once"},
  };
  for (const see_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    EXPECT_EQ(see_move_value(*b, parse_move(*b, c.move)), c.value) << c.fen << " " << c.move << ": " << c.why;
  }
}

// The list gives up its cheapest man last-in-first-out: pieces by
// descending code, then the pawn on the higher file, then the lower one.
TEST(ExchangeEvaluation, AttackersInCaptureOrder) {
  auto b = std::make_unique<board>(board_from("4k3/8/8/3n4/2P1P3/2N5/8/3QK2B w - - 0 1"));
  see_attacker_list list;
  list.count = 0;
  see_collect_attackers(*b, list, 0x87 /* d5 */, colour_white);
  const int expected[] = {0x47 /* d1 queen */, 0x66 /* c3 knight */, 0x78 /* e4 */, 0x76 /* c4 */};
  ASSERT_EQ(list.count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.entries[i], expected[i]) << i;

  // The bishop on h1 stands behind e4 and joins once e4 has captured, ahead
  // of the cheaper knight; a removal keeps the order of the rest.
  see_attacker_list lists[2];
  lists[0] = list;
  lists[1].count = 0;
  see_list_add_hidden(lists, *b, 0x78, 0x87);
  ASSERT_EQ(lists[0].count, 5);
  EXPECT_EQ(lists[0].entries[1], 0x4b);
  see_list_remove(lists[0], 2);
  const int after[] = {0x47, 0x4b, 0x78, 0x76};
  ASSERT_EQ(lists[0].count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lists[0].entries[i], after[i]) << i;
}

TEST(ExchangeEvaluation, ValuesAndDrawContempt) {
  see_init_values();
  const int codes[] = {0, 16, 5, 10, 17, 18, 33, 34, 65, 66, 97, 98, 129, 130, 1, 96, 255};
  const int values[] = {0, 0, 100, 100, 325, 325, 325, 325, 500, 500, 1000, 1000, 10000, 10000, -1, -1, -1};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(see_piece_value[codes[i]], values[i]) << codes[i];

  const std::string saved = option_get("Contempt Factor");
  option_assign("Contempt Factor", "25");
  board_from_fen(game_board, "4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  see_init_values();
  EXPECT_EQ(eval_contempt_draw.opening, -25);
  EXPECT_EQ(eval_contempt_draw.endgame, 0);
  board_from_fen(game_board, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  see_init_values();
  EXPECT_EQ(eval_contempt_draw.opening, 25);
  EXPECT_EQ(eval_contempt_draw.endgame, 0);
  option_assign("Contempt Factor", saved.c_str());
  see_init_values();
}

}  // namespace
