#include "position/movegen.h"

#include <cassert>

#include "position/attack.h"
#include "position/make_move.h"
#include "position/tables.h"

namespace {

// Relative rows of a pawn's second and seventh ranks.
constexpr int second_rank_row = 5;
constexpr int seventh_rank_row = 10;

inline int pawn_relative_row(int colour, int square) { return square_row(square) ^ rank_flip[colour]; }

// Appends through a local cursor and stores the count once at the end: the
// board's cells are integers like the count, so a store to the count would
// force every later cell read to reload.
class move_sink {
 public:
  explicit move_sink(move_list& list) : list_(list), out_(list.moves + list.count) {}
  ~move_sink() { list_.count = static_cast<int32_t>(out_ - list_.moves); }
  move_sink(const move_sink&) = delete;
  move_sink& operator=(const move_sink&) = delete;

  void add(int m) {
    assert(out_ < list_.moves + move_list_capacity);
    *out_++ = static_cast<move>(m);
  }
  // One pawn move, or its four promotions on the last rank: queen, knight,
  // rook, bishop.
  void add_pawn_move(int from, int to) {
    const int m = move_make(square_to_index64[from], square_to_index64[to]);
    if (!square_on_last_rank[to]) {
      add(m);
      return;
    }
    add(m | 0xb000);
    add(m | 0x8000);
    add(m | 0xa000);
    add(m | 0x9000);
  }

 private:
  move_list& list_;
  move* out_;
};

// The moves of the side to move's pieces (king included), in piece-list
// and step order: captures, quiet moves or both, interleaved by direction.
template <bool captures, bool quiets>
void piece_moves(const board& b, move_list& list) {
  move_sink sink(list);
  const int c = b.side_to_move;
  const int enemy_bit = (c ^ 1) + 1;
  const int32_t* cells = b.cells;
  for (const int32_t* p = b.piece_list[c]; *p; ++p) {
    const int from = *p;
    const int code = cells[from];
    const int origin = square_to_index64[from] << 6;
    const int* steps = piece_steps[code];
    if (code & kind_queen) {
      for (; *steps; ++steps) {
        const int step = *steps;
        int t = from + step;
        for (; cells[t] == piece_empty; t += step) {
          if (quiets) sink.add(origin | square_to_index64[t]);
        }
        if (captures && (cells[t] & enemy_bit)) sink.add(origin | square_to_index64[t]);
      }
    } else {
      for (; *steps; ++steps) {
        const int t = from + *steps;
        const int x = cells[t];
        if (x == piece_empty ? quiets : (captures && (x & enemy_bit))) sink.add(origin | square_to_index64[t]);
      }
    }
  }
}

// The pawn captures toward the lower file, then the higher file.
inline void pawn_captures(const board& b, move_sink& sink, int pawn, int step, int enemy_bit) {
  if (b.cells[pawn + step - 1] & enemy_bit) sink.add_pawn_move(pawn, pawn + step - 1);
  if (b.cells[pawn + step + 1] & enemy_bit) sink.add_pawn_move(pawn, pawn + step + 1);
}

// The single push onto an empty square, then the double push from the
// second rank when both squares are empty.
inline void pawn_pushes(const board& b, move_sink& sink, int colour, int pawn, int step) {
  const int t = pawn + step;
  if (b.cells[t] != piece_empty) return;
  sink.add_pawn_move(pawn, t);
  if (pawn_relative_row(colour, pawn) == second_rank_row && b.cells[t + step] == piece_empty) {
    sink.add(move_make(square_to_index64[pawn], square_to_index64[t + step]));
  }
}

// The pawn moves of the side to move in pawn-list order, pawn by pawn:
// captures (lower file first), then the push and the double push. Quiet
// moves leave out pushes onto the last rank; tactical ones keep only those.
template <bool captures, bool quiets>
void pawn_moves(const board& b, move_list& list) {
  move_sink sink(list);
  const int c = b.side_to_move;
  const int step = pawn_step[c];
  const int enemy_bit = (c ^ 1) + 1;
  for (const int32_t* p = b.pawn_list[c]; *p; ++p) {
    const bool promotes = pawn_relative_row(c, *p) == seventh_rank_row;
    if (captures) pawn_captures(b, sink, *p, step, enemy_bit);
    if (quiets ? (captures || !promotes) : promotes) pawn_pushes(b, sink, c, *p, step);
  }
}

// Visits the squares after `from` up to and including `to` along a rank;
// false at the first square that fails `holds`.
template <class Test>
bool rank_path_holds(int from, int to, Test holds) {
  if (from == to) return true;
  const int step = to > from ? 1 : -1;
  for (int s = from + step;; s += step) {
    if (!holds(s)) return false;
    if (s == to) return true;
  }
}

}  // namespace

void movegen_add_pawn_move(move_list& list, int from, int to) { move_sink(list).add_pawn_move(from, to); }

void movegen_pieces_and_pawns(const board& b, move_list& list) {
  piece_moves<true, true>(b, list);
  pawn_moves<true, true>(b, list);
}

void movegen_en_passant(const board& b, move_list& list) {
  const int ep = b.ep_square;
  if (ep == 0) return;
  const int c = b.side_to_move;
  const int origin = ep - pawn_step[c];
  for (const int from : {origin + 1, origin - 1}) {
    if (b.cells[from] == pawn_code[c]) {
      move_list_add(list, move_make(square_to_index64[from], square_to_index64[ep], move_flag_en_passant));
    }
  }
}

move movegen_castle_move(const board& b, int wing) {
  const int c = b.side_to_move;
  const int slot = 2 * c + wing;
  if ((b.castle_rights & (1 << slot)) == 0) return move_none;
  const int king = b.piece_list[c][0];
  const int rook = b.castle_rook_square[slot];
  const castle_targets target = castle_targets_of(c, king, rook);

  // Every square the king or the rook passes or lands on is empty, but for
  // the two of them; then no square the king passes or lands on is
  // attacked, tested with king and rook still home (the king's own square
  // is not tested).
  const auto empty_but = [&b](int other) {
    return [&b, other](int s) { return s == other || b.cells[s] == piece_empty; };
  };
  if (!rank_path_holds(king, target.king, empty_but(rook))) return move_none;
  if (!rank_path_holds(rook, target.rook, empty_but(king))) return move_none;
  const auto unattacked = [&b, c](int s) { return !attack_square_by_colour(b, c ^ 1, s); };
  if (!rank_path_holds(king, target.king, unattacked)) return move_none;
  return move_make(square_to_index64[king], square_to_index64[rook], move_flag_castle);
}

void movegen_castles(const board& b, move_list& list) {
  for (int wing = 0; wing < 2; ++wing) {
    const move m = movegen_castle_move(b, wing);
    if (m != move_none) move_list_add(list, m);
  }
}

void movegen_pseudo_all(const board& b, move_list& list) {
  list.count = 0;
  movegen_pieces_and_pawns(b, list);
  movegen_en_passant(b, list);
  movegen_castles(b, list);
}

void movegen_tactical(const board& b, move_list& list) {
  piece_moves<true, false>(b, list);
  pawn_moves<true, false>(b, list);
}

void movegen_quiet(const board& b, move_list& list) {
  piece_moves<false, true>(b, list);
  pawn_moves<false, true>(b, list);
}
