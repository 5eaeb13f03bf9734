// The material check: the positions it asks about are those the rules of
// play fix, it never asks more than its limit, and answers of the wrong
// sort fail it.
#include "tablebase/material_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "tablebase/catalogue.h"
#include "tablebase/tablebase.h"

namespace {

int32_t table_of(const char* stem) {
  return std::abs(tb_catalogue_table_of_name(stem, std::strlen(stem)));
}

// The answers the probes below give, by position.
std::map<uint64_t, int32_t> oracle;
int probes = 0;

// A position's name in messages and in the oracle: its key.
uint64_t key_of(const board& b) { return b.key; }

bool probe_draw(const board&, int32_t* score) {
  ++probes;
  *score = 0;
  return true;
}
bool probe_none(const board&, int32_t*) {
  ++probes;
  return false;
}
bool probe_oracle(const board& b, int32_t* score) {
  ++probes;
  const auto found = oracle.find(key_of(b));
  if (found == oracle.end()) return false;
  *score = found->second;
  return true;
}
// The oracle's answers, one ply too far from the mate.
bool probe_one_ply_off(const board& b, int32_t* score) {
  if (!probe_oracle(b, score)) return false;
  if (*score != 0) *score += *score > 0 ? -1 : 1;
  return true;
}

// What the rules say of a sampled position, by its own move search: mated,
// stalemate, or one move from mate.
int32_t rules_score(board b) {
  move_list list;
  movegen_legal_list(b, list);
  if (list.count == 0) return attack_checker_count(b) > 0 ? -tb_check_mate : 0;
  for (int i = 0; i < list.count; ++i) {
    take_back_record record;
    move_play(b, record, list.moves[i]);
    move_list replies;
    movegen_legal_list(b, replies);
    const bool mate = replies.count == 0 && attack_checker_count(b) > 0;
    move_take_back(b, record, list.moves[i]);
    if (mate) return tb_check_mate - 1;
  }
  return 0;  // a draw by material
}

TEST(TablebaseMaterialCheck, SamplesHoldRuleScoresWithinTheLimit) {
  static tb_check_position positions[tb_check_probe_limit];
  int tables = 0;
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    if (tb_catalogue_men(table) > 5) continue;
    ++tables;
    const int count = tb_check_sample(table, positions);
    ASSERT_LE(count, tb_check_probe_limit) << table;
    for (int i = 0; i < count; ++i) {
      const board& b = positions[i].b;
      int32_t counts[10];
      tb_board_counts(b, counts);
      EXPECT_EQ(std::abs(tb_catalogue_table_number(counts)), table) << key_of(b);
      EXPECT_EQ(b.castle_rights, 0);
      EXPECT_EQ(b.ep_square, 0);
      EXPECT_EQ(positions[i].score, rules_score(b)) << key_of(b);
    }
  }
  // Two kings, with up to three men on one side, or one against one or two.
  EXPECT_EQ(tables, 1 + 5 + 15 + 35 + 15 + 5 * 15);
}

TEST(TablebaseMaterialCheck, EachSortOfTableIsSampled) {
  static tb_check_position positions[tb_check_probe_limit];
  struct row {
    const char* stem;
    int at_least;  // positions
    bool mates;    // some of them one move from mate
  };
  const row rows[] = {{"kqk", 8, true},   {"krk", 8, true},  {"kpk", 8, true},
                      {"kbk", 3, false},  {"knk", 3, false}, {"kqkr", 8, true},
                      {"kbnk", 3, true},  {"krpkr", 8, true}};
  for (const row& r : rows) {
    const int count = tb_check_sample(table_of(r.stem), positions);
    EXPECT_GE(count, r.at_least) << r.stem;
    int mates_in_one = 0;
    for (int i = 0; i < count; ++i) {
      mates_in_one += positions[i].score == tb_check_mate - 1;
      // One side to move, so that a check reads one side's blocks.
      EXPECT_EQ(positions[i].b.side_to_move, positions[0].b.side_to_move) << r.stem;
    }
    EXPECT_EQ(mates_in_one > 0, r.mates) << r.stem;
  }
  EXPECT_EQ(tb_check_sample(0, positions), 0);
  EXPECT_EQ(tb_check_sample(tb_table_count + 1, positions), 0);
}

TEST(TablebaseMaterialCheck, AnswersOfTheWrongSortFail) {
  static tb_check_position positions[tb_check_probe_limit];
  constexpr tb_check_verdict sound = tb_check_verdict::sound;
  constexpr tb_check_verdict wrong = tb_check_verdict::wrong_value;
  constexpr tb_check_verdict none = tb_check_verdict::no_value;
  struct row {
    const char* stem;
    tb_check_probe probe;
    tb_check_verdict verdict;
  };
  const row rows[] = {
      {"kqk", probe_oracle, sound},  {"krk", probe_oracle, sound},
      {"kbk", probe_oracle, sound},  {"kqkr", probe_oracle, sound},
      {"kbk", probe_draw, sound},    {"knk", probe_draw, sound},
      {"kqk", probe_draw, wrong},    {"krk", probe_draw, wrong},
      {"kqkr", probe_draw, wrong},   {"kqk", probe_one_ply_off, wrong},
      {"kbk", probe_none, none},     {"kqk", probe_none, none},
  };
  for (const row& r : rows) {
    oracle.clear();
    const int count = tb_check_sample(table_of(r.stem), positions);
    for (int i = 0; i < count; ++i) oracle[key_of(positions[i].b)] = positions[i].score;
    probes = 0;
    EXPECT_EQ(tb_check_material(table_of(r.stem), r.probe), r.verdict) << r.stem;
    EXPECT_LE(probes, count) << r.stem;
    if (r.verdict == sound) {
      EXPECT_EQ(probes, count) << r.stem;
    }
  }
}

}  // namespace
