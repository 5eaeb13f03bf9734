#include "kpk_solver.h"

#include <cstdlib>

namespace {

int file_of(int s) { return s & 7; }
int rank_of(int s) { return s >> 3; }
bool adjacent(int a, int b) {
  return a != b && std::abs(file_of(a) - file_of(b)) <= 1 && std::abs(rank_of(a) - rank_of(b)) <= 1;
}
bool pawn_attacks(int pawn, int s) {
  return rank_of(s) == rank_of(pawn) + 1 && std::abs(file_of(s) - file_of(pawn)) == 1;
}

// The squares a king on `s` may step to, ended by -1.
struct steps {
  int to[9];
};
steps king_steps(int s) {
  steps out{};
  int n = 0;
  for (int dr = -1; dr <= 1; ++dr) {
    for (int df = -1; df <= 1; ++df) {
      const int r = rank_of(s) + dr, f = file_of(s) + df;
      if ((dr || df) && r >= 0 && r < 8 && f >= 0 && f < 8) out.to[n++] = r * 8 + f;
    }
  }
  out.to[n] = -1;
  return out;
}

// A queen (or rook) on `piece` attacks `s`, the white king on `block`
// standing in the way (the black king does not shield itself).
bool slider_attacks(int piece, int s, int block, bool diagonals) {
  const int dr = rank_of(s) - rank_of(piece), df = file_of(s) - file_of(piece);
  const bool straight = dr == 0 || df == 0;
  const bool diagonal = std::abs(dr) == std::abs(df);
  if (s == piece || !(straight || (diagonals && diagonal))) return false;
  const int step = (dr > 0) - (dr < 0);
  const int side = (df > 0) - (df < 0);
  for (int t = piece + 8 * step + side; t != s; t += 8 * step + side) {
    if (t == block) return false;
  }
  return true;
}

// After a promotion on `queening` with black to move: won unless black can
// take the new piece or is stalemated.
bool promotion_wins(int white_king, int queening, int black_king, bool queen) {
  if (adjacent(black_king, queening) && !adjacent(white_king, queening)) return false;
  const bool check = slider_attacks(queening, black_king, white_king, queen);
  const steps out = king_steps(black_king);
  for (const int* t = out.to; *t >= 0; ++t) {
    if (*t == queening || adjacent(*t, white_king)) continue;
    if (!slider_attacks(queening, *t, white_king, queen)) return true;  // a move, no capture
  }
  return check;  // mate, or else stalemate
}

}  // namespace

bool kpk_solver::legal(int white_king, int pawn, int black_king, bool white_to_move) {
  if (white_king == pawn || black_king == pawn || white_king == black_king) return false;
  if (rank_of(pawn) < 1 || rank_of(pawn) > 6 || adjacent(white_king, black_king)) return false;
  return !(white_to_move && pawn_attacks(pawn, black_king));
}

bool kpk_solver::white_wins(int wk, int pawn, int bk) const {
  const steps out = king_steps(wk);
  for (const int* t = out.to; *t >= 0; ++t) {
    if (*t != pawn && !adjacent(*t, bk) && won_[1][index(*t, pawn, bk)]) return true;
  }
  const int push = pawn + 8;
  if (push == wk || push == bk) return false;
  if (rank_of(push) == 7) {
    return promotion_wins(wk, push, bk, true) || promotion_wins(wk, push, bk, false);
  }
  if (won_[1][index(wk, push, bk)]) return true;
  const int jump = pawn + 16;
  return rank_of(pawn) == 1 && jump != wk && jump != bk && won_[1][index(wk, jump, bk)];
}

bool kpk_solver::black_loses(int wk, int pawn, int bk) const {
  bool moved = false;
  const steps out = king_steps(bk);
  for (const int* t = out.to; *t >= 0; ++t) {
    if (adjacent(*t, wk) || pawn_attacks(pawn, *t)) continue;
    if (*t == pawn) return false;  // the pawn falls (it is not defended here)
    moved = true;
    if (!won_[0][index(wk, pawn, *t)]) return false;
  }
  return moved || pawn_attacks(pawn, bk);  // mate; stalemate is a draw
}

kpk_solver::kpk_solver() {
  won_[0].assign(64 * 64 * 64, 0);
  won_[1].assign(64 * 64 * 64, 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int wk = 0; wk < 64; ++wk) {
      for (int pawn = 8; pawn < 56; ++pawn) {
        for (int bk = 0; bk < 64; ++bk) {
          const int i = index(wk, pawn, bk);
          if (!won_[0][i] && legal(wk, pawn, bk, true) && white_wins(wk, pawn, bk)) {
            won_[0][i] = changed = true;
          }
          if (!won_[1][i] && legal(wk, pawn, bk, false) && black_loses(wk, pawn, bk)) {
            won_[1][i] = changed = true;
          }
        }
      }
    }
  }
}

bool kpk_solver::won(int white_king, int pawn, int black_king, bool white_to_move) const {
  return won_[white_to_move ? 0 : 1][index(white_king, pawn, black_king)] != 0;
}
