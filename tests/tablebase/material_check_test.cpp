// The material check: the positions it asks about are those the rules of
// play fix, it never asks more than its limit, it holds for each table a
// position that a file of another material would answer against the rules,
// and answers of the wrong sort fail it.
#include "tablebase/material_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/tables.h"
#include "tablebase/catalogue.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"

#if KOLVAR_GAVIOTA
#include <filesystem>

#include "support/capture.h"
#include "table_files.h"
#include "tablebase/access.h"
#endif

namespace {

int32_t table_of(const char* stem) {
  return std::abs(tb_catalogue_table_of_name(stem, std::strlen(stem)));
}

// A table's name, first colour first: "kqkr".
std::string stem_of(int32_t table) {
  tb_position men;
  if (!tb_catalogue_unpack(table, 0, men)) return "?";
  std::string stem;
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 0; man < tb_side_men_limit && men.types[colour][man] != 0; ++man) {
      stem += " pnbrqk"[men.types[colour][man]];
    }
  }
  return stem;
}

// The letters of a table's men per colour, king first, strongest first:
// "KQ" and "kr" for kqkr.
std::string men_letters(int32_t table, int colour) {
  const std::string stem = stem_of(table);
  const std::size_t second = stem.find('k', 1);
  std::string men = colour == 0 ? stem.substr(0, second) : stem.substr(second);
  if (colour == 0) {
    for (char& c : men) c = static_cast<char>(std::toupper(c));
  }
  return men;
}

// The tables of at most five men, two kings alone left out: every table the
// library reads.
std::vector<int32_t> library_tables() {
  std::vector<int32_t> tables;
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    const int men = tb_catalogue_men(table);
    if (men >= 3 && men <= 5) tables.push_back(table);
  }
  return tables;
}

// A colour's arrangement of men: per man, whether it is a pawn and
// whether it repeats the man before it. "KQQR" and "KBBN" give "k..=.",
// "KRP" gives "k.p".
std::string arrangement(const std::string& men) {
  std::string marks;
  for (std::size_t i = 0; i < men.size(); ++i) {
    marks += i == 0 ? 'k' : std::tolower(men[i]) == 'p' ? 'p' : '.';
    if (i >= 2 && men[i] == men[i - 1]) marks += '=';
  }
  return marks;
}

// The other tables of as many men per colour, with pawns and like men in
// the same places: those whose files the table's index reads as their men
// on the same squares. A pawn where the table has a piece changes the
// index, as the 3-men files show: the pawn ending has another number of
// blocks.
std::vector<int32_t> same_arrangement(int32_t table) {
  std::vector<int32_t> others;
  for (int32_t other = 1; other <= tb_table_count; ++other) {
    bool alike = other != table;
    for (int colour = 0; colour < 2 && alike; ++colour) {
      alike = arrangement(men_letters(other, colour)) == arrangement(men_letters(table, colour));
    }
    if (alike) others.push_back(other);
  }
  return others;
}

// A placement as 64 letters (' ' for empty), a1 first.
using cells = std::string;

// The men of `b`, each colour's king first, then its pieces strongest first,
// then its pawns: the order of the table's men.
std::vector<int> squares_in_order(const board& b, int colour) {
  std::vector<int> squares;
  for (int i = 0; i < b.piece_count[colour]; ++i) squares.push_back(square_to_index64[b.piece_list[colour][i]]);
  for (int i = 0; i < b.pawn_count[colour]; ++i) squares.push_back(square_to_index64[b.pawn_list[colour][i]]);
  return squares;
}

// The men of `table` on the squares of the men of `b`, man for man.
cells placed_as(const board& b, int32_t table) {
  cells c(64, ' ');
  for (int colour = 0; colour < 2; ++colour) {
    const std::vector<int> squares = squares_in_order(b, colour);
    const std::string letters = men_letters(table, colour);
    EXPECT_EQ(squares.size(), letters.size());
    for (std::size_t i = 0; i < squares.size() && i < letters.size(); ++i) c[squares[i]] = letters[i];
  }
  return c;
}

// Does the man on `from` attack `target`? Its own geometry, not the
// engine's.
bool attacks(const cells& c, int from, int target) {
  const char man = c[from];
  const int dx = target % 8 - from % 8;
  const int dy = target / 8 - from / 8;
  const int ax = std::abs(dx);
  const int ay = std::abs(dy);
  switch (std::tolower(man)) {
    case 'k':
      return std::max(ax, ay) == 1;
    case 'n':
      return (ax == 1 && ay == 2) || (ax == 2 && ay == 1);
    case 'p':
      return ax == 1 && dy == (std::isupper(man) ? 1 : -1);
    default:
      break;
  }
  const bool straight = (dx == 0) != (dy == 0);
  const bool diagonal = ax == ay && ax != 0;
  const char kind = static_cast<char>(std::tolower(man));
  if (!((straight && kind != 'b') || (diagonal && kind != 'r'))) return false;
  const int step = (dy > 0) - (dy < 0);
  const int step_x = (dx > 0) - (dx < 0);
  for (int s = from + 8 * step + step_x; s != target; s += 8 * step + step_x) {
    if (c[s] != ' ') return false;
  }
  return true;
}

int attackers_of(const cells& c, bool white, int target) {
  int count = 0;
  for (int s = 0; s < 64; ++s) {
    if (c[s] != ' ' && (std::isupper(c[s]) != 0) == white && attacks(c, s, target)) ++count;
  }
  return count;
}

std::string fen_of(const cells& c) { return tb_placement_fen(c.data(), ' ') + " w - - 0 1"; }

// What the rules say of a position, by its own move search: mated,
// stalemate, one move from mate, a draw by material, or open.
tb_check_sort rules_sort(board b) {
  const int men = b.men_total;
  const bool lone_minor = b.kind_count[2] + b.kind_count[4] == 1;  // a white knight or bishop
  if (men == 2 || (men == 3 && lone_minor)) return tb_check_sort::drawn;
  move_list list;
  movegen_legal_list(b, list);
  if (list.count == 0) return attack_checker_count(b) > 0 ? tb_check_sort::mated : tb_check_sort::drawn;
  for (int i = 0; i < list.count; ++i) {
    take_back_record record;
    move_play(b, record, list.moves[i]);
    move_list replies;
    movegen_legal_list(b, replies);
    const bool mate = replies.count == 0 && attack_checker_count(b) > 0;
    move_take_back(b, record, list.moves[i]);
    if (mate) return tb_check_sort::mate_in_one;
  }
  return tb_check_sort::open;
}

// How a file of another material answers a sampled position: its men on
// the same squares are forbidden (the king not to move in check), no game
// position (a pawn on a back rank, three checkers), or a position of a sort.
struct other_answer {
  bool forbidden;
  bool no_game;
  tb_check_sort sort;
};
other_answer answer_of(const board& b, int32_t other) {
  const cells c = placed_as(b, other);
  const int white_king = static_cast<int>(c.find('K'));
  const int black_king = static_cast<int>(c.find('k'));
  if (attackers_of(c, true, black_king) > 0) return {true, false, tb_check_sort::open};
  for (int file = 0; file < 8; ++file) {
    for (int back : {file, 56 + file}) {
      if (std::tolower(c[back]) == 'p') return {false, true, tb_check_sort::open};
    }
  }
  if (attackers_of(c, false, white_king) > 2) return {false, true, tb_check_sort::open};
  board placed;
  board_from_fen(placed, fen_of(c).c_str());
  return {false, false, rules_sort(placed)};
}

// True when no score fits both the sampled position and the other
// material's answer.
bool told_apart(tb_check_sort sort, const other_answer& answer) {
  if (answer.forbidden) return true;
  if (answer.no_game) return false;
  const std::vector<int32_t> scores = {tb_check_mate - 1, -tb_check_mate, 0, tb_check_mate - 3};
  for (int32_t score : scores) {
    if (tb_check_score_fits(sort, score) && tb_check_score_fits(answer.sort, score)) return false;
  }
  return true;
}

TEST(TablebaseMaterialCheck, ScoresFitTheirSorts) {
  using sort = tb_check_sort;
  struct row {
    sort s;
    int32_t score;
    bool fits;
  };
  const int32_t mate = tb_check_mate;
  const row rows[] = {
      {sort::mate_in_one, mate - 1, true}, {sort::mate_in_one, mate - 3, false},
      {sort::mate_in_one, 0, false},       {sort::mated, -mate, true},
      {sort::mated, -mate + 2, false},     {sort::drawn, 0, true},
      {sort::drawn, mate - 1, false},      {sort::drawn, -mate, false},
      {sort::open, 0, true},               {sort::open, mate - 3, true},
      {sort::open, -mate + 2, true},       {sort::open, mate - 1, false},
      {sort::open, -mate, false},
      // Every sampled position is legal: a forbidden one fits no sort.
      {sort::mate_in_one, tb_check_forbidden, false}, {sort::mated, tb_check_forbidden, false},
      {sort::drawn, tb_check_forbidden, false},       {sort::open, tb_check_forbidden, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(tb_check_score_fits(r.s, r.score), r.fits) << static_cast<int>(r.s) << " " << r.score;
  }
}

TEST(TablebaseMaterialCheck, SamplesHoldRuleScoresWithinTheLimit) {
  static tb_check_position positions[tb_check_probe_limit];
  // The bound the README gives.
  constexpr int documented_limit = 16;
  int tables = 0;
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    if (tb_catalogue_men(table) > 5) continue;
    ++tables;
    const int count = tb_check_sample(table, positions);
    ASSERT_LE(count, std::min(tb_check_probe_limit, documented_limit)) << stem_of(table);
    for (int i = 0; i < count; ++i) {
      const board& b = positions[i].b;
      int32_t counts[10];
      tb_board_counts(b, counts);
      EXPECT_EQ(tb_catalogue_table_number(counts), table) << stem_of(table);
      // The first colour to move, so that a check reads one side's blocks.
      EXPECT_EQ(b.side_to_move, colour_white) << stem_of(table);
      EXPECT_EQ(b.castle_rights, 0);
      EXPECT_EQ(b.ep_square, 0);
      EXPECT_EQ(positions[i].sort, rules_sort(b)) << stem_of(table) << " " << fen_of(placed_as(b, table));
    }
  }
  // Two kings, with up to three men on one side, or one against one or two.
  EXPECT_EQ(tables, 1 + 5 + 15 + 35 + 15 + 5 * 15);
}

// For every table the library reads, and every other material of its
// arrangement, the sample holds a position that a file of that material
// would answer against the rules, with its own men on the same squares.
// Only the pawn tables named in the README have no such material.
TEST(TablebaseMaterialCheck, EveryTableIsToldFromEachOtherMaterialOfItsArrangement) {
  static tb_check_position positions[tb_check_probe_limit];
  const std::vector<int32_t> tables = library_tables();
  EXPECT_EQ(tables.size(), 145u);
  std::vector<std::string> not_told;
  std::vector<std::string> alone;  // no other material of their arrangement
  long pairs = 0;
  for (int32_t table : tables) {
    const int count = tb_check_sample(table, positions);
    EXPECT_GE(count, 1) << stem_of(table);
    const std::vector<int32_t> others = same_arrangement(table);
    if (others.empty()) alone.push_back(stem_of(table));
    for (int32_t other : others) {
      ++pairs;
      bool apart = false;
      for (int i = 0; i < count && !apart; ++i) {
        apart = told_apart(positions[i].sort, answer_of(positions[i].b, other));
      }
      if (!apart) not_told.push_back(stem_of(table) + " from " + stem_of(other));
    }
  }
  // The tables of each arrangement; each is told from every other of its
  // own. Single pawns, pairs and triples of pawns have no other.
  const long arrangements[] = {
      4,                          // kxk: a piece
      6, 4, 4,                    // kxyk: two pieces, a pair, a piece and a pawn
      10, 4,                      // kxky: a piece against a piece, or a pawn
      4, 6, 6, 4, 6, 4, 4,        // kxyzk: three pieces, a pair first or last, a
                                  // triple, two pieces or a pair and a pawn, a
                                  // piece and two pawns
      6 * 4, 6, 4 * 4, 4, 4 * 4, 4, 4,  // kxykz: two pieces, a pair, a piece and a
                                        // pawn, two pawns, against a piece or a pawn
  };
  long expected = 0;
  for (long n : arrangements) expected += n * (n - 1);
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(not_told, std::vector<std::string>{});
  // The tables the README names as having no such position.
  EXPECT_EQ(alone, (std::vector<std::string>{"kpppk", "kppkp", "kppk", "kpkp", "kpk"}));
}

// Each way in which a sampled position tells a table from another
// material: by the sort of the other men's position, or because they would
// be forbidden there.
TEST(TablebaseMaterialCheck, SamplesTellMaterialsApartInEachWay) {
  static tb_check_position positions[tb_check_probe_limit];
  using sort = tb_check_sort;
  struct row {
    const char* stem;
    const char* other;
    sort s;          // of the sampled position
    bool forbidden;  // the other men would be, else a sort no score fits
  };
  const row rows[] = {
      {"krk", "kqk", sort::open, false},          // no rook mate; a queen there would mate
      {"kqk", "krk", sort::mate_in_one, false},   // a queen's mate that a rook there has not
      {"kqk", "kbk", sort::mate_in_one, false},   // a lone bishop there: a draw
      {"kbk", "kqk", sort::drawn, false},         // a lone bishop; a queen there would mate
      {"kbk", "knk", sort::drawn, true},          // a knight there would give check
      {"kqqk", "knnk", sort::mate_in_one, true},  // knights there would give check
      {"kqbk", "kqrk", sort::open, true},         // a rook there would give check
      {"kqkq", "kqkr", sort::mated, false},       // the second queen mates; a rook there would not
      {"krkr", "kqkq", sort::mated, true},        // queens there: the second king in check
      {"krkb", "kqkq", sort::open, false},        // a queen of the second colour there would mate
  };
  for (const row& r : rows) {
    const int count = tb_check_sample(table_of(r.stem), positions);
    int found = 0;
    for (int i = 0; i < count; ++i) {
      const other_answer answer = answer_of(positions[i].b, table_of(r.other));
      found += positions[i].sort == r.s && answer.forbidden == r.forbidden &&
               told_apart(positions[i].sort, answer);
    }
    EXPECT_GT(found, 0) << r.stem << " from " << r.other;
  }
}

// The answers the probes below give, by position.
std::map<uint64_t, int32_t> oracle;
int probes = 0;
// The material whose file probe_other_material reads.
int32_t other_material = 0;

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
// A file of other_material read through the index of the sampled table: the
// forbidden score where its men are forbidden, the rules' score where they
// fix one, and elsewhere the score that best fits the sampled position.
bool probe_other_material(const board& b, int32_t* score) {
  ++probes;
  const other_answer answer = answer_of(b, other_material);
  if (answer.forbidden) {
    *score = tb_check_forbidden;
    return true;
  }
  const int32_t fitting = oracle.count(key_of(b)) ? oracle[key_of(b)] : 0;
  switch (answer.sort) {
    case tb_check_sort::mate_in_one:
      *score = tb_check_mate - 1;
      break;
    case tb_check_sort::mated:
      *score = -tb_check_mate;
      break;
    case tb_check_sort::drawn:
      *score = 0;
      break;
    case tb_check_sort::open:
      *score = tb_check_score_fits(tb_check_sort::open, fitting) ? fitting : tb_check_mate - 3;
      break;
  }
  return true;
}

// The score that fits each sort, the open positions' a mate in two.
int32_t fitting_score(tb_check_sort sort) {
  switch (sort) {
    case tb_check_sort::mate_in_one:
      return tb_check_mate - 1;
    case tb_check_sort::mated:
      return -tb_check_mate;
    case tb_check_sort::drawn:
      return 0;
    case tb_check_sort::open:
      break;
  }
  return tb_check_mate - 3;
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
    const char* other = "";  // the material probe_other_material reads
  };
  const tb_check_probe other = probe_other_material;
  const row rows[] = {
      {"kqk", probe_oracle, sound},  {"krk", probe_oracle, sound},
      {"kbk", probe_oracle, sound},  {"kqkr", probe_oracle, sound},
      {"kbk", probe_draw, sound},    {"knk", probe_draw, sound},
      {"kqk", probe_draw, wrong},    {"krk", probe_draw, wrong},
      {"kqkr", probe_draw, wrong},   {"kqk", probe_one_ply_off, wrong},
      {"kbk", probe_none, none},     {"kqk", probe_none, none},
      // Files of other materials, as agreeable as their rules allow.
      {"krk", other, wrong, "kqk"},     {"kqk", other, wrong, "krk"},
      {"kbk", other, wrong, "kqk"},     {"knk", other, wrong, "krk"},
      {"kbk", other, wrong, "knk"},     {"knk", other, wrong, "kbk"},
      {"kqkr", other, wrong, "kqkq"},   {"kbkb", other, wrong, "kbkn"},
      {"kbkn", other, wrong, "kbkb"},   {"kbkp", other, wrong, "knkp"},
      {"knkn", other, wrong, "kbkn"},   {"knkp", other, wrong, "kqkp"},
      {"knkp", other, wrong, "kbkp"},  // found only where a bishop there would give check
      {"kbnkr", other, wrong, "kbnkq"}, {"knnkb", other, wrong, "kbbkb"},
      {"knnkp", other, wrong, "krrkp"}, {"knnnk", other, wrong, "kbbbk"},
  };
  for (const row& r : rows) {
    other_material = *r.other != '\0' ? table_of(r.other) : 0;
    oracle.clear();
    const int count = tb_check_sample(table_of(r.stem), positions);
    for (int i = 0; i < count; ++i) oracle[key_of(positions[i].b)] = fitting_score(positions[i].sort);
    probes = 0;
    EXPECT_EQ(tb_check_material(table_of(r.stem), r.probe), r.verdict) << r.stem << " " << r.other;
    EXPECT_LE(probes, count) << r.stem;
    if (r.verdict != wrong) {
      EXPECT_EQ(probes, count) << r.stem;
    }
  }
}

#if KOLVAR_GAVIOTA

class TablebaseMaterialFiles : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(tb_table_path(4, "kqk"))) {
      GTEST_SKIP() << "the gaviotatb tables are not installed";
    }
    tb_reset_options();
  }
  void TearDown() override { tb_access_init("<empty>"); }
};

// Each Debian table copied under the name of each other, beside the other
// four sound tables, in every scheme: the copy is left out with the reason
// named, the sound tables are kept. Also copies under names of 4-men
// tables, which take more blocks than a 3-men file holds.
TEST_F(TablebaseMaterialFiles, EachTableUnderAnotherNameIsLeftOut) {
  constexpr const char* blocks = "wrong number of blocks for its material";
  constexpr const char* wrong = "wrong values for its material";
  struct row {
    const char* file;  // the table copied ...
    const char* name;  // ... under this name
    const char* reason;
  };
  const row rows[] = {
      {"krk", "kqk", wrong},  {"kbk", "kqk", wrong},  {"knk", "kqk", wrong},  {"kpk", "kqk", blocks},
      {"kqk", "krk", wrong},  {"kbk", "krk", wrong},  {"knk", "krk", wrong},  {"kpk", "krk", blocks},
      {"kqk", "kbk", wrong},  {"krk", "kbk", wrong},  {"knk", "kbk", wrong},   {"kpk", "kbk", blocks},
      {"kqk", "knk", wrong},  {"krk", "knk", wrong},  {"kbk", "knk", wrong},   {"kpk", "knk", blocks},
      {"kqk", "kpk", blocks}, {"krk", "kpk", blocks}, {"kbk", "kpk", blocks}, {"knk", "kpk", blocks},
      {"kpk", "kbkp", blocks}, {"kqk", "kqkr", blocks}, {"krk", "kbnk", blocks}, {"kpk", "kppk", blocks},
  };
  for (int scheme = 1; scheme <= 4; ++scheme) {
    for (const row& r : rows) {
      const std::string variant = "cp" + std::to_string(scheme) + ": " + r.file + " as " + r.name;
      tb_scratch_dir dir;
      for (const char* stem : tb_stems) {
        if (std::strcmp(stem, r.name) != 0) dir.copy_table(tb_scheme_dir(scheme), tb_table_name(scheme, stem));
      }
      const std::string copy = dir.path() + "/" + tb_table_name(scheme, r.name);
      std::filesystem::copy_file(tb_table_path(scheme, r.file), copy);
      int32_t men = 0;
      testing::internal::CaptureStderr();
      const std::string out = capture_stdout([&] { men = tb_access_init(dir.path().c_str()); });
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(out, "") << variant;
      const auto line = [&](const char* reason) { return "tb_check(): " + copy + ": left out: " + reason + "\n"; };
      EXPECT_EQ(err, line(r.reason)) << variant;
      EXPECT_EQ(men, 3) << variant;
      EXPECT_FALSE(tb_access_side_registered(table_of(r.name), 0)) << variant;
      for (const char* stem : tb_stems) {
        EXPECT_EQ(tb_access_side_registered(table_of(stem), 0), std::strcmp(stem, r.name) != 0)
            << variant << ": " << stem;
      }
    }
  }
}

#endif

}  // namespace
