// The static evaluation. eval_position gives the score of a position from
// the side to move's point of view: material and pawn structure from their
// caches, the board's running piece-square sums, endgame scale factors, the
// piece terms and a tempo bonus, blended by the game phase and pulled toward
// the contempt value when the material is drawish. eval_draw_value gives the
// score of a draw. Defined inline so that the searches evaluate through this
// one definition.
//
// The opening and endgame sums are held in 64 bits: with out-of-range option
// values the weighted terms may exceed 32 bits, and the final score is
// clamped anyway.
#pragma once

#include <algorithm>
#include <cstdint>

#include "eval/activity.h"
#include "eval/endgame.h"
#include "eval/material.h"
#include "eval/passed.h"
#include "eval/pawn.h"
#include "eval/weights.h"
#include "position/board.h"
#include "position/see.h"
#include "position/tables.h"

constexpr int eval_score_limit = 29744;  // scores beyond are mate scores
constexpr int eval_tempo_opening = 20;
constexpr int eval_tempo_endgame = 10;

// A pair blended by the phase (0 all pieces on .. 256 none), truncating.
inline int64_t eval_blend(int64_t opening, int64_t endgame, int phase) {
  return ((256 - phase) * opening + phase * endgame) / 256;
}

// The draw score by the phase of the given material, from the side to
// move's point of view.
inline int eval_draw_score(const board& b, const material_entry& material) {
  const int64_t value =
      eval_blend(eval_contempt_draw.opening, eval_contempt_draw.endgame, material.phase);
  return eval_saturate(b.side_to_move == colour_white ? value : -value);
}

inline int eval_draw_value(const board& b) { return eval_draw_score(b, material_cache_probe(b)); }

inline int eval_position(const board& b) {
  const material_entry material = material_cache_probe(b);
  const pawn_entry pawns = pawn_cache_probe(b);
  int64_t op = int64_t{b.pst_opening} + material.opening + pawns.opening;
  int64_t eg = int64_t{b.pst_endgame} + material.endgame + pawns.endgame;

  int mul[2] = {material.scale[0], material.scale[1]};
  endgame_scale_rules(b, material, pawns, mul);
  mul[0] = std::min<int>(mul[0], material.scale[0]);
  mul[1] = std::min<int>(mul[1], material.scale[1]);
  if (mul[0] == 0 && mul[1] == 0) return eval_draw_score(b, material);

  eval_piece_activity(b, material, pawns, op, eg);
  eval_king_danger(b, material, op);
  eval_passed_pawns(b, pawns, op, eg);
  eval_trap_patterns(b, op, eg);

  if (b.side_to_move == colour_white) {
    op += eval_tempo_opening;
    eg += eval_tempo_endgame;
  } else {
    op -= eval_tempo_opening;
    eg -= eval_tempo_endgame;
  }
  int64_t score = eval_blend(op, eg, material.phase);

  if ((material.flags & material_flag_opposite_bishops) &&
      square_colour(b.piece_list[0][1]) != square_colour(b.piece_list[1][1])) {
    for (int& factor : mul) {
      if (factor == scale_none) factor = 8;
    }
  }
  const int64_t target =
      eval_blend(eval_contempt_scale.opening, eval_contempt_scale.endgame, material.phase);
  if (score > target) {
    score = (score * mul[0] + (16 - mul[0]) * target) / 16;
  } else if (score < target) {
    score = (score * mul[1] + (16 - mul[1]) * target) / 16;
  }
  score = std::clamp<int64_t>(score, -eval_score_limit, eval_score_limit);
  return static_cast<int>(b.side_to_move == colour_white ? score : -score);
}
