/*
 * Scores and sorts moves for the search and keeps the tables those scores draw on. Quiet moves are
 * valued from history_score and order_killers, which the search fills in from its best moves;
 * captures and promotions are valued by victim, attacker and exchange result. The tables are
 * globals, so order_reset has to run before a search reads them: it also lays out the stage
 * sequences, and until then history_total is zero, by which history_success_ratio would divide.
 */
#include "search/history.h"

#include "position/notation.h"
#include "position/see.h"

uint16_t history_score[history_size];
uint16_t history_hit[history_size];
uint16_t history_total[history_size];
move order_killers[killer_heights][2];

int32_t order_stage_table[256];
int32_t stage_start_list;
int32_t stage_start_full;
int32_t stage_start_qs_evasions;
int32_t stage_start_qs_checks;
int32_t stage_start_qs_captures;

namespace {

// Sequences: given list; full width; quiescence evasions; captures then
// checks; captures only.
constexpr int32_t stage_sequences[15] = {
    stage_given_list, stage_end,                                              // 0
    stage_hash,       stage_captures, stage_killers, stage_quiet, stage_postponed, stage_end,  // 2
    stage_qs_evasions, stage_end,                                             // 8
    stage_qs_captures, stage_qs_checks, stage_end,                           // 10
    stage_qs_captures, stage_end,                                             // 13
};

// Rounds up, so 1 stays 1: a total that starts at 1 never falls to 0, and hits that do not exceed
// their total still do not after halving.
uint16_t halved(uint16_t x) { return static_cast<uint16_t>((x + 1) / 2); }

void halve_pair(int index) {
  history_hit[index] = halved(history_hit[index]);
  history_total[index] = halved(history_total[index]);
}

}  // namespace

void order_reset() {
  for (auto& pair : order_killers) pair[0] = pair[1] = move_none;
  for (int i = 0; i < history_size; ++i) {
    history_score[i] = 0;
    history_hit[i] = 1;
    history_total[i] = 1;
  }
  for (int32_t& cell : order_stage_table) cell = 0;
  for (int i = 0; i < 15; ++i) order_stage_table[i] = stage_sequences[i];
  // Each start is the index in stage_sequences where that sequence begins, so a change to the
  // sequences must move these too.
  stage_start_list = 0;
  stage_start_full = 2;
  stage_start_qs_evasions = 8;
  stage_start_qs_checks = 10;
  stage_start_qs_captures = 13;
}

int history_index(move m, const board& b) {
  const int piece = b.cells[index64_to_square[move_from64(m)]];
  int destination = move_to64(m);
  if (move_kind(m) == move_kind_castle) {
    // The side is read from the files alone. White castling king side gives 0 + 6 = 6, Black queen
    // side 56 + 2 = 58.
    const bool king_side = (move_to64(m) & 7) > (move_from64(m) & 7);
    destination = (b.side_to_move == colour_white ? 0 : 56) + (king_side ? 6 : 2);
  }
  return piece_index12[piece] * 64 + destination;
}

void history_count_fail(move m, const board& b, bool halve_only, int index) {
  if (halve_only) {
    halve_pair(index);
    return;
  }
  if (move_is_noisy(m, b)) return;
  const int own = history_index(m, b);
  if (++history_total[own] >= history_limit) halve_pair(own);
}

void history_add_success(int index, int depth) {
  const int sum = history_score[index] + depth * depth;
  history_score[index] = static_cast<uint16_t>(sum < 65535 ? sum : 65535);
  // With 16383 stored and depth 20, the sum 16783 reaches the limit and this entry ends at 8392.
  // Halving all entries together keeps their relative order.
  if (sum >= history_limit) {
    for (uint16_t& x : history_score) x = halved(x);
  }
}

bool order_is_underpromotion(move m) {
  return move_kind(m) == move_kind_promotion && move_promotion_index(m) != 3;
}

bool order_capture_is_sound(const board& b, move m) {
  if (move_kind(m) == move_kind_en_passant) return true;
  if (order_is_underpromotion(m)) return false;
  const int victim = b.cells[index64_to_square[move_to64(m)]];
  if (victim != piece_empty) {
    if (move_kind(m) == move_kind_promotion) return true;
    const int mover = b.cells[index64_to_square[move_from64(m)]];
    // Taking a piece worth at least the mover cannot lose material even if the mover is
    // recaptured, so the exchange evaluation is skipped.
    if (see_piece_value[victim] >= see_piece_value[mover]) return true;
  }
  return see_move_value(b, m) >= 0;
}

int order_tactical_score(const board& b, move m) {
  const int value = order_victim_attacker(b, m);
  return order_capture_is_sound(b, m) ? value + order_sound_base : value + order_unsound_base;
}

int order_move_score(move m, const board& b, int height, move hash_move) {
  if (m == hash_move) return order_hash_value;
  const int kind = move_kind(m);
  if (kind == move_kind_promotion || kind == move_kind_en_passant ||
      (kind != move_kind_castle && b.cells[index64_to_square[move_to64(m)]] != piece_empty))
    return order_tactical_score(b, m);
  if (m == order_killers[height][0]) return order_killer1_value;
  if (m == order_killers[height][1]) return order_killer2_value;
  // A history score below 16384 puts quiet moves between -24000 and -7617: under both killers, yet
  // above unsound captures, which lie near -28000.
  return history_score[history_index(m, b)] + order_quiet_base;
}

void order_score_list(move_list& list, move hash_move, const board& b, int height) {
  if (list.count < 2) return;
  for (int i = 0; i < list.count; ++i)
    list.values[i] = static_cast<int16_t>(order_move_score(list.moves[i], b, height, hash_move));
}

void order_sort_list(move_list& list) {
  // No int16_t value is below -32768, so the shifting loop stops here without a bounds test. Its
  // strict comparison leaves equal values in their old order.
  list.values[list.count] = -32768;
  for (int i = list.count - 2; i >= 0; --i) {
    const move m = list.moves[i];
    const int16_t value = list.values[i];
    int j = i;
    for (; list.values[j + 1] > value; ++j) {
      list.moves[j] = list.moves[j + 1];
      list.values[j] = list.values[j + 1];
    }
    list.moves[j] = m;
    list.values[j] = value;
  }
}

void order_canonical_values(move_list& list) {
  for (int i = 0; i < list.count; ++i) {
    const move m = list.moves[i];
    // Negated because the sort puts the highest first. Origin 12 to destination 28 with promotion
    // index 0 gives -3184; the largest code, 16383, still fits int16_t.
    list.values[i] = static_cast<int16_t>(
        -((move_from64(m) * 64 + move_to64(m)) * 4 + move_promotion_index(m)));
  }
}

void order_list_copy(move_list& dst, const move_list& src) {
  dst.count = src.count;
  for (int i = 0; i < src.count; ++i) {
    dst.moves[i] = src.moves[i];
    dst.values[i] = src.values[i];
  }
}
