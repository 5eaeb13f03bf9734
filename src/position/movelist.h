// The move list every generator appends to: moves in the order appended,
// each with a 16-bit ordering value that the generators leave alone. It is
// a plain record owned by its user; nothing clears it on construction, so a
// list on the stack costs nothing until a generator sets its count.
#pragma once

#include <cassert>
#include <cstdint>

#include "position/types.h"

// More than any position a FEN can set up yields: no man has more moves than
// a queen's 27, so a king and fifteen others have at most 8 + 15 * 27 = 413.
// One slot more serves as the sort's sentinel.
constexpr int move_list_capacity = 416;

struct move_list {
  int32_t count;
  move moves[move_list_capacity + 1];
  int16_t values[move_list_capacity + 1];
};

inline bool move_list_contains(const move_list& list, move m) {
  for (int i = 0; i < list.count; ++i)
    if (list.moves[i] == m) return true;
  return false;
}

inline void move_list_add(move_list& list, move m) {
  assert(list.count < move_list_capacity);
  list.moves[list.count++] = m;
}
