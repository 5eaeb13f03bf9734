#include "eval/passed.h"

#include "eval/weights.h"
#include "position/see.h"
#include "position/tables.h"

namespace {

// The square rule: the enemy king cannot reach the queening square in time.
// It does not apply when one of the pawn's own men stands in its way.
inline bool outruns_king(const board& b, int colour, int pawn, int row, int queening) {
  const int enemy = colour ^ 1;
  const int file = square_file(pawn);
  for (const int32_t* list = b.piece_list[colour]; *list; ++list) {
    if (square_file(*list) == file && square_relative_row(*list, colour) > row) return false;
  }
  const int start = row == 5 ? pawn + pawn_step[colour] : pawn;  // the double step
  const int race = square_distance(start, queening) + (b.side_to_move == enemy ? 1 : 0);
  return square_distance(b.piece_list[enemy][0], queening) > race;
}

// The own king beside the pawn and next to the queening square escorts it
// home, except in front of a rook pawn.
inline bool escorted(const board& b, int colour, int pawn, int queening) {
  const int king = b.piece_list[colour][0];
  if (square_distance(king, queening) > 1 || square_distance(king, pawn) > 1) return false;
  const int file = square_file(pawn);
  return !(square_file(king) == file && (file == 4 || file == 11));
}

// The plain push to the front square loses nothing by exchange.
inline bool push_is_safe(const board& b, int pawn, int front) {
  return see_move_value(b, move_make(square_to_index64[pawn], square_to_index64[front])) >= 0;
}

// Opening and endgame value of one passed pawn of `colour`.
inline void passed_value(const board& b, int colour, int file, int& opening, int& endgame) {
  const int enemy = colour ^ 1;
  const int row = rank_mask_highest[b.pawn_ranks[colour][file]];
  const int pawn = square_make(file, row ^ rank_flip[colour]);
  const int front = pawn + pawn_step[colour];
  const int queening = promotion_rank_base[colour] | file;
  const int factor = eval_passed_rank_factor[row];

  opening += (factor * 60 + 128) / 256 + 10;
  endgame += 20;
  // Without a rank factor the pawn's chances add (0 * t + 128) / 256, that
  // is nothing, whatever they are: no race or exchange to weigh.
  if (factor == 0) return;

  int value = 120;
  const bool unstoppable = b.piece_count[enemy] <= 1 &&
                           (outruns_king(b, colour, pawn, row, queening) ||
                            escorted(b, colour, pawn, queening));
  if (unstoppable) {
    value = 920;
  } else if (b.cells[front] == piece_empty && push_is_safe(b, pawn, front)) {
    value = 180;
  }
  const int race = value + 20 * square_distance(b.piece_list[enemy][0], front) -
                   5 * square_distance(b.piece_list[colour][0], front);
  if (race > 0) endgame += (factor * race + 128) / 256;
}

}  // namespace

void eval_passed_pawns(const board& b, const pawn_entry& pawns, int64_t& opening,
                       int64_t& endgame) {
  if ((pawns.passed_files[0] | pawns.passed_files[1]) == 0) return;
  int op[2] = {0, 0};
  int eg[2] = {0, 0};
  for (int colour = 0; colour < 2; ++colour) {
    for (unsigned files = pawns.passed_files[colour]; files; files &= files - 1) {
      passed_value(b, colour, 4 + __builtin_ctz(files), op[colour], eg[colour]);
    }
  }
  const int32_t weight = eval_weights.passed_pawns_weight;
  opening += eval_scale(op[0] - op[1], weight);
  endgame += eval_scale(eg[0] - eg[1], weight);
}
