// Position keys against the Polyglot book format's published key vectors,
// both from FEN text and by playing the moves from the start position, and
// the castling and material key parts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "position/keys.h"
#include "position/make_move.h"
#include "position_helpers.h"

namespace {

TEST(PolyglotKeys, PublishedVectorsFromFen) {
  for (const key_vector& v : polyglot_vectors) {
    const board b = board_from(v.fen);
    EXPECT_EQ(b.key, v.key) << v.fen;
    expect_board_consistent(b, v.fen);
  }
}

TEST(PolyglotKeys, PublishedVectorsByPlayingMoves) {
  for (const key_vector& v : polyglot_vectors) {
    board b = board_from(start_position_fen);
    std::istringstream moves(v.moves);
    std::string text;
    while (moves >> text) {
      take_back_record record;
      move_play(b, record, parse_move(b, text));
    }
    EXPECT_EQ(b.key, v.key) << v.moves;
    const board from_fen = board_from(v.fen);
    EXPECT_EQ(b.pawn_key, from_fen.pawn_key) << v.moves;
    EXPECT_EQ(b.material_key, from_fen.material_key) << v.moves;
    expect_board_consistent(b, v.moves);
  }
}

TEST(PolyglotKeys, RookFileAndClassicalCastlingLettersAgree) {
  const board file_letters = board_from(start_position_fen);
  const board classical = board_from("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  expect_boards_equal(file_letters, classical, "HAha against KQkq");
  EXPECT_EQ(file_letters.key, 0x463b96181691fc9cull);
}

TEST(CastleKeys, TableCombinesRightsByExclusiveOr) {
  EXPECT_EQ(castle_key_table[0], 0u);
  for (int bit = 0; bit < 4; ++bit) EXPECT_EQ(castle_key_table[1 << bit], board_key_table[768 + bit]);
  for (int old_rights = 0; old_rights < 16; ++old_rights) {
    for (int new_rights = 0; new_rights < 16; ++new_rights) {
      EXPECT_EQ(castle_key_table[old_rights] ^ castle_key_table[old_rights ^ new_rights],
                castle_key_table[new_rights]);
    }
  }
}

TEST(TurnKey, OnlyWhiteToMoveContributes) {
  EXPECT_EQ(board_turn_key(0), board_key_table[780]);
  EXPECT_EQ(board_turn_key(1), 0u);
}

TEST(MaterialKey, DependsOnlyOnTheCounts) {
  // Same men on other squares and another side to move: same material key.
  const board a = board_from("4k3/8/8/8/8/8/8/R3K2N w - - 0 1");
  const board b = board_from("4k3/8/8/2N5/8/8/8/4K2R b - - 0 1");
  EXPECT_EQ(a.material_key, b.material_key);
  EXPECT_NE(a.key, b.key);
  // One knight more or less changes it by that knight's entry.
  const board c = board_from("4k3/8/8/8/8/8/8/R3K2N w - - 0 1");
  const board d = board_from("4k3/8/8/8/8/8/8/RN2K2N w - - 0 1");
  EXPECT_EQ(c.material_key ^ d.material_key, board_key_table[16 * 2 + 1]);
}

TEST(MaterialKey, PartIsTheRunOfEntries) {
  EXPECT_EQ(board_material_key_part(0, 4), 0u);
  EXPECT_EQ(board_material_key_part(1, 4), board_key_table[64]);
  EXPECT_EQ(board_material_key_part(3, 11), board_key_table[176] ^ board_key_table[177] ^ board_key_table[178]);
}

}  // namespace
