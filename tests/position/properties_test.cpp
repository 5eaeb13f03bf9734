// Properties of the generators at every node within three plies of the
// reference positions:
// the piece-and-pawn, tactical and quiet generators list their moves in the
// order a plain square-by-square walk of the movement rules gives;
// the tactical, quiet, en-passant and castling generators split the
// pseudo-legal moves exactly; the legal list equals the pseudo-legal moves
// that do not leave the king attacked (no castling out of check); the
// pseudo-legal test agrees with making the move; checkmate means in check
// without a legal move; the check generators yield exactly the legal quiet
// moves and castles that give check; move_gives_check agrees with making
// the move; and the board is unchanged by all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "position/make_move.h"
#include "position/movegen.h"
#include "position/tables.h"
#include "position_helpers.h"
#include "support/perft_cases.h"

namespace {

std::vector<std::string> reference_fens() {
  std::vector<std::string> fens;
  for (const perft_case& c : read_perft_cases()) fens.push_back(c.fen);
  return fens;
}

std::vector<move> sorted(const move* moves, int count) {
  std::vector<move> v(moves, moves + count);
  std::sort(v.begin(), v.end());
  return v;
}

bool is_quiet(const board& b, move m) {
  if (move_kind(m) == move_kind_castle) return true;
  return move_kind(m) == move_kind_normal && b.cells[index64_to_square[move_to64(m)]] == piece_empty;
}

// The piece and pawn moves (no en passant, no castling) as the movement
// rules list them, walked square by square: men in piece-list order, each
// direction in its step-list order, rays nearest square first, the capture
// that ends a ray last; then pawns in pawn-list order, captures toward the
// lower file first, then the push and the double push; moves onto the last
// rank as queen, knight, rook, bishop. Captures and promotions with
// `tactical`, the other moves with `quiet`.
std::vector<move> rule_order_moves(const board& b, bool tactical, bool quiet) {
  const int c = b.side_to_move;
  const int enemy_bit = (c ^ 1) + 1;
  std::vector<move> moves;
  const auto add = [&moves](int from, int to, int flags) {
    moves.push_back(static_cast<move>(flags | (square_to_index64[from] << 6) | square_to_index64[to]));
  };
  for (int i = 0; i < b.piece_count[c]; ++i) {
    const int from = b.piece_list[c][i];
    const bool slides = (b.cells[from] & kind_queen) != 0;
    for (const int* step = piece_steps[b.cells[from]]; *step; ++step) {
      for (int to = from + *step;; to += *step) {
        const int x = b.cells[to];
        if (x != piece_empty) {
          if (tactical && (x & enemy_bit)) add(from, to, 0);
          break;
        }
        if (quiet) add(from, to, 0);
        if (!slides) break;
      }
    }
  }
  const int ahead = c == colour_white ? 16 : -16;
  for (int i = 0; i < b.pawn_count[c]; ++i) {
    const int from = b.pawn_list[c][i];
    const bool promotes = square_on_last_rank[from + ahead] != 0;
    const auto add_pawn = [&](int to) {
      if (!promotes) return add(from, to, 0);
      for (const int flags : {0xb000, 0x8000, 0xa000, 0x9000}) add(from, to, flags);
    };
    for (const int to : {from + ahead - 1, from + ahead + 1}) {
      if (tactical && (b.cells[to] & enemy_bit)) add_pawn(to);
    }
    if (!(promotes ? tactical : quiet) || b.cells[from + ahead] != piece_empty) continue;
    add_pawn(from + ahead);
    const bool on_second_rank = square_row(from) == (c == colour_white ? 5 : 10);
    if (on_second_rank && b.cells[from + 2 * ahead] == piece_empty) add(from, from + 2 * ahead, 0);
  }
  return moves;
}

class node_checker {
 public:
  explicit node_checker(const std::string& root) : root_(root) {}

  void visit(board& b, int plies_left, const std::string& line) {
    check_node(b, line);
    if (plies_left == 0 || testing::Test::HasFailure()) return;
    move_list list;
    movegen_legal_list(b, list);
    for (int i = 0; i < list.count; ++i) {
      take_back_record record;
      move_play(b, record, list.moves[i]);
      visit(b, plies_left - 1, line + " " + moves_text(&list.moves[i], 1));
      move_take_back(b, record, list.moves[i]);
    }
  }

 private:
  void check_node(board& b, const std::string& line) {
    const std::string where = root_ + " moves" + line;
    const auto before = std::make_unique<board>(b);
    const bool in_check = side_to_move_in_check(b);

    move_list pseudo;
    movegen_pseudo_all(b, pseudo);
    move_list ordered;
    ordered.count = 0;
    movegen_pieces_and_pawns(b, ordered);
    EXPECT_EQ(moves_text(ordered.moves, ordered.count), moves_text(rule_order_moves(b, true, true))) << where;
    ordered.count = 0;
    movegen_tactical(b, ordered);
    EXPECT_EQ(moves_text(ordered.moves, ordered.count), moves_text(rule_order_moves(b, true, false))) << where;
    ordered.count = 0;
    movegen_quiet(b, ordered);
    EXPECT_EQ(moves_text(ordered.moves, ordered.count), moves_text(rule_order_moves(b, false, true))) << where;

    move_list parts;
    parts.count = 0;
    movegen_tactical(b, parts);
    movegen_quiet(b, parts);
    movegen_en_passant(b, parts);
    movegen_castles(b, parts);
    EXPECT_EQ(sorted(parts.moves, parts.count), sorted(pseudo.moves, pseudo.count)) << where;

    std::vector<move> expected;
    for (int i = 0; i < pseudo.count; ++i) {
      const move m = pseudo.moves[i];
      if (in_check && move_kind(m) == move_kind_castle) continue;
      const bool safe = move_leaves_king_safe(b, m);
      if (!in_check) {
        EXPECT_EQ(move_pseudo_is_legal(b, m), safe) << where << " " << moves_text(&m, 1);
      }
      if (safe) expected.push_back(m);
    }
    move_list legal;
    movegen_legal_list(b, legal);
    if (in_check) {
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(sorted(legal.moves, legal.count), expected) << where;
      check_evasions(b, legal, where);
    } else {
      EXPECT_EQ(moves_text(legal.moves, legal.count), moves_text(expected)) << where;
    }
    EXPECT_EQ(attack_checker_count(b) > 0, in_check) << where;
    EXPECT_EQ(attack_is_checkmate(b), in_check && legal.count == 0) << where;

    std::set<move> checking_quiet;
    for (int i = 0; i < legal.count; ++i) {
      const move m = legal.moves[i];
      const bool check = checks_after(b, m);
      EXPECT_EQ(move_gives_check(b, m), check) << where << " " << moves_text(&m, 1);
      if (check && is_quiet(b, m)) checking_quiet.insert(m);
    }
    if (!in_check) check_quiet_checks(b, pseudo, checking_quiet, where);
    expect_boards_equal(*before, b, where);
  }

  // Without the legal flag the evasions are a superset of the legal ones,
  // in the same relative order.
  void check_evasions(board& b, const move_list& legal, const std::string& where) {
    checker_set set;
    attack_checkers(b, set);
    move_list unfiltered;
    movegen_evasions(b, unfiltered, set, false, false);
    int next = 0;
    for (int i = 0; i < unfiltered.count && next < legal.count; ++i) {
      if (unfiltered.moves[i] == legal.moves[next]) ++next;
    }
    EXPECT_EQ(next, legal.count) << where << ": legal evasions missing from the unfiltered ones";
  }

  void check_quiet_checks(board& b, const move_list& pseudo, const std::set<move>& expected,
                          const std::string& where) {
    move_list checks;
    checks.count = 0;
    movegen_quiet_checks(b, checks);
    movegen_castle_checks(b, checks);
    const std::vector<move> all = sorted(pseudo.moves, pseudo.count);
    std::set<move> seen;
    std::set<move> legal_checks;
    for (int i = 0; i < checks.count; ++i) {
      const move m = checks.moves[i];
      const std::string text = where + " " + moves_text(&m, 1);
      EXPECT_TRUE(std::binary_search(all.begin(), all.end(), m)) << text << " is not pseudo-legal";
      EXPECT_TRUE(is_quiet(b, m)) << text << " is not quiet";
      EXPECT_TRUE(checks_after(b, m)) << text << " gives no check";
      EXPECT_TRUE(seen.insert(m).second) << text << " twice";
      if (move_leaves_king_safe(b, m)) legal_checks.insert(m);
    }
    EXPECT_EQ(legal_checks, expected) << where;
  }

  std::string root_;
};

class GeneratorProperties : public testing::TestWithParam<std::string> {};

// Every node within three plies of the reference position.
TEST_P(GeneratorProperties, EveryNodeToDepthThree) {
  auto b = std::make_unique<board>(board_from(GetParam()));
  node_checker checker(GetParam());
  checker.visit(*b, 3, "");
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, GeneratorProperties, testing::ValuesIn(reference_fens()));

}  // namespace
