/*
 * Builds lookup arrays at compile time that turn material counts into a signed table number and
 * back, and packs the men's squares into a 64-bit index. Counts, given directly or read from a
 * stem, become a code per side, then a side number, and two side numbers select the table. Packing
 * and unpacking agree only through the order king, then queens down to pawns, so a change to one
 * needs the same change in the other.
 */
#include "tablebase/catalogue.h"

#include <array>

#include "tablebase/access.h"

namespace {

// Men of one side besides its king, by kind: queens, rooks, bishops,
// knights, pawns (the catalogue's order of strength).
constexpr int kind_count = 5;
constexpr int kind_types[kind_count] = {tb_type_queen, tb_type_rook, tb_type_bishop,
                                        tb_type_knight, tb_type_pawn};
constexpr char kind_letters[kind_count + 1] = "qrbnp";
constexpr int extra_men_limit = tb_side_men_limit - 1;

struct side_material {
  int8_t count[kind_count];
  int8_t men;  // king included
};

// A side's counts as one number, two bits per kind; every count is 0..3.
constexpr int side_code_size = 1024;
constexpr int side_code(const int (&count)[kind_count]) {
  return count[0] * 256 + count[1] * 64 + count[2] * 16 + count[3] * 4 + count[4];
}

struct catalogue_tables {
  side_material sides[tb_side_material_count];
  int16_t side_of_code[side_code_size];  // -1 for more than three men
  int16_t table_of_pair[tb_side_material_count][tb_side_material_count];
  uint8_t pair_of_table[tb_table_count][2];
};

constexpr catalogue_tables catalogue_build() {
  catalogue_tables t{};
  for (int16_t& side : t.side_of_code) side = -1;
  int next = 0;
  // Strongest first: more men, then more queens, rooks, bishops, knights.
  for (int men = extra_men_limit; men >= 0; --men) {
    for (int q = men; q >= 0; --q) {
      for (int r = men - q; r >= 0; --r) {
        for (int b = men - q - r; b >= 0; --b) {
          for (int n = men - q - r - b; n >= 0; --n) {
            // The men the four loops leave over are pawns, so each combination comes up once: 35
            // with three extra men, 15 with two, 5 with one and the bare king, 56 in all.
            const int count[kind_count] = {q, r, b, n, men - q - r - b - n};
            side_material& side = t.sides[next];
            for (int k = 0; k < kind_count; ++k) side.count[k] = static_cast<int8_t>(count[k]);
            side.men = static_cast<int8_t>(men + 1);
            t.side_of_code[side_code(count)] = static_cast<int16_t>(next);
            ++next;
          }
        }
      }
    }
  }
  // Numbers start at 1, so 0 can mean no table and the sign can mark exchanged colours;
  // pair_of_table is read at table - 1. King and queen are side 50, king and rook side 51: the
  // pair (50, 51) gets 1577 and (51, 50) gets -1577. Equal sides stay positive.
  int table = 0;
  for (int first = 0; first < tb_side_material_count; ++first) {
    for (int second = first; second < tb_side_material_count; ++second) {
      t.pair_of_table[table][0] = static_cast<uint8_t>(first);
      t.pair_of_table[table][1] = static_cast<uint8_t>(second);
      ++table;
      t.table_of_pair[first][second] = static_cast<int16_t>(table);
      t.table_of_pair[second][first] = static_cast<int16_t>(first == second ? table : -table);
    }
  }
  return t;
}

constexpr catalogue_tables catalogue = catalogue_build();

// The catalogue index of a side from its counts in the binding's order
// (pawns, knights, bishops, rooks, queens); -1 when it has none.
int side_of_counts(const int32_t* counts) {
  // Builds the same number as side_code, one base-4 digit per kind. A queen and a pawn give 256 +
  // 1 = 257. The limit of 3 per kind keeps the code below 1024; too many men in total, such as two
  // queens and two rooks (640), find -1 in the array.
  int code = 0;
  for (int k = 0; k < kind_count; ++k) {
    const int32_t n = counts[4 - k];
    if (n < 0 || n > extra_men_limit) return -1;
    code = code * 4 + n;
  }
  return catalogue.side_of_code[code];
}

// Negative numbers fail too, so a caller holding a signed number must drop the sign first.
bool table_valid(int32_t table) { return table >= 1 && table <= tb_table_count; }

// Appends the squares of one colour's men, king first, to the index.
void pack_colour(const int32_t* squares, int flip, uint64_t& index, int& shift) {
  // Slots 0 to 3 list the types in any order, ended by a value that is no type; the squares of
  // type t start at 4 * t, the king's at 24. Counting first makes the packed order independent of
  // the slot order.
  int count[tb_type_king + 1] = {};
  for (int slot = 0; slot < tb_side_men_limit; ++slot) {
    const int32_t type = squares[slot];
    if (type < tb_type_pawn || type > tb_type_king) break;
    ++count[type];
  }
  for (int type = tb_type_king; type >= tb_type_pawn; --type) {
    for (int k = 0; k < count[type]; ++k) {
      const uint64_t square = static_cast<uint64_t>((squares[4 * type + k] ^ flip) & 63);
      index |= square << shift;
      shift += 6;
    }
  }
}

constexpr int ep_shift = 6 * 2 * tb_side_men_limit;

}  // namespace

int32_t tb_catalogue_table_number(const int32_t counts[10]) {
  const int white = side_of_counts(counts);
  const int black = side_of_counts(counts + 5);
  if (white < 0 || black < 0) return 0;
  return catalogue.table_of_pair[white][black];
}

int32_t tb_catalogue_men(int32_t table) {
  if (!table_valid(table)) return 0;
  const uint8_t* pair = catalogue.pair_of_table[table - 1];
  return catalogue.sides[pair[0]].men + catalogue.sides[pair[1]].men;
}

int32_t tb_catalogue_table_of_name(const char* stem, std::size_t length) {
  // counts[colour][kind] in the binding's order: pawns .. queens.
  int32_t counts[2][5] = {};
  // Stays -1 until the first 'k', so a man named before any king is refused, as is a third king.
  int colour = -1;
  for (std::size_t i = 0; i < length; ++i) {
    const char letter = stem[i];
    if (letter == 'k') {
      if (++colour > 1) return 0;
      continue;
    }
    int kind = 0;
    while (kind < kind_count && kind_letters[kind] != letter) ++kind;
    if (kind == kind_count || colour < 0) return 0;
    ++counts[colour][4 - kind];
  }
  if (colour != 1) return 0;
  return tb_catalogue_table_number(&counts[0][0]);
}

bool tb_catalogue_name(int32_t table, char (&name)[tb_catalogue_name_size]) {
  name[0] = '\0';
  if (!table_valid(table)) return false;
  const uint8_t* pair = catalogue.pair_of_table[table - 1];
  int length = 0;
  for (int colour = 0; colour < 2; ++colour) {
    const side_material& side = catalogue.sides[pair[colour]];
    name[length++] = 'k';
    for (int kind = 0; kind < kind_count; ++kind) {
      for (int k = 0; k < side.count[kind]; ++k) name[length++] = kind_letters[kind];
    }
  }
  name[length] = '\0';
  return true;
}

uint64_t tb_catalogue_pack(const int32_t* first, const int32_t* second, int32_t ep_square,
                           int32_t invert) {
  const int flip = invert ? 56 : 0;
  uint64_t index = 0;
  int shift = 0;
  pack_colour(first, flip, index, shift);
  pack_colour(second, flip, index, shift);
  // No square must stay 64: flipped it would become 120, which tb_catalogue_unpack refuses. A real
  // square such as 20 becomes 44.
  const int32_t ep = ep_square >= 0 && ep_square < 64 ? (ep_square ^ flip) : tb_no_square;
  return index | (static_cast<uint64_t>(ep) << ep_shift);
}

bool tb_catalogue_unpack(int32_t table, uint64_t index, tb_position& position) {
  if (!table_valid(table)) return false;
  const uint32_t ep = static_cast<uint32_t>((index >> ep_shift) & 127);
  // Checked before anything is written, so a refused index leaves the position untouched.
  if (ep > tb_no_square) return false;
  position.ep_square = ep;
  const uint8_t* pair = catalogue.pair_of_table[table - 1];
  int shift = 0;
  for (int colour = 0; colour < 2; ++colour) {
    const side_material& side = catalogue.sides[pair[colour]];
    uint32_t* squares = position.squares[colour];
    uint8_t* types = position.types[colour];
    int man = 0;
    const auto place = [&](int type) {
      squares[man] = static_cast<uint32_t>((index >> shift) & 63);
      types[man++] = static_cast<uint8_t>(type);
      shift += 6;
    };
    place(tb_type_king);
    for (int kind = 0; kind < kind_count; ++kind) {
      for (int k = 0; k < side.count[kind]; ++k) place(kind_types[kind]);
    }
    // A side has at most four men, so the end mark fits in the fifth element.
    squares[man] = tb_no_square;
    types[man] = 0;
  }
  return true;
}

int32_t tb_access_table_number(const int32_t counts[10]) {
  return tb_catalogue_table_number(counts);
}

tb_index_function tb_access_index(int32_t table, int32_t side) {
  if (!table_valid(table) || (side != 0 && side != 1)) return nullptr;
  return tb_catalogue_pack;
}
