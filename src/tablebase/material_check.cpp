#include "tablebase/material_check.h"

#include <algorithm>
#include <cstring>

#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/tables.h"
#include "tablebase/catalogue.h"

namespace {

// Placements drawn per table at the most in each round of the sample. The
// first round seeks a position for each other material of the table's
// arrangement (tables of up to five men need at most 600 placements); the
// second, a position with a wrong value where only a forbidden answer
// tells another material apart (at most about 300 where one exists). The
// third takes more positions of the sorts with one score each, as many of
// each as below (with those of the first rounds). Every position has the
// first colour to move, so that the probes read the blocks of one side to
// move only: a few blocks, often one, which is most of the check's cost.
constexpr int tell_apart_draws = 5000;
constexpr int wrong_value_draws = 1000;
constexpr int fixed_sort_draws = 3000;
constexpr int mates_in_one_wanted = 8;
constexpr int mated_wanted = 2;
constexpr int stalemates_wanted = 2;
// Where no mate is possible, any positions, all draws.
constexpr int draws_wanted = 3;

// A small generator of its own, seeded by the table number.
struct check_random {
  uint64_t state;
  uint32_t below(uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>((state >> 32) % bound);
  }
};

int men_of_colour(const tb_position& men, int colour) {
  int n = 0;
  while (n < tb_side_men_limit && men.types[colour][n] != 0) ++n;
  return n;
}

// True when neither side has the men to mate: a lone knight or bishop.
bool no_mate_possible(const tb_position& men) {
  if (men_of_colour(men, 1) != 1) return false;
  const int count = men_of_colour(men, 0);
  const int type = men.types[0][1];
  return count == 1 || (count == 2 && (type == tb_type_knight || type == tb_type_bishop));
}

bool occupied(const tb_position& p, uint32_t square) {
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 0; man < tb_side_men_limit && p.types[colour][man] != 0; ++man) {
      if (p.squares[colour][man] == square) return true;
    }
  }
  return false;
}

// A random square within two files and ranks of `centre`.
uint32_t square_near(check_random& random, uint32_t centre) {
  const int file = static_cast<int>(centre % 8) + static_cast<int>(random.below(5)) - 2;
  const int rank = static_cast<int>(centre / 8) + static_cast<int>(random.below(5)) - 2;
  return static_cast<uint32_t>(std::clamp(rank, 0, 7) * 8 + std::clamp(file, 0, 7));
}

// A random square for a man of `colour`: half the time near `centre`, the
// king on the edge, where the men block its flight, guard its squares and
// give its checks. A pawn stays off the first and last ranks, and of the
// other half stands one step from promotion half the time, where its mates
// are.
uint32_t man_square(check_random& random, int colour, bool pawn, uint32_t centre) {
  if (random.below(2) == 0) return square_near(random, centre);
  if (!pawn) return random.below(64);
  const uint32_t file = random.below(8);
  if (random.below(2) == 0) return (colour == colour_white ? 6 : 1) * 8 + file;
  return 8 + random.below(48);
}

// Moves one man to a random empty square.
void scatter_man(tb_position& p, check_random& random, int colour, int man, uint32_t centre) {
  const bool pawn = p.types[colour][man] == tb_type_pawn;
  for (;;) {
    const uint32_t to = man_square(random, colour, pawn, centre);
    if (to == p.squares[colour][man]) return;
    if (occupied(p, to) || (pawn && (to < 8 || to >= 56))) continue;
    p.squares[colour][man] = to;
    return;
  }
}

// Moves the king of `colour` (the first man) to `to` when that square is
// empty.
void try_king(tb_position& p, int colour, uint32_t to) {
  if (!occupied(p, to)) p.squares[colour][0] = to;
}

// Puts the king of `mated` on a random edge square and the other king two
// squares from it, where mates are found most often.
void kings_to_the_edge(tb_position& p, check_random& random, int mated) {
  const int edge_file = static_cast<int>(random.below(8));
  const int edge_rank = random.below(2) == 0 ? 0 : 7;
  const bool on_rank = random.below(2) == 0;  // along a rank, else along a file
  const int file = on_rank ? edge_file : edge_rank;
  const int rank = on_rank ? edge_rank : edge_file;
  try_king(p, mated, static_cast<uint32_t>(rank * 8 + file));
  const int towards = (on_rank ? rank : file) == 0 ? 2 : -2;
  const int beside = static_cast<int>(random.below(5)) - 2;
  const int king_file = on_rank ? file + beside : file + towards;
  const int king_rank = on_rank ? rank + towards : rank + beside;
  if (king_file < 0 || king_file > 7 || king_rank < 0 || king_rank > 7) return;
  try_king(p, mated ^ 1, static_cast<uint32_t>(king_rank * 8 + king_file));
}

// Puts the kings where a mate of one side is likely, and scatters the other
// men. The king of the first colour, the stronger, is put there half the
// time when the second has men to mate it, else a quarter of the time.
void scatter(tb_position& p, check_random& random) {
  const uint32_t first_mated_in = p.types[1][1] != 0 ? 2 : 4;
  const int mated = random.below(first_mated_in) == 0 ? colour_white : colour_black;
  for (int colour = 0; colour < 2; ++colour) {
    for (;;) {
      const uint32_t to = random.below(64);
      if (to == p.squares[colour][0] || !occupied(p, to)) {
        p.squares[colour][0] = to;
        break;
      }
    }
  }
  kings_to_the_edge(p, random, mated);
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 1; man < tb_side_men_limit && p.types[colour][man] != 0; ++man) {
      scatter_man(p, random, colour, man, p.squares[mated][0]);
    }
  }
}

// What a placement is, with the first colour to move.
enum class placed {
  legal,
  illegal,     // the king not to move stands in check: the tables answer "forbidden"
  not_a_game,  // a pawn on its first or last rank, or three checkers: no rule says
};

// Sets the men of `p` on `b` with the first colour to move: the cells and
// the lists, enough for the move generator; board_init_list completes a
// legal placement's board (keys and sums), which the sample needs.
placed place(board& b, const tb_position& p) {
  board_reset(b);
  std::fill(std::begin(b.list_index), std::end(b.list_index), -1);
  std::fill(&b.piece_list[0][0], &b.piece_list[0][0] + 2 * 32, 0);
  std::fill(&b.pawn_list[0][0], &b.pawn_list[0][0] + 2 * 16, 0);
  std::fill(&b.pawn_ranks[0][0], &b.pawn_ranks[0][0] + 2 * 16, 0);
  std::fill(std::begin(b.kind_count), std::end(b.kind_count), 0);
  b.men_total = 0;
  for (int colour = 0; colour < 2; ++colour) {
    b.piece_count[colour] = 0;
    b.pawn_count[colour] = 0;
    for (int man = 0; man < tb_side_men_limit && p.types[colour][man] != 0; ++man) {
      const int type = p.types[colour][man];
      const uint32_t index = p.squares[colour][man];
      const bool pawn = type == tb_type_pawn;
      if (pawn && (index < 8 || index >= 56)) return placed::not_a_game;
      // King first, then the pieces strongest first, as the lists keep them.
      const int position = pawn ? b.pawn_count[colour] : b.piece_count[colour];
      board_place_piece(b, piece_codes12[2 * (type - 1) + colour], position,
                        index64_to_square[index], false);
    }
  }
  b.side_to_move = colour_white;
  if (!attack_opponent_king_safe(b)) return placed::illegal;
  if (attack_checker_count(b) > checker_capacity) return placed::not_a_game;
  return placed::legal;
}

// True when the side to move has a mating move among `list`.
bool has_mating_move(board& b, const move_list& list) {
  for (int i = 0; i < list.count; ++i) {
    if (!move_gives_check(b, list.moves[i])) continue;
    take_back_record record;
    move_play(b, record, list.moves[i]);
    const bool mate = attack_is_checkmate(b);
    move_take_back(b, record, list.moves[i]);
    if (mate) return true;
  }
  return false;
}

tb_check_sort sort_of(board& b, bool dead) {
  if (dead) return tb_check_sort::drawn;
  move_list list;
  movegen_legal_list(b, list);
  if (list.count == 0) {
    return attack_checker_count(b) > 0 ? tb_check_sort::mated : tb_check_sort::drawn;
  }
  return has_mating_move(b, list) ? tb_check_sort::mate_in_one : tb_check_sort::open;
}

// True when no score fits both sorts. An open position may be a draw; all
// other sorts have one score each.
bool sorts_apart(tb_check_sort a, tb_check_sort b) {
  if (a == b) return false;
  const auto zero_or_open = [](tb_check_sort s) {
    return s == tb_check_sort::drawn || s == tb_check_sort::open;
  };
  return !(zero_or_open(a) && zero_or_open(b));
}

// True when two materials place their men alike: as many men per colour,
// pawns in the same places, and the same runs of like men (a pair of
// knights where the other has a pair of bishops, not a knight and a
// bishop).
bool same_arrangement(const tb_position& a, const tb_position& b) {
  for (int colour = 0; colour < 2; ++colour) {
    if (men_of_colour(a, colour) != men_of_colour(b, colour)) return false;
    for (int man = 1; man < men_of_colour(a, colour); ++man) {
      if ((a.types[colour][man] == tb_type_pawn) != (b.types[colour][man] == tb_type_pawn)) return false;
    }
    for (int man = 2; man < men_of_colour(a, colour); ++man) {
      const bool a_like = a.types[colour][man] == a.types[colour][man - 1];
      const bool b_like = b.types[colour][man] == b.types[colour][man - 1];
      if (a_like != b_like) return false;
    }
  }
  return true;
}

// How a file of another material answers a sampled position, from the
// worst for the check to the best: with a score that may fit it, with no
// value because its men would be forbidden (the library's answer where the
// king not to move stands in check), or with a score against the rules.
enum class told : uint8_t { not_apart, by_forbidden, by_value };

// The other materials of the table's arrangement of men: those a file
// under the table's name may hold and still be read through its index as
// its own men on the same squares. Each with its men, and how the best
// position of the sample tells it apart.
struct other_material {
  tb_position men;
  bool dead;
  told best;
};

int other_materials(int32_t table, const tb_position& men, other_material* others) {
  int count = 0;
  for (int32_t other = 1; other <= tb_table_count; ++other) {
    tb_position other_men;
    if (other == table || tb_catalogue_men(other) != tb_catalogue_men(table) ||
        !tb_catalogue_unpack(other, 0, other_men)) {
      continue;
    }
    if (!same_arrangement(men, other_men)) continue;
    others[count++] = {other_men, no_mate_possible(other_men), told::not_apart};
  }
  return count;
}

// How a file of `other` answers the placement `p` of the table, of `sort`:
// its men on the same squares are illegal, or of a sort no score of which
// fits `sort`, or neither.
told answered_apart(const tb_position& p, tb_check_sort sort, const other_material& other) {
  static board b;
  tb_position theirs = p;
  std::memcpy(theirs.types, other.men.types, sizeof theirs.types);
  switch (place(b, theirs)) {
    case placed::illegal:
      return told::by_forbidden;
    case placed::not_a_game:
      return told::not_apart;
    case placed::legal:
      break;
  }
  return sorts_apart(sort, sort_of(b, other.dead)) ? told::by_value : told::not_apart;
}

struct sample_state {
  tb_check_position* positions;
  int count;
  int taken[4];  // by sort
};

bool sample_holds(const sample_state& s, const board& b) {
  for (int i = 0; i < s.count; ++i) {
    if (s.positions[i].b.key == b.key) return true;
  }
  return false;
}

// Takes the position of `b` (completing its board) unless the sample holds
// it already.
void add(sample_state& s, board& b, tb_check_sort sort) {
  board_init_list(b);
  if (sample_holds(s, b)) return;
  s.positions[s.count].b = b;
  s.positions[s.count].sort = sort;
  ++s.count;
  ++s.taken[static_cast<int>(sort)];
}

// Draws placements until each other material is told apart at least as
// `goal` says, and takes the positions that bring one of them there; at
// most `draws` placements.
void tell_apart_to(sample_state& s, tb_position& p, bool dead, check_random& random,
                   other_material* others, int other_count, told goal, int draws) {
  static board b;
  // Where neither material can mate, every score is a draw: only a
  // forbidden answer tells them apart.
  const auto target = [&](const other_material& other) {
    return dead && other.dead ? std::min(goal, told::by_forbidden) : goal;
  };
  int left = 0;
  for (int i = 0; i < other_count; ++i) left += others[i].best < target(others[i]);
  for (int draw = 0; draw < draws && left > 0 && s.count < tb_check_probe_limit; ++draw) {
    scatter(p, random);
    if (place(b, p) != placed::legal) continue;
    const tb_check_sort sort = sort_of(b, dead);
    bool useful = false;
    for (int i = 0; i < other_count; ++i) {
      if (others[i].best >= target(others[i])) continue;
      const told now = answered_apart(p, sort, others[i]);
      if (now < target(others[i])) continue;
      others[i].best = now;
      --left;
      useful = true;
    }
    if (useful) add(s, b, sort);
  }
}

// The first two rounds: a position for each other material whose file
// would answer it against the rules, as long as the placements bring new
// ones; then positions that its file would answer with a wrong value where
// only its forbidden answer tells it apart so far, so that the check names
// the fault as another material's.
void tell_apart(sample_state& s, tb_position& p, bool dead, check_random& random,
                other_material* others, int other_count) {
  tell_apart_to(s, p, dead, random, others, other_count, told::by_forbidden, tell_apart_draws);
  tell_apart_to(s, p, dead, random, others, other_count, told::by_value, wrong_value_draws);
}

bool wanted(const sample_state& s, tb_check_sort sort, bool dead) {
  const int taken = s.taken[static_cast<int>(sort)];
  switch (sort) {
    case tb_check_sort::mate_in_one:
      return taken < mates_in_one_wanted;
    case tb_check_sort::mated:
      return taken < mated_wanted;
    case tb_check_sort::drawn:
      return taken < (dead ? draws_wanted : stalemates_wanted);
    case tb_check_sort::open:
      break;
  }
  return false;
}

bool sample_full(const sample_state& s, bool dead) {
  if (s.count >= tb_check_probe_limit) return true;
  if (dead) return s.taken[static_cast<int>(tb_check_sort::drawn)] >= draws_wanted;
  return s.taken[static_cast<int>(tb_check_sort::mate_in_one)] >= mates_in_one_wanted;
}

// The third round: more positions of the sorts with one score each.
void add_fixed_sorts(sample_state& s, tb_position& p, bool dead, check_random& random) {
  static board b;
  for (int draw = 0; draw < fixed_sort_draws && !sample_full(s, dead); ++draw) {
    scatter(p, random);
    if (place(b, p) != placed::legal) continue;
    const tb_check_sort sort = sort_of(b, dead);
    if (wanted(s, sort, dead)) add(s, b, sort);
  }
}

}  // namespace

bool tb_check_score_fits(tb_check_sort sort, int32_t score) {
  if (score == tb_check_forbidden) return false;
  switch (sort) {
    case tb_check_sort::mate_in_one:
      return score == tb_check_mate - 1;
    case tb_check_sort::mated:
      return score == -tb_check_mate;
    case tb_check_sort::drawn:
      return score == 0;
    case tb_check_sort::open:
      break;
  }
  return score != tb_check_mate - 1 && score != -tb_check_mate;
}

int tb_check_sample(int32_t table, tb_check_position* positions) {
  tb_position p;
  if (tb_catalogue_men(table) == 0 || !tb_catalogue_unpack(table, 0, p)) return 0;
  // Start from distinct squares; the draws move every man.
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 0; man < tb_side_men_limit; ++man) {
      p.squares[colour][man] = static_cast<uint32_t>(colour * 32 + man);
    }
  }
  static other_material others[tb_table_count];
  const int other_count = other_materials(table, p, others);
  const bool dead = no_mate_possible(p);
  check_random random{0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(table)};
  sample_state s{positions, 0, {}};
  tell_apart(s, p, dead, random, others, other_count);
  add_fixed_sorts(s, p, dead, random);
  return s.count;
}

tb_check_verdict tb_check_material(int32_t table, tb_check_probe probe) {
  static tb_check_position positions[tb_check_probe_limit];
  const int count = tb_check_sample(table, positions);
  // A wrong value is the stronger finding: a file that gives no value for
  // one position may score another against the rules.
  tb_check_verdict verdict = tb_check_verdict::sound;
  for (int i = 0; i < count; ++i) {
    int32_t score = 0;
    if (!probe(positions[i].b, &score)) {
      verdict = tb_check_verdict::no_value;
    } else if (!tb_check_score_fits(positions[i].sort, score)) {
      return tb_check_verdict::wrong_value;
    }
  }
  return verdict;
}
