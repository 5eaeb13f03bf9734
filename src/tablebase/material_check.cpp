#include "tablebase/material_check.h"

#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/tables.h"
#include "tablebase/catalogue.h"

namespace {

// Placements drawn per table at the most, and how many positions of each
// sort the sample takes. The sample is complete with its positions one
// move from mate; mated positions and stalemates are taken when they come
// on the way. Every position has the first colour to move, so that the
// probes read the blocks of one side to move only: a few blocks, often
// one, which is most of the check's cost.
constexpr int sample_draws = 600;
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

// The table's men with white as the catalogue's first colour: kings on a1
// and h8, white's other men on c2, d2, e2 and black's on c7, d7, e7, where
// no man attacks the other king.
void place_start(board& b, const tb_position& men) {
  constexpr int start_squares[2][tb_side_men_limit] = {{0x44, 0x56, 0x57, 0x58},
                                                       {0xbb, 0xa6, 0xa7, 0xa8}};
  board_reset(b);
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 0; man < tb_side_men_limit && men.types[colour][man] != 0; ++man) {
      const int type = men.types[colour][man];
      b.cells[start_squares[colour][man]] = piece_codes12[2 * (type - 1) + colour];
    }
  }
  b.side_to_move = colour_white;
  board_init_list(b);
}

// A random square for a pawn of `colour`: off the first and last ranks,
// and half the time one step from promotion, where its mates are.
int pawn_square_index(check_random& random, int colour) {
  const int file = static_cast<int>(random.below(8));
  if (random.below(2) == 0) return (colour == colour_white ? 6 : 1) * 8 + file;
  return 8 + static_cast<int>(random.below(48));
}

// Moves one man to a random empty square.
void scatter_man(board& b, check_random& random, int from) {
  const int piece = b.cells[from];
  const bool pawn = piece_is_pawn(piece);
  for (;;) {
    const int index = pawn ? pawn_square_index(random, piece_colour(piece))
                           : static_cast<int>(random.below(64));
    const int to = index64_to_square[index];
    if (to == from) return;
    if (b.cells[to] != piece_empty) continue;
    board_relocate_piece(b, from, piece, to, true);
    return;
  }
}

// Moves a man to `to` when that square is empty.
void try_move(board& b, int from, int to) {
  if (b.cells[to] == piece_empty) board_relocate_piece(b, from, b.cells[from], to, true);
}

// Puts the king of `mated` on a random edge square and the other king two
// squares from it, where mates are found most often.
void kings_to_the_edge(board& b, check_random& random, int mated) {
  const int edge_file = static_cast<int>(random.below(8));
  const int edge_rank = random.below(2) == 0 ? 0 : 7;
  const bool on_rank = random.below(2) == 0;  // along a rank, else along a file
  const int file = on_rank ? edge_file : edge_rank;
  const int rank = on_rank ? edge_rank : edge_file;
  try_move(b, b.piece_list[mated][0], index64_to_square[rank * 8 + file]);
  const int towards = (on_rank ? rank : file) == 0 ? 2 : -2;
  const int beside = static_cast<int>(random.below(5)) - 2;
  const int king_file = on_rank ? file + beside : file + towards;
  const int king_rank = on_rank ? rank + towards : rank + beside;
  if (king_file < 0 || king_file > 7 || king_rank < 0 || king_rank > 7) return;
  try_move(b, b.piece_list[mated ^ 1][0], index64_to_square[king_rank * 8 + king_file]);
}

// Scatters every man and puts the kings where a mate of one side is
// likely, mostly of the second colour (the first is the stronger), the
// first colour to move; true, with the board set up anew, when the
// position is legal.
bool scatter(board& b, check_random& random) {
  for (int colour = 0; colour < 2; ++colour) {
    for (int i = 0; i < b.piece_count[colour]; ++i) scatter_man(b, random, b.piece_list[colour][i]);
    for (int i = 0; i < b.pawn_count[colour]; ++i) scatter_man(b, random, b.pawn_list[colour][i]);
  }
  const int mated = random.below(4) == 0 ? colour_white : colour_black;
  kings_to_the_edge(b, random, mated);
  b.side_to_move = colour_white;
  b.ep_square = 0;
  if (!attack_opponent_king_safe(b) || attack_checker_count(b) > checker_capacity) return false;
  board_init_list(b);
  return true;
}

// A mating move of the side to move, or move_none.
move mating_move(board& b, const move_list& list) {
  for (int i = 0; i < list.count; ++i) {
    if (!move_gives_check(b, list.moves[i])) continue;
    take_back_record record;
    move_play(b, record, list.moves[i]);
    const bool mate = attack_is_checkmate(b);
    move_take_back(b, record, list.moves[i]);
    if (mate) return list.moves[i];
  }
  return move_none;
}

// True when neither side has the men to mate: a lone knight or bishop.
bool no_mate_possible(int32_t table) {
  tb_position men;
  if (!tb_catalogue_men(table) || !tb_catalogue_unpack(table, 0, men)) return false;
  const int type = men.types[0][1];
  return tb_catalogue_men(table) == 3 && (type == tb_type_knight || type == tb_type_bishop);
}

struct sample_state {
  tb_check_position* positions;
  int count;
  int mates_in_one;
  int mated;
  int stalemates;
};

void add(sample_state& s, const board& b, int32_t score) {
  s.positions[s.count].b = b;
  s.positions[s.count].score = score;
  ++s.count;
}

// Takes the position when the sample still wants its sort.
void classify(sample_state& s, board& b, bool draws_only) {
  if (draws_only) {
    add(s, b, 0);
    return;
  }
  move_list list;
  movegen_legal_list(b, list);
  const bool check = attack_checker_count(b) > 0;
  if (list.count == 0) {
    int& taken = check ? s.mated : s.stalemates;
    if (taken < (check ? mated_wanted : stalemates_wanted)) {
      ++taken;
      add(s, b, check ? -tb_check_mate : 0);
    }
    return;
  }
  if (s.mates_in_one >= mates_in_one_wanted || mating_move(b, list) == move_none) return;
  ++s.mates_in_one;
  add(s, b, tb_check_mate - 1);
}

bool sample_full(const sample_state& s, bool draws_only) {
  if (draws_only) return s.count >= draws_wanted;
  return s.count >= tb_check_probe_limit || s.mates_in_one >= mates_in_one_wanted;
}

}  // namespace

int tb_check_sample(int32_t table, tb_check_position* positions) {
  tb_position men;
  if (tb_catalogue_men(table) == 0 || !tb_catalogue_unpack(table, 0, men)) return 0;
  static board b;
  place_start(b, men);
  check_random random{0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(table)};
  const bool draws_only = no_mate_possible(table);
  sample_state s{positions, 0, 0, 0, 0};
  for (int draw = 0; draw < sample_draws && !sample_full(s, draws_only); ++draw) {
    if (scatter(b, random) && s.count < tb_check_probe_limit) classify(s, b, draws_only);
  }
  return s.count;
}

tb_check_verdict tb_check_material(int32_t table, tb_check_probe probe) {
  static tb_check_position positions[tb_check_probe_limit];
  const int count = tb_check_sample(table, positions);
  for (int i = 0; i < count; ++i) {
    int32_t score = 0;
    if (!probe(positions[i].b, &score)) return tb_check_verdict::no_value;
    if (score != positions[i].score) return tb_check_verdict::wrong_value;
  }
  return tb_check_verdict::sound;
}
