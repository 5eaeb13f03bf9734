// Polyglot book files made by the tests: 16-byte big-endian records of key,
// move, weight and an unused learn value, written into a fresh temporary
// directory that goes away with its owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

// Published Polyglot keys of the start position and of 1. e4.
constexpr uint64_t polyglot_start_key = 0x463b96181691fc9cULL;
constexpr uint64_t polyglot_e4_key = 0x823c9b50fd114196ULL;

struct book_fixture_record {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// The stored move of a text such as "e2e4" (origin bits 6-11, destination
// bits 0-5), with `promotion_bits` in bits 12-14.
uint16_t book_fixture_move(const char* text, int promotion_bits = 0);
std::string book_fixture_bytes(const std::vector<book_fixture_record>& records);
// The records of a book file in file order (a partial last record is
// dropped); empty when the file cannot be read.
std::vector<book_fixture_record> book_fixture_read(const std::string& path);

// The file "book.bin" in a scratch directory of its own.
class temp_book_file {
 public:
  temp_book_file() : dir_("book"), path_(dir_.path() + "/book.bin") {}

  const std::string& dir() const { return dir_.path(); }
  const std::string& path() const { return path_; }
  // Replaces the file's contents; false when it cannot be written.
  bool write(const std::string& bytes) const;
  bool write(const std::vector<book_fixture_record>& records) const { return write(book_fixture_bytes(records)); }

 private:
  scratch_dir dir_;
  std::string path_;
};
