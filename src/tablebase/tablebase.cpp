#include "tablebase/tablebase.h"

#include <cstdlib>

#include "eval/eval.h"
#include "frontend/options.h"
#include "frontend/util.h"
#include "position/tables.h"
#include "tablebase/access.h"

int32_t tb_men_available = 0;
void* tb_cache_buffer = nullptr;

namespace {

constexpr int side_men_limit = 4;
constexpr int type_slots = 4;  // square array entries per man type
constexpr int square_array_size = 32;
constexpr int no_ep_square = 64;

// Result codes with a score: a mate in n moves is 32767 - n and a mate
// against the side to move n + 1 - 32767. Codes beyond +-32766 would score
// below the mated-now floor or above mate in one, and codes so close to 0
// that the score would change sign stand for no real distance: all are no
// value.
constexpr int32_t result_limit = 32766;
constexpr int32_t win_base = 35533;
constexpr int32_t loss_base = 35532;

// The cache size in bytes: NalimovCache held inside its declared range of
// megabytes, so that the access layer is never handed the size 0 it refuses
// (0, a negative value and a value that is not a number, which reads as 0,
// all get the declared minimum, 1 MB).
std::size_t cache_bytes() {
  const int megabytes = option_read_clamped("NalimovCache");
  return static_cast<std::size_t>(megabytes) << 20;
}

// Types of a colour's men in entries 0..3 (king, pieces in list order,
// pawns), and their 0..63 squares in entries 4t.. by type t.
void fill_square_array(const board& b, int colour, int32_t* squares) {
  int32_t seen[7] = {};  // men of each type 1..6 written so far
  int slot = 0;
  const auto add = [&](int square) {
    const int32_t type = piece_index12[b.cells[square]] / 2 + 1;
    squares[slot++] = type;
    squares[type_slots * type + seen[type]++] = square_to_index64[square];
  };
  for (int i = 0; i < b.piece_count[colour]; ++i) add(b.piece_list[colour][i]);
  for (int i = 0; i < b.pawn_count[colour]; ++i) add(b.pawn_list[colour][i]);
}

bool score_from_result(const board& b, int32_t result, int* value) {
  if (result < -result_limit || result > result_limit) return false;
  int score;
  if (result > 0) {
    score = 2 * result - win_base;
    if (score <= 0) return false;
  } else if (result < 0) {
    score = 2 * result + loss_base;
    if (score >= 0) return false;
  } else {
    score = eval_draw_value(b);
  }
  *value = score;
  return true;
}

}  // namespace

void tb_setup() {
  tb_men_available = 0;
  tb_cache_buffer = nullptr;
  tb_load_path();
  tb_cache_alloc();
}

void tb_load_path() { tb_men_available = tb_access_init(option_get("NalimovPath")); }

void tb_cache_alloc() {
  if (tb_men_available == 0) return;
  const std::size_t size = cache_bytes();
  if (tb_access_cache_in_buffer()) tb_cache_buffer = my_malloc(size);
  if (!FTbSetCacheSize(tb_cache_buffer, size)) {
    my_exit_error("tb_cache_alloc(): FTbSetCacheSize() failed\n");
  }
}

void tb_cache_release() {
  if (tb_cache_buffer == nullptr) return;
  std::free(tb_cache_buffer);
  tb_cache_buffer = nullptr;
}

void tb_board_counts(const board& b, int32_t counts[10]) {
  // The 12-index runs white pawn, black pawn, white knight, ...
  for (int kind = 0; kind < 5; ++kind) {
    counts[kind] = b.kind_count[2 * kind];
    counts[5 + kind] = b.kind_count[2 * kind + 1];
  }
}

bool tb_board_lookup(const board& b, tb_lookup& lookup) {
  int32_t counts[10];
  tb_board_counts(b, counts);
  const int32_t number = tb_access_table_number(counts);
  if (number == 0) return false;
  lookup.invert = number < 0;
  lookup.table = lookup.invert ? -number : number;
  lookup.side = lookup.invert ? b.side_to_move ^ 1 : b.side_to_move;
  return true;
}

uint64_t tb_board_index(const board& b, const tb_lookup& lookup, tb_index_function index_of) {
  int32_t squares[2][square_array_size] = {};
  fill_square_array(b, colour_white, squares[colour_white]);
  fill_square_array(b, colour_black, squares[colour_black]);
  const int32_t ep = b.ep_square != 0 ? square_to_index64[b.ep_square] : no_ep_square;
  return lookup.invert ? index_of(squares[colour_black], squares[colour_white], ep, 1)
                       : index_of(squares[colour_white], squares[colour_black], ep, 0);
}

bool tb_probe_position(const board& b, int* value) {
  const int white_men = b.piece_count[colour_white] + b.pawn_count[colour_white];
  const int black_men = b.piece_count[colour_black] + b.pawn_count[colour_black];
  if (white_men > side_men_limit || black_men > side_men_limit) return false;
  if (white_men + black_men > tb_men_available) return false;
  // The tables describe positions without castling rights; with them the
  // distance to mate may differ.
  if (b.castle_rights != 0) return false;

  tb_lookup lookup;
  if (!tb_board_lookup(b, lookup)) return false;
  if (!tb_access_side_registered(lookup.table, lookup.side)) return false;
  const tb_index_function index_of = tb_access_index(lookup.table, lookup.side);
  if (index_of == nullptr) return false;
  const uint64_t index = tb_board_index(b, lookup, index_of);
  return score_from_result(b, tb_access_probe(lookup.table, lookup.side, index), value);
}
