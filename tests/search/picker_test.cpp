// The staged picker: perft driven by order_pick_next matches the reference
// counts under several hash-move and killer policies, the quiescence modes
// serve exactly their subsets, and the full-width order follows the stages.
#include "search/picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "position/make_move.h"
#include "position/see.h"
#include "search_helpers.h"
#include "support/perft_cases.h"

namespace {

class Picker : public testing::Test {
 protected:
  void SetUp() override { search_test_reset(); }
};

enum class policy { none, random_legal, garbage, sibling };

struct perft_walk {
  explicit perft_walk(policy r) : rule(r) {}
  policy rule;
  std::mt19937 rng{12345};
  move sibling[8][3] = {};  // per height: the previous sibling's first three moves
  bool sets_match = true;
  std::string failure;

  move random_legal_move(board& b) {
    move_list list;
    movegen_legal_list(b, list);
    if (list.count == 0) return move_none;
    return list.moves[rng() % list.count];
  }

  // Hash move and killers of a node by the policy.
  void choose(board& b, int height, move& hash, move& k1, move& k2) {
    switch (rule) {
      case policy::none:
        hash = k1 = k2 = move_none;
        break;
      case policy::random_legal:
        hash = random_legal_move(b);
        k1 = random_legal_move(b);
        k2 = random_legal_move(b);
        break;
      case policy::garbage:
        hash = static_cast<move>(rng());
        k1 = static_cast<move>(rng());
        k2 = static_cast<move>(rng());
        break;
      case policy::sibling:
        hash = sibling[height][0];
        k1 = sibling[height][1];
        k2 = sibling[height][2];
        break;
    }
    if (k1 == k2) k2 = move_none;  // the killer slots never hold one move twice
  }

  uint64_t count(board& b, int depth, int height) {
    move hash, k1, k2;
    choose(b, height, hash, k1, k2);
    order_killers[height][0] = k1;
    order_killers[height][1] = k2;
    checker_set checkers;
    attack_checkers(b, checkers);
    move_picker picker;
    if (checkers.count > 0)
      order_picker_init_given(picker, b, checkers, hash, height);
    else
      order_picker_init_full(picker, b, checkers, hash, height);
    std::vector<move> served;
    for (move m; (m = order_pick_next(picker)) != move_none;) served.push_back(m);
    const std::set<move> unique(served.begin(), served.end());
    if (sets_match && (unique.size() != served.size() || unique != legal_set(b))) {
      sets_match = false;
      failure = "hash " + move_text(hash) + " killers " + move_text(k1) + " " + move_text(k2);
    }
    for (int i = 0; i < 3; ++i) sibling[height][i] = i < static_cast<int>(served.size()) ? served[i] : 0;
    if (depth == 1) return served.size();
    uint64_t nodes = 0;
    take_back_record record;
    for (move m : served) {
      move_play(b, record, m);
      nodes += count(b, depth - 1, height + 1);
      move_take_back(b, record, m);
    }
    return nodes;
  }
};

TEST_F(Picker, PerftThroughThePickerMatchesTheReferenceCounts) {
  const std::vector<perft_case> cases = read_perft_cases();
  ASSERT_FALSE(cases.empty());
  for (policy rule : {policy::none, policy::random_legal, policy::garbage, policy::sibling}) {
    for (const perft_case& c : cases) {
      // The deepest depth with at most 100000 paths, at least 2.
      int depth = 2;
      while (depth < static_cast<int>(c.counts.size()) && c.counts[depth] <= 100000) ++depth;
      SCOPED_TRACE(c.fen + " depth " + std::to_string(depth) + " policy " +
                   std::to_string(static_cast<int>(rule)));
      board b = board_from(c.fen);
      perft_walk walk(rule);
      EXPECT_EQ(walk.count(b, depth, 0), c.counts[depth - 1]);
      EXPECT_TRUE(walk.sets_match) << walk.failure;
    }
  }
}

// Served moves of a quiescence picker.
std::vector<move> quiesce_served(board& b, bool with_checks) {
  checker_set checkers;
  attack_checkers(b, checkers);
  move_picker picker;
  order_picker_init_quiesce(picker, b, checkers, with_checks);
  std::vector<move> served;
  for (move m; (m = order_pick_next(picker)) != move_none;) served.push_back(m);
  return served;
}

bool is_tactical(const board& b, move m) {
  return move_kind(m) == move_kind_promotion || move_kind(m) == move_kind_en_passant ||
         (move_kind(m) == move_kind_normal && b.cells[index64_to_square[move_to64(m)]] != 0);
}

void expect_quiesce_subsets(board& b, const std::string& where) {
  checker_set checkers;
  attack_checkers(b, checkers);
  const std::set<move> legal = legal_set(b);
  for (bool with_checks : {false, true}) {
    SCOPED_TRACE(where + (with_checks ? " with checks" : " captures only"));
    const std::vector<move> served = quiesce_served(b, with_checks);
    const std::set<move> got(served.begin(), served.end());
    ASSERT_EQ(got.size(), served.size());
    if (checkers.count > 0) {
      EXPECT_EQ(got, legal);
      // Tactical evasions first, by falling victim/attacker value.
      for (size_t i = 1; i < served.size(); ++i) {
        if (!is_tactical(b, served[i])) continue;
        EXPECT_TRUE(is_tactical(b, served[i - 1]));
        EXPECT_GE(order_victim_attacker(b, served[i - 1]), order_victim_attacker(b, served[i]));
      }
      continue;
    }
    std::set<move> captures, checks;
    for (move m : legal) {
      if (is_tactical(b, m)) {
        if (!order_is_underpromotion(m) && order_capture_is_sound(b, m)) captures.insert(m);
      } else if (with_checks && move_gives_check(b, m) &&
                 (move_kind(m) == move_kind_castle || see_move_value(b, m) >= 0)) {
        checks.insert(m);
      }
    }
    std::set<move> expected = captures;
    expected.insert(checks.begin(), checks.end());
    EXPECT_EQ(got, expected);
    // Captures first, by falling victim/attacker value; then the checks.
    for (size_t i = 0; i < served.size(); ++i) {
      const bool capture = captures.count(served[i]) > 0;
      if (i > 0 && capture) {
        EXPECT_TRUE(captures.count(served[i - 1]));
        EXPECT_GE(order_victim_attacker(b, served[i - 1]), order_victim_attacker(b, served[i]));
      }
    }
  }
}

TEST_F(Picker, QuiescenceModesServeExactlyTheirSubsets) {
  take_back_record record;
  std::vector<std::string> extra = {
      // Quiet checks: a losing one and a castling check.
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
      "3k4/8/8/2p5/8/7Q/8/R3K3 w Q - 0 1",
      "4k3/8/3p4/8/8/8/8/2BQK3 w - - 0 1",
      // In check without an evasion.
      "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",
  };
  std::vector<std::string> fens;
  for (const perft_case& c : read_perft_cases()) fens.push_back(c.fen);
  fens.insert(fens.end(), extra.begin(), extra.end());
  for (const std::string& fen : fens) {
    board b = board_from(fen);
    expect_quiesce_subsets(b, fen);
    move_list list;
    movegen_legal_list(b, list);
    for (int i = 0; i < list.count; ++i) {
      move_play(b, record, list.moves[i]);
      expect_quiesce_subsets(b, fen + " " + move_text(list.moves[i]));
      move_take_back(b, record, list.moves[i]);
    }
  }
}

TEST_F(Picker, QuiescenceServesCastlingChecksAndDropsLosingQuietChecks) {
  // Castling gives check along the f-file, and so does Rh1-f1.
  board b = board_from("5k2/8/8/8/8/8/8/4K2R w K - 0 1");
  std::vector<move> served = quiesce_served(b, true);
  EXPECT_NE(std::find(served.begin(), served.end(), parse_move(b, "e1h1")), served.end());
  EXPECT_NE(std::find(served.begin(), served.end(), parse_move(b, "h1f1")), served.end());
  EXPECT_TRUE(quiesce_served(b, false).empty());
  // The queen's check from d7 is lost to the king; from d3 it is safe.
  board q = board_from("3k4/8/8/2p5/8/7Q/8/4K3 w - - 0 1");
  served = quiesce_served(q, true);
  EXPECT_EQ(std::find(served.begin(), served.end(), parse_move(q, "h3d7")), served.end());
  EXPECT_NE(std::find(served.begin(), served.end(), parse_move(q, "h3d3")), served.end());
}

TEST_F(Picker, QuiescenceEvasionsServeTacticalMovesBeforeQuietOnes) {
  struct row {
    const char* fen;
    std::vector<std::string> head;  // the tactical evasions, in the order served
    std::set<std::string> rest;     // the quiet evasions, in any order
  };
  const std::vector<row> rows = {
      // Knight check: pawn takes knight (11), bishop takes knight (9), then
      // the king's steps.
      {"4k3/8/8/8/8/3n4/2P5/4KB2 w - - 0 1", {"c2d3", "f1d3"}, {"e1d1", "e1d2", "e1e2"}},
      // Rook check along the back rank: the promotions that block it come
      // before the king's steps although their values are below 0.
      {"K6r/2P5/8/8/8/8/8/7k w - - 0 1", {"c7c8q", "c7c8r", "c7c8b", "c7c8n"}, {"a8a7", "a8b7"}},
      // The king takes the checking queen before it steps aside.
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", {"e1d2"}, {"e1f1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fen);
    board b = board_from(r.fen);
    const std::vector<move> served = quiesce_served(b, true);
    ASSERT_EQ(served.size(), r.head.size() + r.rest.size());
    std::vector<std::string> head;
    std::set<std::string> rest;
    for (size_t i = 0; i < served.size(); ++i) {
      if (i < r.head.size())
        head.push_back(move_text(served[i]));
      else
        rest.insert(move_text(served[i]));
    }
    EXPECT_EQ(head, r.head);
    EXPECT_EQ(rest, r.rest);
  }
}

TEST_F(Picker, CaptureOfAnEqualManIsGoodWhateverItsExchange) {
  // Each capture is lost to a pawn that recaptures and promotes, yet the
  // victim is worth as much as the mover, which makes it a good capture.
  struct row {
    const char* fen;
    const char* capture;
  };
  const std::vector<row> rows = {
      {"3N4/4P3/8/b7/8/8/8/K6k b - - 0 1", "a5d8"},  // bishop takes knight, both 325
      {"r2R4/4P3/8/8/8/8/8/4K2k b - - 0 1", "a8d8"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fen);
    board b = board_from(r.fen);
    const move capture = parse_move(b, r.capture);
    ASSERT_LT(see_move_value(b, capture), 0);
    EXPECT_TRUE(order_capture_is_sound(b, capture));
    // Quiescence keeps it; a full-width node serves it first.
    EXPECT_EQ(quiesce_served(b, false), std::vector<move>{capture});
    checker_set checkers;
    attack_checkers(b, checkers);
    move_picker picker;
    order_picker_init_full(picker, b, checkers, move_none, 0);
    EXPECT_EQ(order_pick_next(picker), capture);
  }
}

TEST_F(Picker, MateLeavesTheQuiescenceEvasionStageEmpty) {
  board b = board_from("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_TRUE(quiesce_served(b, true).empty());
}

struct order_case {
  const char* fen;
  const char* hash;  // "" none
  const char* killer1;
  const char* killer2;
  std::vector<std::string> head;  // first moves served
  std::vector<std::string> tail;  // last moves served
  // history_score of quiet moves, set before the picker starts.
  std::vector<std::pair<std::string, int>> history = {};
};

TEST_F(Picker, FullWidthOrderFollowsTheStages) {
  // a7a8q is the only good tactical move; d1xd5 (defended by c6) and the
  // under-promotions are postponed after every quiet move.
  const char* promo = "4k3/P7/2p5/3p4/8/8/8/3QK3 w - - 0 1";
  const std::vector<std::string> postponed = {"d1d5", "a7a8r", "a7a8b", "a7a8n"};
  // Six quiet moves and no capture.
  const char* quiet = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  const std::vector<std::pair<std::string, int>> quiet_history = {
      {"e1d2", 0}, {"e1f1", 100}, {"e2e4", 300}, {"e1d1", 500}, {"e2e3", 700}, {"e1f2", 900}};
  const std::vector<order_case> cases = {
      {promo, "", "", "", {"a7a8q"}, postponed},
      // A bad capture as hash move comes first and is not postponed again.
      {promo, "d1d5", "", "", {"d1d5", "a7a8q"}, {"a7a8r", "a7a8b", "a7a8n"}},
      // A quiet hash move, then the captures.
      {promo, "d1d4", "", "", {"d1d4", "a7a8q"}, postponed},
      // Hash moves that do not fit: no man on the origin, a blocked path.
      {promo, "b2b4", "", "", {"a7a8q"}, postponed},
      {promo, "d1d6", "", "", {"a7a8q"}, postponed},
      // Killers after the captures; one equal to the hash move comes once.
      {promo, "", "d1d3", "e1f2", {"a7a8q", "d1d3", "e1f2"}, postponed},
      {promo, "d1d3", "d1d3", "e1f2", {"d1d3", "a7a8q", "e1f2"}, postponed},
      // A killer whose square is occupied now is left to the capture stages.
      {promo, "", "d1d5", "", {"a7a8q"}, postponed},
      // A castling killer while castling is generated.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "", "e1h1", "", {"a1a8", "h1h8", "e1g1"}, {}},
      // Quiet moves by history score, highest first, king and pawn moves
      // interleaved; the hash move and a killer keep their own places.
      {quiet, "", "", "", {"e1f2", "e2e3", "e1d1", "e2e4", "e1f1", "e1d2"}, {}, quiet_history},
      {quiet, "e1f1", "e1d2", "", {"e1f1", "e1d2", "e1f2", "e2e3", "e1d1", "e2e4"}, {}, quiet_history},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " hash " + c.hash + " killers " + c.killer1 + " " + c.killer2);
    order_reset();
    board b = board_from(c.fen);
    const move hash = *c.hash ? parse_move(b, c.hash) : move_none;
    order_killers[2][0] = *c.killer1 ? parse_move(b, c.killer1) : move_none;
    order_killers[2][1] = *c.killer2 ? parse_move(b, c.killer2) : move_none;
    for (const auto& [text, score] : c.history)
      history_score[history_index(parse_move(b, text), b)] = static_cast<uint16_t>(score);
    checker_set checkers;
    attack_checkers(b, checkers);
    move_picker picker;
    order_picker_init_full(picker, b, checkers, hash, 2);
    std::vector<std::string> served;
    for (move m; (m = order_pick_next(picker)) != move_none;) {
      served.push_back(move_text(m));
      EXPECT_EQ(picker.value, order_plain_value);  // fresh history: every ratio is 16384
    }
    EXPECT_EQ(served.size(), legal_set(b).size());
    ASSERT_GE(served.size(), c.head.size() + c.tail.size());
    EXPECT_EQ(std::vector<std::string>(served.begin(), served.begin() + c.head.size()), c.head);
    EXPECT_EQ(std::vector<std::string>(served.end() - c.tail.size(), served.end()), c.tail);
  }
}

TEST_F(Picker, CastlingKillerWithoutTheRightIsNotServed) {
  board b = board_from("r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1");
  const move castle = move_make(4, 7, move_flag_castle);
  EXPECT_FALSE(order_killer_fits(b, castle));
  order_killers[0][0] = castle;
  checker_set checkers;
  attack_checkers(b, checkers);
  move_picker picker;
  order_picker_init_full(picker, b, checkers, castle, 0);
  std::set<move> served;
  for (move m; (m = order_pick_next(picker)) != move_none;) served.insert(m);
  EXPECT_EQ(served, legal_set(b));
  EXPECT_EQ(served.count(castle), 0u);
}

TEST_F(Picker, QuietMovesReportTheirHistorySuccessRatio) {
  board b = board_from("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const move push = parse_move(b, "e2e4");
  history_hit[history_index(push, b)] = 3;
  history_total[history_index(push, b)] = 4;
  checker_set checkers;
  attack_checkers(b, checkers);
  for (move hash : {move_none, push}) {
    move_picker picker;
    order_picker_init_full(picker, b, checkers, hash, 0);
    int seen = 0;
    for (move m; (m = order_pick_next(picker)) != move_none;) {
      if (m != push) continue;
      ++seen;
      EXPECT_EQ(picker.value, hash == push ? 16384 : 3 * 16384 / 4);
    }
    EXPECT_EQ(seen, 1);
  }
}

TEST_F(Picker, KeepsReturningNoMoveAfterItsEnd) {
  board b = board_from("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  checker_set checkers;
  attack_checkers(b, checkers);
  for (int mode = 0; mode < 3; ++mode) {
    move_picker picker;
    if (mode == 0)
      order_picker_init_full(picker, b, checkers, move_none, 0);
    else
      order_picker_init_quiesce(picker, b, checkers, mode == 2);
    while (order_pick_next(picker) != move_none) {
    }
    const int index = picker.stage_index;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(order_pick_next(picker), move_none);
    EXPECT_EQ(picker.stage_index, index);
  }
}

TEST_F(Picker, EvasionListIsOrderedAndServedAsItStands) {
  // Black rook e8 checks the king on e1; the knight can block or capture.
  board b = board_from("4r1k1/8/8/8/8/2N5/8/4K3 w - - 0 1");
  checker_set checkers;
  attack_checkers(b, checkers);
  ASSERT_EQ(checkers.count, 1);
  move_picker picker;
  const move hash = parse_move(b, "c3e2");
  const int count = order_picker_init_given(picker, b, checkers, hash, 0);
  std::vector<move> served;
  for (move m; (m = order_pick_next(picker)) != move_none;) served.push_back(m);
  EXPECT_EQ(static_cast<int>(served.size()), count);
  EXPECT_EQ(std::set<move>(served.begin(), served.end()), legal_set(b));
  ASSERT_FALSE(served.empty());
  EXPECT_EQ(served[0], hash);
  for (size_t i = 1; i < served.size(); ++i)
    EXPECT_GE(order_move_score(served[i - 1], b, 0, hash), order_move_score(served[i], b, 0, hash));
}

}  // namespace
