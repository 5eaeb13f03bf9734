/*
 * Turns option texts into the numbers the evaluation terms read, held in globals. The material and
 * pawn loaders also forget the cache that goes with their weights, while eval_apply_options
 * refreshes its settings without touching a cache. eval_setup runs the loaders in order,
 * allocating each cache after its weights. A changed option has no effect on these globals until
 * the loader that reads it runs again.
 */
#include "eval/weights.h"

#include <algorithm>
#include <iterator>

#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psq.h"
#include "frontend/options.h"
#include "position/board.h"
#include "position/tables.h"

eval_weight_set eval_weights;
eval_score_pair eval_contempt_scale = {0, 0};
int32_t eval_passed_rank_factor[16] = {0, 0, 0, 0, 0, 0, 0, 26, 77, 154, 256, 0, 0, 0, 0, 0};
int32_t eval_mobility_table[2][256];
int32_t eval_king_attack_units[256];

namespace {

// A base piece value scaled by a percent option.
int32_t piece_value(int64_t base, const char* option) {
  // The 64-bit base widens the product before the division truncates: 325 at 50 percent gives 162.
  return eval_saturate(base * option_read_int(option) / 100);
}

}  // namespace

void material_weights_load() {
  eval_weight_set& w = eval_weights;
  w.material_weight = eval_percent_weight(option_read_int("Material"));
  w.pawn_opening = piece_value(80, "Pawn");
  w.pawn_endgame = piece_value(90, "Pawn");
  w.knight_opening = w.knight_endgame = piece_value(325, "Knight");
  w.bishop_opening = w.bishop_endgame = piece_value(325, "Bishop");
  w.rook_opening = w.rook_endgame = piece_value(500, "Rook");
  w.queen_opening = w.queen_endgame = piece_value(1000, "Queen");
  w.bishop_pair_opening = piece_value(50, "Bishop Pair");
  w.bishop_pair_endgame = piece_value(50, "Bishop Pair");
  eval_cache_forget(material_cache);
}

void pawn_weights_load() {
  eval_weights.pawn_structure_weight = eval_percent_weight(option_read_int("Pawn Structure"));
  std::fill(std::begin(eval_passed_rank_factor), std::end(eval_passed_rank_factor), 0);
  eval_passed_rank_factor[7] = 26;
  eval_passed_rank_factor[8] = 77;
  eval_passed_rank_factor[9] = 154;
  eval_passed_rank_factor[10] = 256;
  // Cached entries hold scores already multiplied by the old weight, so they must not survive a
  // change.
  eval_cache_forget(pawn_cache);
}

void eval_apply_options() {
  eval_weight_set& w = eval_weights;
  w.piece_activity_weight = eval_percent_weight(option_read_int("Piece Activity"));
  w.king_safety_weight = eval_percent_weight(option_read_int("King Safety"));
  w.passed_pawns_weight = eval_percent_weight(option_read_int("Passed Pawns"));

  // The clamp to -1000..1000 also keeps the negation below from overflowing. The sign turns
  // contempt into white's view: 50 with black to move is stored as -50.
  const int contempt = option_read_clamped("Contempt Factor");
  eval_contempt_scale = {
      eval_saturate(game_board.side_to_move == colour_black ? -contempt : contempt), 0};

  for (int colour = 0; colour < 2; ++colour) {
    std::fill(std::begin(eval_mobility_table[colour]), std::end(eval_mobility_table[colour]), 0);
    eval_mobility_table[colour][piece_empty] = 1;
    // Piece indices alternate between the colours, so colour 0 marks the odd ones and colour 1 the
    // even ones.
    for (int i = colour ^ 1; i < 12; i += 2) eval_mobility_table[colour][piece_codes12[i]] = 1;
  }
  // Indices 0, 1, 10 and 11 get no units below and stay at 0.
  std::fill(std::begin(eval_king_attack_units), std::end(eval_king_attack_units), 0);
  for (int colour = 0; colour < 2; ++colour) {
    eval_king_attack_units[piece_codes12[2 + colour]] = 1;  // knight
    eval_king_attack_units[piece_codes12[4 + colour]] = 1;  // bishop
    eval_king_attack_units[piece_codes12[6 + colour]] = 2;  // rook
    eval_king_attack_units[piece_codes12[8 + colour]] = 4;  // queen
  }
}

void eval_setup() {
  pawn_weights_load();
  pawn_cache_allocate();
  material_weights_load();
  material_cache_allocate();
  eval_pst_build();
  eval_apply_options();
}
