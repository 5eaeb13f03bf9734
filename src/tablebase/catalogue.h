// The catalogue of tablebase materials and the index of a probe position.
//
// A side's material is its king and up to three more men; the catalogue
// orders the 56 such materials from the strongest (more men first, then more
// queens, rooks, bishops, knights, pawns) and numbers every pair of them
// once, the stronger side as the first colour: 1596 tables. A material whose
// stronger side is black matches its table with the colours exchanged.
//
// The index of a position holds the 0..63 squares of its men, six bits
// each, in the catalogue's colours (first colour first), each colour's men
// from the king down to its pawns, and the en-passant square (64 for none)
// in bits 48 to 54. With the colours exchanged the board is also mirrored
// rank for rank, so that pawns keep their direction of travel.
#pragma once

#include <cstddef>
#include <cstdint>

// Man types shared with the binding's square arrays.
constexpr int tb_type_pawn = 1;
constexpr int tb_type_knight = 2;
constexpr int tb_type_bishop = 3;
constexpr int tb_type_rook = 4;
constexpr int tb_type_queen = 5;
constexpr int tb_type_king = 6;

constexpr int tb_no_square = 64;
constexpr int tb_side_material_count = 56;
constexpr int tb_table_count = 1596;
constexpr int tb_side_men_limit = 4;

// The men of an unpacked position, in the catalogue's colours: per colour
// the types and squares from the king down to the pawns, each list ended by
// type 0 and square 64.
struct tb_position {
  uint32_t squares[2][tb_side_men_limit + 1];
  uint8_t types[2][tb_side_men_limit + 1];
  uint32_t ep_square;  // 0..63, or 64 for none
};

// The signed table number of ten material counts (tb_access_table_number).
int32_t tb_catalogue_table_number(const int32_t counts[10]);
// Men of a table, kings included; 0 when the number is no table.
int32_t tb_catalogue_men(int32_t table);
// The signed table number of a file-name stem such as "kqkr" (white's
// king and men, then black's); 0 when the stem names no catalogue material.
// Every order of the same men gives the same number.
int32_t tb_catalogue_table_of_name(const char* stem, std::size_t length);
// Room for a table's name and its terminating zero.
constexpr int tb_catalogue_name_size = 2 * tb_side_men_limit + 1;
// The catalogue's one spelling of a table, "kqkr": the first colour's king
// and men from the queens down to the pawns, then the second colour's; false
// (and `name` empty) when the number is no table.
bool tb_catalogue_name(int32_t table, char (&name)[tb_catalogue_name_size]);
// The index of a position (a tb_index_function).
uint64_t tb_catalogue_pack(const int32_t* first, const int32_t* second, int32_t ep_square,
                           int32_t invert);
// The men of `table` placed from `index`; false when the number is no table
// or the index holds no valid en-passant field.
bool tb_catalogue_unpack(int32_t table, uint64_t index, tb_position& position);
