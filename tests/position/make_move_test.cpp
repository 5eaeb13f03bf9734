// Making and taking back moves: scripted special moves against the position
// they must produce, the details of the record and the lists, and random
// games checked after every ply against values recomputed from the cells.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "position/keys.h"
#include "position/make_move.h"
#include "position/notation.h"
#include "position_helpers.h"

namespace {

std::set<int> list_set(const int32_t* list, int count) { return std::set<int>(list, list + count); }

// The position after the moves equals the one its FEN gives (list order
// aside), every intermediate board is consistent, and taking the moves back
// in reverse order restores each earlier board exactly.
void check_sequence(const std::string& fen, const std::vector<std::string>& moves,
                    const std::string& expected_fen) {
  const std::string where = fen + " +";
  auto b = std::make_unique<board>(board_from(fen));
  std::vector<board> before;
  std::vector<take_back_record> records(moves.size());
  std::vector<move> codes;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const move m = parse_move(*b, moves[i]);
    ASSERT_NE(m, move_none);
    before.push_back(*b);
    move_play(*b, records[i], m);
    codes.push_back(m);
    expect_board_consistent(*b, where + " " + moves[i]);
  }
  const board expected = board_from(expected_fen);
  const std::string after = "after " + where;
  EXPECT_TRUE(std::equal(std::begin(expected.cells), std::end(expected.cells), b->cells)) << after;
  EXPECT_EQ(b->side_to_move, expected.side_to_move) << after;
  EXPECT_EQ(b->castle_rights, expected.castle_rights) << after;
  EXPECT_EQ(b->ep_square, expected.ep_square) << after;
  EXPECT_EQ(b->halfmove_clock, expected.halfmove_clock) << after;
  EXPECT_EQ(b->key, expected.key) << after;
  EXPECT_EQ(b->pawn_key, expected.pawn_key) << after;
  EXPECT_EQ(b->material_key, expected.material_key) << after;
  EXPECT_EQ(b->pst_opening, expected.pst_opening) << after;
  EXPECT_EQ(b->pst_endgame, expected.pst_endgame) << after;
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(list_set(b->piece_list[c], b->piece_count[c]),
              list_set(expected.piece_list[c], expected.piece_count[c])) << after;
    EXPECT_EQ(list_set(b->pawn_list[c], b->pawn_count[c]),
              list_set(expected.pawn_list[c], expected.pawn_count[c])) << after;
  }
  for (std::size_t i = moves.size(); i-- > 0;) {
    move_take_back(*b, records[i], codes[i]);
    expect_boards_equal(before[i], *b, "taking back " + moves[i] + " of " + fen);
  }
}

class MakeMove : public testing::Test {
 protected:
  scoped_random_psq psq_{20240611};
};

TEST_F(MakeMove, SpecialMovesGiveTheirPositions) {
  struct row {
    const char* fen;
    std::vector<std::string> moves;
    const char* expected;
  };
  const row rows[] = {
      // Castling, written as the king's step and as the king taking its rook.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1"}, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1h1"}, "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1c1"}, "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1c1", "e8g8"}, "r4rk1/8/8/8/8/8/8/2KR3R w - - 2 2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1g1", "e8a8"}, "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
      // Chess960: king and rook swap, or one of them already stands on its target.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {"f1g1"}, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", {"b1a1"}, "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", {"g1h1"}, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/4KR2 w F - 0 1", {"e1f1"}, "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", {"c1a1"}, "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      {"1rk5/8/8/8/8/8/8/4K3 b b - 0 1", {"c8b8"}, "2kr4/8/8/8/8/8/8/4K3 w - - 1 2"},
      {"5rk1/8/8/8/8/8/8/4K3 b f - 0 1", {"g8f8"}, "2kr4/8/8/8/8/8/8/4K3 w - - 1 2"},
      // En passant both ways, and the double steps that allow it.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", {"e5d6"}, "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", {"e4d3"}, "4k3/8/8/8/8/3p4/8/4K3 w - - 0 2"},
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", {"e2e4", "d4e3"}, "4k3/8/8/8/8/4p3/8/4K3 w - - 0 2"},
      {"4k3/2p5/8/3P4/8/8/8/4K3 b - - 0 1", {"c7c5", "d5c6"}, "4k3/8/2P5/8/8/8/8/4K3 b - - 0 2"},
      // Promotions, capture-promotions, and captures of a castling rook.
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8q"}, "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7a8n"}, "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", {"a7b8r"}, "1R2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", {"a2b1n"}, "4k3/8/8/8/8/8/8/1n2K3 w - - 0 2"},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", {"a2a1b"}, "4k3/8/8/8/8/8/8/b3K3 w - - 0 2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"h1h8"}, "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"a1a8", "e8d7"}, "R6r/3k4/8/8/8/8/8/4K2R w K - 1 2"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {"e1e2", "e8e7", "e2e1"}, "r6r/4k3/8/8/8/8/8/R3K2R b - - 3 2"},
  };
  for (const row& r : rows) check_sequence(r.fen, r.moves, r.expected);
}

TEST_F(MakeMove, CastlingKeepsTheRookListPositionAndCountsAsQuiet) {
  board b = board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 1");
  const int rook_position = b.list_index[0x4b];
  take_back_record record;
  move_play(b, record, move_make(4, 7, move_flag_castle));
  EXPECT_EQ(b.cells[0x4a], white_king);
  EXPECT_EQ(b.cells[0x49], white_rook);
  EXPECT_EQ(b.list_index[0x49], rook_position);
  EXPECT_EQ(b.castle_rights, 12);
  EXPECT_EQ(b.halfmove_clock, 8);
  EXPECT_EQ(b.last_capture_square, 0);
  EXPECT_EQ(record.captured, 0);
  // The key changes by the two men, the turn and one castling-table entry.
  const uint64_t men = board_piece_key(white_king, 0x48) ^ board_piece_key(white_king, 0x4a) ^
                       board_piece_key(white_rook, 0x4b) ^ board_piece_key(white_rook, 0x49);
  EXPECT_EQ(b.key ^ record.key, men ^ board_turn_key(0) ^ castle_key_table[3]);
}

TEST_F(MakeMove, EnPassantRecordsTheCapturedPawn) {
  board b = board_from("4k3/8/8/3pP3/8/8/8/4K3 w - d6 5 1");
  take_back_record record;
  move_play(b, record, parse_move(b, "e5d6"));
  EXPECT_EQ(record.captured, 1);
  EXPECT_EQ(record.capture_square, 0x87);  // d5
  EXPECT_EQ(record.captured_piece, black_pawn);
  EXPECT_EQ(b.last_capture_square, 0x97);  // d6
  EXPECT_EQ(b.halfmove_clock, 0);
  EXPECT_EQ(b.cells[0x87], piece_empty);
}

TEST_F(MakeMove, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
  board start = board_from(start_position_fen);
  take_back_record record;
  move_play(start, record, parse_move(start, "e2e4"));
  EXPECT_EQ(start.ep_square, 0);

  board b = board_from("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  move_play(b, record, parse_move(b, "e2e4"));
  EXPECT_EQ(b.ep_square, 0x68);  // e3
  EXPECT_EQ(b.key, reference_key(b));
  EXPECT_EQ(b.key ^ board_ep_key(0x68), board_from("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1").key);
}

TEST_F(MakeMove, PromotedPieceKeepsTheListOrdered) {
  // King, queen, rook, rook, bishop, knight.
  const std::string fen = "4k3/P7/8/8/8/8/8/QRRBNK2 w - - 0 1";
  struct row {
    const char* text;
    int position;
  };
  for (const row& r : {row{"a7a8n", 6}, row{"a7a8b", 5}, row{"a7a8r", 4}, row{"a7a8q", 2}}) {
    board b = board_from(fen);
    const uint64_t material = b.material_key;
    take_back_record record;
    const move m = parse_move(b, r.text);
    move_play(b, record, m);
    EXPECT_EQ(b.list_index[0xb4], r.position) << r.text;
    EXPECT_EQ(b.piece_count[0], 7) << r.text;
    EXPECT_EQ(b.pawn_count[0], 0) << r.text;
    const int index12 = piece_index12[move_promotion_piece(m)];
    const int before = board_from(fen).kind_count[index12];
    EXPECT_EQ(b.material_key ^ material,
              board_material_step_key(0, 0) ^ board_material_step_key(index12, before)) << r.text;
    expect_board_consistent(b, r.text);
  }
}

TEST_F(MakeMove, TakingBackACapturePromotionRestoresListPositions) {
  // The promoting pawn is the second of three in the pawn list; the captured
  // rook stands after the king and the other rook.
  board b = board_from("r1r1k3/1P5P/8/8/8/8/P7/4K3 w - - 0 1");
  const board saved = b;
  take_back_record record;
  const move m = parse_move(b, "b7c8q");
  move_play(b, record, m);
  EXPECT_EQ(record.promoted_pawn_index, 1);
  EXPECT_EQ(record.captured_index, 2);
  move_take_back(b, record, m);
  expect_boards_equal(saved, b, "capture-promotion");
}

std::vector<std::string> reference_fens() {
  std::vector<std::string> fens;
  std::ifstream file(std::string(KOLVAR_TEST_DATA_DIR) + "/perft.epd");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    fens.push_back(line.substr(0, line.find(" ;")));
  }
  return fens;
}

// Random games from every reference position: after each ply the board is
// checked against its cells; then every ply is taken back, each restoring
// the board exactly as it was.
TEST_F(MakeMove, RandomGamesStayConsistentAndTakeBackExactly) {
  const std::vector<std::string> fens = reference_fens();
  ASSERT_GE(fens.size(), 30u);
  std::mt19937 rng(12345);
  for (const std::string& fen : fens) {
    for (int game = 0; game < 3; ++game) {
      auto b = std::make_unique<board>(board_from(fen));
      std::vector<board> before;
      std::vector<take_back_record> records;
      std::vector<move> played;
      for (int ply = 0; ply < 80; ++ply) {
        const std::vector<move> moves = legal_moves(*b);
        if (moves.empty()) break;
        const move m = moves[rng() % moves.size()];
        before.push_back(*b);
        records.emplace_back();
        move_play(*b, records.back(), m);
        played.push_back(m);
        expect_board_consistent(*b, fen + " ply " + std::to_string(ply));
        if (testing::Test::HasFailure()) return;
      }
      for (std::size_t i = played.size(); i-- > 0;) {
        move_take_back(*b, records[i], played[i]);
        expect_boards_equal(before[i], *b, fen + " back to ply " + std::to_string(i));
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
