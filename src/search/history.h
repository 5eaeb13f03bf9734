// Move-ordering knowledge shared by the searches within one search: the
// history tables (history_score, history_hit, history_total by moving piece
// and destination), two killers per height, the stage table that drives the
// staged picker, the ordering score of a single move (order_move_score and
// its parts), the stable list sort, canonical values, list copy, and
// order_reset, which clears all of it before every search.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/tables.h"
#include "position/types.h"

constexpr int history_size = 768;       // 12 pieces x 64 destinations
constexpr int history_limit = 16384;    // counters are halved on reaching it
constexpr int killer_heights = 256;

extern uint16_t history_score[history_size];
extern uint16_t history_hit[history_size];
extern uint16_t history_total[history_size];
// Two killers per height; slot 0 is the more recent.
extern move order_killers[killer_heights][2];

// Stage codes of the staged picker.
enum order_stage : int32_t {
  stage_given_list = 1,
  stage_hash = 2,
  stage_captures = 3,
  stage_postponed = 4,
  stage_killers = 5,
  stage_quiet = 6,
  stage_qs_evasions = 7,
  stage_qs_captures = 8,
  stage_qs_checks = 9,
  stage_end = 10,
};

extern int32_t order_stage_table[256];
// First cells of the five stage sequences.
extern int32_t stage_start_list;
extern int32_t stage_start_full;
extern int32_t stage_start_qs_evasions;
extern int32_t stage_start_qs_checks;
extern int32_t stage_start_qs_captures;

// Ordering values, from high to low.
constexpr int order_hash_value = 32766;
constexpr int order_sound_base = 4000;
constexpr int order_killer1_value = 4;
constexpr int order_killer2_value = 3;
constexpr int order_quiet_base = -24000;
constexpr int order_unsound_base = -28000;

void order_reset();

// Moving piece times 64 plus destination; a castling move counts as the
// king's step to the g- or c-file square of its back rank.
int history_index(move m, const board& b);
// With halve_only: halves history_hit and history_total at `index`.
// Without: counts one more try of a quiet move at its own index, halving
// both counters of the index when the total reaches the limit.
void history_count_fail(move m, const board& b, bool halve_only, int index);
// Adds depth * depth to the move's history score, halving the whole table
// when the entry reaches the limit.
void history_add_success(int index, int depth);
// history_hit * 16384 / history_total: 1..16384.
inline int history_success_ratio(int index) {
  return history_hit[index] * history_limit / history_total[index];
}
// A quiet best move of the node at `height` becomes its first killer.
inline void order_killer_record(move m, int height) {
  if (m != order_killers[height][0]) {
    order_killers[height][1] = order_killers[height][0];
    order_killers[height][0] = m;
  }
}

bool order_is_underpromotion(move m);
// Whether a capture or promotion is ordered among the good moves.
bool order_capture_is_sound(const board& b, move m);
// Most valuable victim, least valuable attacker: -4 .. 29. Inline: the
// capture stages score every generated capture with it.
inline int order_victim_attacker(const board& b, move m) {
  if (move_kind(m) == move_kind_en_passant) return 5;
  const int victim = b.cells[index64_to_square[move_to64(m)]];
  if (victim != piece_empty) {
    const int mover = b.cells[index64_to_square[move_from64(m)]];
    return piece_order6[victim] * 6 - piece_order6[mover] + 5;
  }
  return piece_order6[move_promotion_piece(m)] - 5;
}
int order_tactical_score(const board& b, move m);
int order_move_score(move m, const board& b, int height, move hash_move);
// Sets every value of a list of two or more moves to order_move_score.
void order_score_list(move_list& list, move hash_move, const board& b, int height);
// Stable insertion sort by value, highest first; writes a sentinel into
// values[count], for which every list keeps a spare slot.
void order_sort_list(move_list& list);
// Values that order a list by origin, destination, then promotion piece.
void order_canonical_values(move_list& list);
void order_list_copy(move_list& dst, const move_list& src);

// A move onto an empty square or castling, neither promotion nor en passant:
// the moves the killers and history learn from.
inline bool order_move_is_quiet(move m, const board& b) {
  const int kind = move_kind(m);
  if (kind == move_kind_promotion || kind == move_kind_en_passant) return false;
  return kind == move_kind_castle || b.cells[index64_to_square[move_to64(m)]] == piece_empty;
}
