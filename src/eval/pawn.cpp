/*
 * Scores the pawn structure of each colour from that colour's own side of the board, so one set of
 * rank-mask tests serves both. score_colour walks a pawn list, adds up penalties and candidate
 * bonuses and records the passed files; pawn_compute_entry then takes white minus black and
 * applies the weight. Passed pawns are recorded but not scored here, because their value depends
 * on kings and pieces that the pawn key does not cover.
 */
#include "eval/pawn.h"

#include "eval/weights.h"
#include "position/tables.h"

eval_cache<pawn_entry> pawn_cache;

namespace {

// Rank masks of one colour's pawns and of the enemy's, both in the colour's
// own view, per file column; columns 3 and 12 stay empty.
struct pawn_files {
  int own[16];
  int enemy[16];
};

// The empty outer columns let callers read f - 1 and f + 1 for files 4 to 11 without an edge test.
pawn_files files_of(const board& b, int colour) {
  pawn_files files;
  for (int f = 0; f < 16; ++f) {
    files.own[f] = b.pawn_ranks[colour][f];
    files.enemy[f] = rank_mask_reversed[b.pawn_ranks[colour ^ 1][f]];
  }
  return files;
}

// The candidate bonus for a pawn on relative row r.
int candidate_opening(int row) { return 5 + (eval_passed_rank_factor[row] * 50 + 128) / 256; }
// Adding 128 before dividing by 256 rounds to nearest: a rank factor of 128 would give 10 + 12928
// / 256 = 60.
int candidate_endgame(int row) { return 10 + (eval_passed_rank_factor[row] * 100 + 128) / 256; }

// A pawn with no own pawn beside or behind it on the neighbouring files,
// unless it can step up to meet a neighbour safely.
bool is_backward(int r, int adj, int eadj, int file) {
  if (adj & rank_mask_upto[r]) return false;
  // The neighbour is one row ahead, so a single step would bring the pawn level with it unless
  // enemy pawns guard the way or a pawn of either colour blocks it.
  if (adj & rank_mask_next1[r]) {
    return (eadj & rank_mask_next2[r]) != 0 || (file & rank_mask_next1[r]) != 0;
  }
  // The double step from row 5 reaches a neighbour on row 7 in one move.
  if (r == 5 && (adj & rank_mask_bit[7])) {
    return (eadj & rank_mask_next3[5]) != 0 || (file & rank_mask_next2[5]) != 0;
  }
  return true;
}

// Needs at least as many helpers as enemy guards ahead on the neighbouring files, and at least as
// many defenders as attackers right now. A pawn on row 7 with a helper on row 5 and an enemy on
// row 8 has 1 - 1 = 0 supporters but 0 - 1 = -1 defenders, so it fails.
bool is_candidate(const pawn_files& p, int f, int r) {
  const int supporters = rank_mask_count[p.own[f - 1] & rank_mask_upto[r]] +
                         rank_mask_count[p.own[f + 1] & rank_mask_upto[r]] -
                         rank_mask_count[p.enemy[f - 1] & rank_mask_above[r]] -
                         rank_mask_count[p.enemy[f + 1] & rank_mask_above[r]];
  const int defenders = rank_mask_count[p.own[f - 1] & rank_mask_bit[r - 1]] +
                        rank_mask_count[p.own[f + 1] & rank_mask_bit[r - 1]] -
                        rank_mask_count[p.enemy[f - 1] & rank_mask_bit[r + 1]] -
                        rank_mask_count[p.enemy[f + 1] & rank_mask_bit[r + 1]];
  return supporters >= 0 && defenders >= 0;
}

// Scores one colour's pawns into (opening, endgame) and fills its flags.
void score_colour(const board& b, int colour, pawn_entry& entry, int& opening, int& endgame) {
  const pawn_files p = files_of(b, colour);
  opening = endgame = 0;
  entry.side_flags[colour] = 0;
  entry.passed_files[colour] = 0;
  for (const int32_t* list = b.pawn_list[colour]; *list; ++list) {
    const int f = square_file(*list);
    const int r = square_row(*list) ^ rank_flip[colour];
    const int adj = p.own[f - 1] | p.own[f + 1];
    const int eadj = p.enemy[f - 1] | p.enemy[f + 1];
    const int file = p.own[f] | p.enemy[f];
    const bool open = (file & rank_mask_above[r]) == 0;

    if (r == 5) entry.side_flags[colour] |= pawn_side_on_second_rank;
    // Charged to each pawn with an own pawn behind it, so tripled pawns pay twice.
    if (p.own[f] & rank_mask_below[r]) {
      opening -= 10;
      endgame -= 20;
    }
    if (adj == 0) {
      opening -= open ? 20 : 10;
      endgame -= 20;
    } else if (is_backward(r, adj, eadj, file)) {
      opening -= open ? 16 : 8;
      endgame -= 10;
    }
    // A pawn with an own pawn ahead stops here, so a passed file's pawn is its most advanced one,
    // which eval_passed_pawns relies on when it looks up the highest row.
    if (!open) continue;
    if ((eadj & rank_mask_above[r]) == 0) {
      entry.passed_files[colour] |= static_cast<uint8_t>(1 << (f - 4));
    } else if (is_candidate(p, f, r)) {
      opening += candidate_opening(r);
      endgame += candidate_endgame(r);
    }
  }

  entry.single_file_square[colour] = 0;
  int files_used = 0;
  int last_file = 0;
  for (int f = 4; f < 12; ++f) {
    if (p.own[f]) {
      ++files_used;
      last_file = f;
    }
  }
  if (files_used == 1) {
    const int rear = rank_mask_lowest[p.own[last_file]];
    const int eadj = p.enemy[last_file - 1] | p.enemy[last_file + 1];
    if ((eadj & rank_mask_above[rear]) == 0) {
      // Pawns on file column 8 at rows 6 and 9 give (9 << 4) + 8 = 152. File columns start at 4,
      // so a real square is never 0.
      entry.single_file_square[colour] =
          static_cast<uint8_t>((rank_mask_highest[p.own[last_file]] << 4) + last_file);
    }
  }
}

}  // namespace

void pawn_compute_entry(const board& b, pawn_entry& entry) {
  int opening[2], endgame[2];
  score_colour(b, colour_white, entry, opening[0], endgame[0]);
  score_colour(b, colour_black, entry, opening[1], endgame[1]);
  const int32_t weight = eval_weights.pawn_structure_weight;
  entry.opening = eval_saturate(eval_scale(opening[0] - opening[1], weight));
  entry.endgame = eval_saturate(eval_scale(endgame[0] - endgame[1], weight));
}

void pawn_cache_allocate() { eval_cache_allocate(pawn_cache, pawn_cache_size); }
void pawn_cache_wipe() { eval_cache_wipe(pawn_cache); }
void pawn_cache_release() { eval_cache_release(pawn_cache); }
