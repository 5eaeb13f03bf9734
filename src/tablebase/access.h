// The tablebase access layer: the six operations the binding calls. It
// finds the tables in a list of directories, gives the tables a cache,
// numbers the materials it knows, turns the men's squares into an index and
// probes the position behind an index.
//
// Two builds provide it: one over the Gaviota probing library, and one that
// finds no tables when the library is not installed. The catalogue of
// materials and the index packing (tablebase/catalogue.cpp) serve both.
//
// Result codes, from the side to move's point of view:
//   32767 - n   the side to move mates in n moves (n >= 1)
//   n + 1 - 32767   the side to move is mated in n moves (n >= 0)
//   0           draw
//   32767       no value
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t tb_result_unknown = 32767;

// Index function of a table: (first colour's square array, second colour's
// square array, en-passant square 0..63 or 64, invert flag) -> index.
// A square array holds the types of the colour's men in entries 0 to 3 (0
// after the last) and the 0..63 squares of its men of type t in entries 4t
// to 4t + 3; types are pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6.
using tb_index_function = uint64_t (*)(const int32_t* first, const int32_t* second,
                                       int32_t ep_square, int32_t invert);

// Registers the tables found in the directories of the list (separated by
// "," or ";") and returns the largest number of men among them, 0 when none.
int32_t tb_access_init(const char* directories);
// True when the layer keeps its cache in the buffer the binding hands it;
// false when it allocates the cache itself and takes only the size, so that
// the binding allocates no buffer (the memory would be held twice).
bool tb_access_cache_in_buffer();
// Gives the tables a cache of `size` bytes; false when it cannot (size 0,
// or no memory for it).
bool FTbSetCacheSize(void* buffer, std::size_t size);
// The table number of a material given as ten counts (white pawns, knights,
// bishops, rooks, queens, then black's): positive for a catalogue entry,
// minus the entry's number when it matches with the colours exchanged, 0
// when the catalogue has none.
int32_t tb_access_table_number(const int32_t counts[10]);
// True when the table was found for that side to move (0 white, 1 black).
bool tb_access_side_registered(int32_t table, int32_t side);
// The index function of a table for a side to move; null for no table.
tb_index_function tb_access_index(int32_t table, int32_t side);
// The result code of the position behind `index`, with `side` to move.
int32_t tb_access_probe(int32_t table, int32_t side, uint64_t index);
// How many times this process has called the library's probe functions:
// for the checks of tb_access_init and for tb_access_probe.
uint64_t tb_access_probe_count();
