#include "position/movegen.h"

#include <cassert>

#include "position/attack.h"
#include "position/make_move.h"
#include "position/tables.h"

namespace {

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
  // One pawn move, or its four promotions when the pawn promotes: queen,
  // knight, rook, bishop.
  void add_pawn_move(int m, bool promotes) {
    if (promotes) {
      assert(out_ + 4 <= list_.moves + move_list_capacity);
      out_ = add_promotions(out_, m);
    } else {
      add(m);
    }
  }

 private:
  // Kept out of line, and off the sink: inlined, the compiler would prepare
  // the four codes for every pawn move.
  [[gnu::noinline]] static move* add_promotions(move* out, int m) {
    for (const int flag : {0xb000, 0x8000, 0xa000, 0x9000}) *out++ = static_cast<move>(m | flag);
    return out;
  }

  move_list& list_;
  move* out_;
};

// Filters of the generators, which the pseudo-legal generators leave open:
// of squares (a king's steps, en-passant capturers) and of directions (a
// pinned man moves only along its pin line, toward the king or the pinner).
constexpr auto every_square = [](int) { return true; };
struct every_direction {
  static constexpr bool pinned = false;
  bool operator()(int) const { return true; }
};
struct along_line {
  static constexpr bool pinned = true;
  int line;
  bool operator()(int step) const { return step == line || step == -line; }
};

// What legal generation knows before it starts, in a position not in check:
// the side to move's king and the men pinned against it (filled in by
// attack_checkers_and_pins). A pinned man may move only along its pin line;
// every other man but the king moves freely. It also remembers which
// squares it found attacked: the king's steps and the castling paths share
// squares.
struct king_guard {
  const board& position;
  int king;
  int pinned_count = 0;
  int pinned[line_blocker_capacity];
  int tested_count = 0;
  int tested[16];
  bool tested_attacked[16];

  explicit king_guard(const board& b) : position(b), king(b.piece_list[b.side_to_move][0]) {}

  // Whether the enemy attacks `square`, tested once per square.
  bool attacked(int square) {
    for (int i = 0; i < tested_count; ++i) {
      if (tested[i] == square) return tested_attacked[i];
    }
    const bool attacked = attack_square_by_colour(position, position.side_to_move ^ 1, square);
    if (tested_count < 16) {
      tested[tested_count] = square;
      tested_attacked[tested_count++] = attacked;
    }
    return attacked;
  }

  // The unit step from the king toward the man on `square` when it is
  // pinned, else 0.
  int pin_line(int square) const {
    for (int i = 0; i < pinned_count; ++i) {
      if (pinned[i] == square) return delta_line_step[delta_index(square - king)];
    }
    return 0;
  }
};

// The moves of a knight or king on `from`: captures, quiet moves or both,
// in step order; only those onto squares `keep` accepts.
template <bool captures, bool quiets, const auto& steps, class Keep>
inline void leaper_moves(const int32_t* cells, move_sink& sink, int from, int enemy_bit, Keep keep) {
  const int base = move_code_base(from);
  for_each_step<steps>([&](auto step) {
    const int x = cells[from + step];
    // Neither an empty nor an off-board cell holds a colour bit.
    const bool open = quiets ? x == piece_empty || (captures && (x & enemy_bit)) : (x & enemy_bit) != 0;
    if (open && keep(from + step)) sink.add(base + step_index64(step));
  });
}

// The moves of a bishop, rook or queen on `from`, ray by ray in step order:
// the empty squares nearest first, then the capture that ends the ray; only
// along the directions `keep` accepts.
template <bool captures, bool quiets, const auto& steps, class Keep>
inline void slider_moves(const int32_t* cells, move_sink& sink, int from, int enemy_bit, Keep keep) {
  const int base = move_code_base(from);
  for_each_step<steps>([&](auto step) {
    if (!keep(step)) return;
    int t = from + step;
    if (!quiets) {
      // Captures alone: walk to the end of the ray, then code the one move.
      const int32_t* q = cells + t;
      while (*q == piece_empty) q += step;
      if (*q & enemy_bit) sink.add((base & ~63) | square_to_index64[q - cells]);
      return;
    }
    int m = base + step_index64(step);
    for (; cells[t] == piece_empty; t += step, m += step_index64(step)) sink.add(m);
    if (captures && (cells[t] & enemy_bit)) sink.add(m);
  });
}

// The moves of one piece other than the king in the directions `keep`
// accepts.
template <bool captures, bool quiets, class Keep>
inline void piece_moves_of(const int32_t* cells, move_sink& sink, int from, int enemy_bit, Keep keep) {
  switch (cells[from] & ~colour_bits) {
    case kind_queen:
      slider_moves<captures, quiets, queen_steps>(cells, sink, from, enemy_bit, keep);
      break;
    case kind_rook:
      slider_moves<captures, quiets, rook_steps>(cells, sink, from, enemy_bit, keep);
      break;
    case kind_bishop:
      slider_moves<captures, quiets, bishop_steps>(cells, sink, from, enemy_bit, keep);
      break;
    default:
      // A knight never moves along a line: a pinned one has no move.
      if (!Keep::pinned) leaper_moves<captures, quiets, knight_steps>(cells, sink, from, enemy_bit, every_square);
      break;
  }
}

// The moves of the side to move's pieces, the king first, in piece-list and
// step order: captures, quiet moves or both, interleaved by direction. With
// a guard, only legal ones: king steps onto unattacked squares, pinned
// pieces along their pin lines.
template <bool captures, bool quiets>
void piece_moves(const board& b, move_list& list, king_guard* guard = nullptr) {
  move_sink sink(list);
  const int c = b.side_to_move;
  const int enemy_bit = (c ^ 1) + 1;
  const int32_t* cells = b.cells;
  const int32_t* p = b.piece_list[c];
  if (guard) {
    // Not in check, the king's own square hides no attack on its steps.
    leaper_moves<captures, quiets, king_steps>(cells, sink, *p, enemy_bit,
                                              [guard](int t) { return !guard->attacked(t); });
  } else {
    leaper_moves<captures, quiets, king_steps>(cells, sink, *p, enemy_bit, every_square);
  }
  for (++p; *p; ++p) {
    const int line = guard && guard->pinned_count ? guard->pin_line(*p) : 0;
    if (line == 0) {
      piece_moves_of<captures, quiets>(cells, sink, *p, enemy_bit, every_direction{});
    } else {
      piece_moves_of<captures, quiets>(cells, sink, *p, enemy_bit, along_line{line});
    }
  }
}

// One pawn's moves: captures (lower file first), then the push and the
// double push from the second rank, a blocked push ruling out both; only in
// the directions `keep` accepts. Quiet moves leave out pushes onto the last
// rank; tactical ones keep only those.
template <bool captures, bool quiets, class Keep>
inline void pawn_moves_of(const int32_t* cells, move_sink& sink, int colour, int from, Keep keep) {
  const int step = pawn_step[colour];
  const int enemy_bit = (colour ^ 1) + 1;
  const int row = square_relative_row(from, colour);
  const bool promotes = row == relative_row_seventh;
  const int ahead = from + step;
  if (captures) {
    if ((cells[ahead - 1] & enemy_bit) && keep(step - 1)) {
      sink.add_pawn_move(move_between(from, ahead - 1), promotes);
    }
    if ((cells[ahead + 1] & enemy_bit) && keep(step + 1)) {
      sink.add_pawn_move(move_between(from, ahead + 1), promotes);
    }
  }
  if (!(quiets ? (captures || !promotes) : promotes) || cells[ahead] != piece_empty || !keep(step)) return;
  sink.add_pawn_move(move_between(from, ahead), promotes);
  if (row == relative_row_second && cells[ahead + step] == piece_empty) sink.add(move_between(from, ahead + step));
}

// The pawn moves of the side to move in pawn-list order, pawn by pawn; with
// a guard, pinned pawns only along their pin lines.
template <bool captures, bool quiets>
void pawn_moves(const board& b, move_list& list, const king_guard* guard = nullptr) {
  move_sink sink(list);
  const int c = b.side_to_move;
  for (const int32_t* p = b.pawn_list[c]; *p; ++p) {
    const int line = guard && guard->pinned_count ? guard->pin_line(*p) : 0;
    if (line == 0) {
      pawn_moves_of<captures, quiets>(b.cells, sink, c, *p, every_direction{});
    } else {
      pawn_moves_of<captures, quiets>(b.cells, sink, c, *p, along_line{line});
    }
  }
}

// The en-passant captures, the pawn on the higher file first; only those
// from squares `keep` accepts.
template <class Keep>
void en_passant_moves(const board& b, move_list& list, Keep keep) {
  const int ep = b.ep_square;
  if (ep == 0) return;
  const int c = b.side_to_move;
  const int origin = ep - pawn_step[c];
  for (const int from : {origin + 1, origin - 1}) {
    if (b.cells[from] == pawn_code[c] && keep(from)) {
      move_list_add(list, move_between(from, ep, move_flag_en_passant));
    }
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

// The castling move of one wing when its right is held, its paths hold and
// `keep` accepts it; `attacked` tests a square of the king's path, `keep`
// sees the move before those tests.
template <class Attacked, class Keep = decltype(every_square)>
move castle_move(const board& b, int wing, Attacked attacked, Keep keep = every_square) {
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
  const move m = move_between(king, rook, move_flag_castle);
  if (!keep(m)) return move_none;
  if (!rank_path_holds(king, target.king, [&attacked](int s) { return !attacked(s); })) return move_none;
  return m;
}

}  // namespace

void movegen_add_pawn_move(move_list& list, int from, int to) {
  move_sink(list).add_pawn_move(move_between(from, to), square_on_last_rank[to]);
}

void movegen_pieces_and_pawns(const board& b, move_list& list) {
  piece_moves<true, true>(b, list);
  pawn_moves<true, true>(b, list);
}

void movegen_en_passant(const board& b, move_list& list) { en_passant_moves(b, list, every_square); }

namespace {

// Whether the side not to move attacks a square.
auto enemy_attack_test(const board& b) {
  return [&b](int s) { return attack_square_by_colour(b, b.side_to_move ^ 1, s); };
}

}  // namespace

move movegen_castle_move(const board& b, int wing) { return castle_move(b, wing, enemy_attack_test(b)); }

move movegen_castle_move_giving_check(const board& b, int wing) {
  return castle_move(b, wing, enemy_attack_test(b), [&b](move m) { return move_gives_check(b, m); });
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

void movegen_legal_list(const board& b, move_list& list) {
  checker_set set;
  king_guard guard(b);
  guard.pinned_count = attack_checkers_and_pins(b, set, guard.pinned);
  if (set.count > 0) {
    movegen_legal_evasions(b, list, set);
    return;
  }
  // Out of check: the moves movegen_keep_legal would keep of those of
  // movegen_pseudo_all, in their order, each man's legality settled while
  // its moves are generated.
  list.count = 0;
  piece_moves<true, true>(b, list, &guard);
  pawn_moves<true, true>(b, list, &guard);
  // Two pawns leave one rank, and the captured one may have shielded the
  // king on a diagonal: the capture is judged on the board as it leaves it.
  en_passant_moves(b, list, [&b](int from) { return move_en_passant_leaves_king_safe(b, from); });
  for (int wing = 0; wing < 2; ++wing) {
    const move m = castle_move(b, wing, [&guard](int s) { return guard.attacked(s); });
    if (m != move_none && move_castle_leaves_king_safe(b, guard.king, index64_to_square[move_to64(m)])) {
      move_list_add(list, m);
    }
  }
}

void movegen_tactical(const board& b, move_list& list) {
  piece_moves<true, false>(b, list);
  pawn_moves<true, false>(b, list);
}

void movegen_quiet(const board& b, move_list& list) {
  piece_moves<false, true>(b, list);
  pawn_moves<false, true>(b, list);
}
