// Evaluation weights taken from the options, and the small tables the
// evaluation terms read: the eval_weights record, the percent weight
// mapping, the passed-pawn rank factors, the contempt pair, the mobility and
// king-attack tables, and the loaders that fill them (material_weights_load,
// pawn_weights_load, eval_apply_options, and eval_setup calling them all in
// the set-up order; eval_pst_build lives in psq.h).
// Products of option values are formed in 64 bits and stored saturated, so
// out-of-range option values give large weights instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

// A 64-bit intermediate stored into a 32-bit field.
constexpr int32_t eval_saturate(int64_t value) {
  constexpr int64_t high = std::numeric_limits<int32_t>::max();
  constexpr int64_t low = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value > high ? high : value < low ? low : value);
}

// A percent option value as a weight in 1/256 units: (x * 256 + 50) / 100,
// truncating toward zero (100 gives 256, -1 gives -2).
constexpr int32_t eval_percent_weight(int64_t percent) {
  return eval_saturate((percent * 256 + 50) / 100);
}

// A term scaled by a weight in 1/256 units, truncating toward zero.
constexpr int64_t eval_scale(int64_t term, int32_t weight) { return term * weight / 256; }

struct eval_weight_set {
  int32_t material_weight = 256;
  int32_t pawn_opening = 80, pawn_endgame = 90;
  int32_t knight_opening = 325, knight_endgame = 325;
  int32_t bishop_opening = 325, bishop_endgame = 325;
  int32_t rook_opening = 500, rook_endgame = 500;
  int32_t queen_opening = 1000, queen_endgame = 1000;
  int32_t bishop_pair_opening = 50, bishop_pair_endgame = 50;
  int32_t piece_activity_weight = 256;
  int32_t king_safety_weight = 256;
  int32_t passed_pawns_weight = 256;
  int32_t pawn_structure_weight = 256;
  int32_t psq_activity_weight = 256;
  int32_t psq_king_weight = 256;
  int32_t psq_pawn_weight = 256;
};

extern eval_weight_set eval_weights;

struct eval_score_pair {
  int32_t opening;
  int32_t endgame;
};

// The value drawish scores are pulled toward: the contempt of the side to
// move in the game position when the search started, opening only.
extern eval_score_pair eval_contempt_scale;

// Passed-pawn and candidate factor by relative row (rows 4..11 are ranks
// 1..8): 26, 77, 154 and 256 on ranks 4 to 7, 0 elsewhere.
extern int32_t eval_passed_rank_factor[16];

// Per colour and piece code: 1 for an empty cell or an enemy man (a square a
// piece of that colour may go to), 0 for own men and the off-board marker.
extern int32_t eval_mobility_table[2][256];
// Weight of a piece that reaches the squares around the enemy king.
extern int32_t eval_king_attack_units[256];

// Percent weights and piece values from the material options; forgets the
// material cache (the caller releases it before and allocates after).
void material_weights_load();
// The structure weight and the passed-pawn rank factors; forgets the pawn
// cache in the same way.
void pawn_weights_load();
// Per-search settings: the piece-term weights, the contempt pair for the
// game position's side to move, the mobility and king-attack tables.
void eval_apply_options();
// The evaluation's share of the engine's one-time set-up, in its order:
// pawn weights and cache, material weights and cache, piece-square table,
// per-search settings. The caches must not exist yet (release them first).
void eval_setup();
