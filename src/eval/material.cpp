/*
 * Computes a material entry from nothing but the piece counts and the evaluation weights. The
 * recogniser code comes first because the flags read it; the scale factors, side flags, phase and
 * two balances follow. The scale and side-flag helpers judge one side against the other, so they
 * run twice with their arguments swapped. The weight is folded into the stored balances, so an
 * entry filled under earlier weights keeps them until it is recomputed.
 */
#include "eval/material.h"

#include "eval/weights.h"

eval_cache<material_entry> material_cache;

namespace {

// The men of one colour, king excluded.
struct side_counts {
  int pawns, knights, bishops, rooks, queens;
  int pieces() const { return knights + bishops + rooks + queens; }
  int minors() const { return knights + bishops; }
  int men() const { return pieces() + pawns; }
  // Measured in minor pieces: a minor is 1, a rook 2, a queen 4. Pawns are left out because the
  // scale rules branch on them separately.
  int units() const { return knights + bishops + 2 * (rooks + 2 * queens); }
  int heavy() const { return rooks + 2 * queens; }
};

// kind_count holds the white and black counts of a kind side by side, so adding the colour picks
// the side. The initialiser order must match the field order of side_counts.
side_counts counts_of(const board& b, int colour) {
  const int32_t* count = b.kind_count;
  return {count[0 + colour], count[2 + colour], count[4 + colour], count[6 + colour],
          count[8 + colour]};
}

// A small id for the men of a side with at most two men: 0 none, 1..5 one
// pawn, knight, bishop, rook or queen, 6..8 bishop, knight or rook with a
// pawn; -1 for everything else.
enum men_id { men_bare, men_p, men_n, men_b, men_r, men_q, men_bp, men_np, men_rp, men_ids };

int men_id_of(const side_counts& s) {
  const int men = s.men();
  if (men == 0) return men_bare;
  if (men == 1) {
    if (s.pawns) return men_p;
    if (s.knights) return men_n;
    if (s.bishops) return men_b;
    if (s.rooks) return men_r;
    return men_q;
  }
  if (men == 2 && s.pawns == 1) {
    if (s.bishops) return men_bp;
    if (s.knights) return men_np;
    if (s.rooks) return men_rp;
  }
  // Two pawns, two pieces, and a queen with a pawn all end here.
  return -1;
}

// Recogniser code by (white men id, black men id).
constexpr auto recogniser_table = [] {
  // Value initialisation leaves the pairs not set below at 0, which is recognise_none.
  struct table_type {
    uint8_t code[men_ids][men_ids];
  } t{};
  auto set = [&t](int white, int black, uint8_t code) { t.code[white][black] = code; };
  set(men_bare, men_bare, recognise_kk);
  set(men_b, men_bare, recognise_kbk);
  set(men_bare, men_b, recognise_kkb);
  set(men_n, men_bare, recognise_knk);
  set(men_bare, men_n, recognise_kkn);
  set(men_p, men_bare, recognise_kpk);
  set(men_bare, men_p, recognise_kkp);
  set(men_q, men_q, recognise_kqkq);
  set(men_q, men_p, recognise_kqkp);
  set(men_p, men_q, recognise_kpkq);
  set(men_r, men_r, recognise_krkr);
  set(men_r, men_p, recognise_krkp);
  set(men_p, men_r, recognise_kpkr);
  set(men_b, men_b, recognise_kbkb);
  set(men_b, men_p, recognise_kbkp);
  set(men_p, men_b, recognise_kpkb);
  set(men_bp, men_bare, recognise_kbpk);
  set(men_bare, men_bp, recognise_kkbp);
  set(men_n, men_n, recognise_knkn);
  set(men_n, men_p, recognise_knkp);
  set(men_p, men_n, recognise_kpkn);
  set(men_np, men_bare, recognise_knpk);
  set(men_bare, men_np, recognise_kknp);
  set(men_rp, men_r, recognise_krpkr);
  set(men_r, men_rp, recognise_krkrp);
  set(men_bp, men_b, recognise_kbpkb);
  set(men_b, men_bp, recognise_kbkbp);
  return t;
}();

// An id of -1 must be caught before it is used as a table index.
uint8_t recogniser_of(const side_counts& white, const side_counts& black) {
  const int w = men_id_of(white);
  const int k = men_id_of(black);
  if (w < 0 || k < 0) return recognise_none;
  return recogniser_table.code[w][k];
}

// The factor of the last test shared by the pawnless and one-pawn rules.
int scale_by_units(int units, int enemy_units, int heavy, int drawish) {
  // Rook against bishop leads by 2 - 1 = 1 unit and gets the drawish factor; queen against rook
  // leads by 4 - 2 = 2 and keeps 16. A heavy count of 3, such as queen and rook, keeps 16 even
  // when the units are level.
  return units - enemy_units < 2 && heavy < 3 ? drawish : scale_none;
}

// Scale factor for colour `own`: how much of a favourable score its
// material can hope to convert.
int scale_of(const side_counts& own, const side_counts& enemy) {
  const int u = own.units();
  int ou = enemy.units();
  if (own.pawns == 0) {
    // A lone minor piece cannot give mate by force, so nothing of a favourable score is kept.
    if (u == 1) return 0;
    // Two knights cannot force mate on a bare king. An enemy pawn can spoil the stalemate defence,
    // so that case keeps 1 instead of 0.
    if (u == 2 && own.knights == 2) return enemy.pieces() == 0 && enemy.pawns > 0 ? 1 : 0;
    if (u == 2 && own.bishops == 2 && ou == 1 && enemy.knights == 1) return 8;
    return scale_by_units(u, ou, own.heavy(), 2);
  }
  if (own.pawns == 1) {
    if (enemy.minors() == 0) {
      if (enemy.rooks == 0) return scale_none;
      if (u == 1) return 4;
      // Rook and pawn against two rooks: 4 - 2 leaves 2 units against 2, giving 8. Against a
      // single rook 2 - 2 leaves 0, a lead of 2, giving 16.
      ou -= 2;  // the rook can be given for the pawn
    } else {
      if (u == 1) return 4;
      // Here a minor is what the enemy gives up for the pawn, even if it also has rooks.
      ou -= 1;
    }
    // If the pawn is lost, the two knights fall under the pawnless rule above, hence the low
    // factor.
    if (u == 2 && own.knights == 2) return 4;
    return scale_by_units(u, ou, own.heavy(), 8);
  }
  return scale_none;
}

uint8_t side_flags_of(const side_counts& own, const side_counts& enemy) {
  uint8_t flags = 0;
  if (own.knights == 0 && own.rooks == 0 && own.queens == 0 && own.pawns > 0) {
    flags |= material_side_bishops_pawns;
    // Nested on purpose: this bit is set only together with the one above.
    if (own.bishops <= 1 && enemy.pieces() > 0) flags |= material_side_pawns_one_bishop;
  }
  if (own.knights == 1 && own.pawns == 1 && own.men() == 2 && enemy.pieces() > 0) {
    flags |= material_side_knight_pawn;
  }
  // pieces() includes the queen itself, so a queen and one more piece are enough.
  if (enemy.queens > 0 && enemy.pieces() >= 2) flags |= material_side_king_danger;
  return flags;
}

uint8_t flags_of(const side_counts& white, const side_counts& black, uint8_t code) {
  uint8_t flags = 0;
  const bool no_heavy_or_pawns = white.rooks + white.queens + white.pawns + black.rooks +
                                     black.queens + black.pawns ==
                                 0;
  if (no_heavy_or_pawns) {
    if (white.minors() + black.minors() <= 1 || code == recognise_kbkb) {
      flags |= material_flag_recognised;
    }
  } else if (code == recognise_kpk || code == recognise_kkp || code == recognise_kbpk ||
             code == recognise_kkbp) {
    flags |= material_flag_recognised;
  }
  const int pawn_gap = white.pawns - black.pawns;
  if (white.knights + white.rooks + white.queens + black.knights + black.rooks + black.queens ==
          0 &&
      white.bishops == 1 && black.bishops == 1 && pawn_gap <= 2 && pawn_gap >= -2) {
    // Counts cannot tell the bishops' square colours, so the flag is only a precondition.
    // eval_position compares entry 1 of both piece lists, which is the bishop because each side
    // has no other piece.
    flags |= material_flag_opposite_bishops;
  }
  return flags;
}

int phase_of(const side_counts& white, const side_counts& black) {
  int p = 24 - 4 * (white.queens + black.queens) - 2 * (white.rooks + black.rooks) -
          (white.minors() + black.minors());
  // Promoted pieces can take more than 24 points off, which would give a negative phase.
  if (p < 0) p = 0;
  // Adding 12, half the divisor, rounds to nearest. The full starting set gives p = 0 and phase 0,
  // one queen each gives p = 16 and 4108 / 24 = 171, and bare kings give 6156 / 24 = 256.
  return (p * 256 + 12) / 24;
}

// White-minus-black balance with one set of piece values, then weighted.
int32_t balance_of(const side_counts& white, const side_counts& black, int32_t queen,
                   int32_t rook, int32_t bishop, int32_t knight, int32_t pawn, int32_t pair) {
  int64_t sum = int64_t{queen} * (white.queens - black.queens) +
                int64_t{rook} * (white.rooks - black.rooks) +
                int64_t{bishop} * (white.bishops - black.bishops) +
                int64_t{knight} * (white.knights - black.knights) +
                int64_t{pawn} * (white.pawns - black.pawns);
  // The bonus is given once per side and goes by number alone, whatever squares the bishops stand
  // on.
  if (white.bishops >= 2) sum += pair;
  if (black.bishops >= 2) sum -= pair;
  // The sum is built in 64 bits and saturated both before and after weighting, as the entry's
  // fields hold 32 bits.
  return eval_saturate(eval_scale(eval_saturate(sum), eval_weights.material_weight));
}

}  // namespace

void material_compute_entry(const board& b, material_entry& entry) {
  const side_counts white = counts_of(b, colour_white);
  const side_counts black = counts_of(b, colour_black);
  const eval_weight_set& w = eval_weights;

  entry.recogniser = recogniser_of(white, black);
  entry.flags = flags_of(white, black, entry.recogniser);
  entry.scale[colour_white] = static_cast<uint8_t>(scale_of(white, black));
  entry.scale[colour_black] = static_cast<uint8_t>(scale_of(black, white));
  // scale_of would give 2 here. With both factors at 0, eval_position returns the draw score, and
  // its minimum with these values keeps the endgame rules from raising them.
  if (entry.recogniser == recognise_kqkq || entry.recogniser == recognise_krkr) {
    entry.scale[colour_white] = entry.scale[colour_black] = 0;
  }
  entry.side_flags[colour_white] = side_flags_of(white, black);
  entry.side_flags[colour_black] = side_flags_of(black, white);
  entry.phase = static_cast<int16_t>(phase_of(white, black));
  entry.opening = balance_of(white, black, w.queen_opening, w.rook_opening, w.bishop_opening,
                             w.knight_opening, w.pawn_opening, w.bishop_pair_opening);
  entry.endgame = balance_of(white, black, w.queen_endgame, w.rook_endgame, w.bishop_endgame,
                             w.knight_endgame, w.pawn_endgame, w.bishop_pair_endgame);
}

void material_cache_allocate() { eval_cache_allocate(material_cache, material_cache_size); }
void material_cache_wipe() { eval_cache_wipe(material_cache); }
void material_cache_release() { eval_cache_release(material_cache); }
