// A retrograde solver of king and pawn against king, independent of the
// engine's code: every position with a white pawn, both sides to move, is
// either won for white or a draw. Squares are 0..63 (a1 = 0).
#pragma once

#include <vector>

class kpk_solver {
 public:
  kpk_solver();
  // The position is legal: distinct squares, the pawn on ranks 2..7, kings
  // apart, and the side not to move not in check.
  static bool legal(int white_king, int pawn, int black_king, bool white_to_move);
  // Won for white with best play (only for legal positions).
  bool won(int white_king, int pawn, int black_king, bool white_to_move) const;

 private:
  static int index(int white_king, int pawn, int black_king) {
    return (white_king * 64 + pawn) * 64 + black_king;
  }
  bool white_wins(int white_king, int pawn, int black_king) const;
  bool black_loses(int white_king, int pawn, int black_king) const;
  std::vector<char> won_[2];  // [0] white to move, [1] black to move
};
