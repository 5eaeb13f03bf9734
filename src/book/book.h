// The opening book: a Polyglot book file (16-byte big-endian records sorted
// by key: key, move, weight, learn) read record by record with a seek for
// each, never loaded. The board's position key is the book key.
#pragma once

#include <cstdint>
#include <cstdio>

#include "position/types.h"

struct board;

struct book_record {
  uint64_t key;
  uint16_t move;    // bits 0-5 destination, 6-11 origin (0..63); castling as king takes rook
  uint16_t weight;  // 0: never chosen
  uint16_t learn_high;
  uint16_t learn_low;
};

extern std::FILE* book_file;  // null when no book is open
extern int64_t book_count;    // records in the open book

// Opens the named book; anything but a readable regular file means no book.
void book_open(const char* name);
void book_close();
// Reads `bytes` (at most 8) big-endian bytes at the current file position.
uint64_t read_integer(int bytes);
void read_entry(book_record& record, int64_t index);
// The first record holding `key`, or book_count when none does.
int64_t book_lower_bound(uint64_t key);
// A legal book move for the position (weighted random choice, or the first
// of the heaviest records), or 0. The board is not changed.
move book_pick_move(const board& b, bool random);
