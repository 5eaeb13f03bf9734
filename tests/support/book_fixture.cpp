/*
 * Turns records into the bytes of a book file, writes them and reads them back, with one fixed
 * layout on both sides whatever the machine's own byte order.
 */
#include "support/book_fixture.h"

#include <cstdio>

uint16_t book_fixture_move(const char* text, int promotion_bits) {
  // Squares count from a1 = 0, file first: "e2e4" gives from 4 + 8 * 1 = 12 and to 4 + 8 * 3 = 28,
  // stored as 12 << 6 | 28 = 796. The text needs at least four characters.
  const int from = (text[0] - 'a') + 8 * (text[1] - '1');
  const int to = (text[2] - 'a') + 8 * (text[3] - '1');
  return static_cast<uint16_t>(promotion_bits << 12 | from << 6 | to);
}

std::string book_fixture_bytes(const std::vector<book_fixture_record>& records) {
  std::string bytes;
  for (const book_fixture_record& r : records) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(r.key >> shift));
    bytes.push_back(static_cast<char>(r.move >> 8));
    bytes.push_back(static_cast<char>(r.move));
    bytes.push_back(static_cast<char>(r.weight >> 8));
    bytes.push_back(static_cast<char>(r.weight));
    bytes.append(4, '\0');
  }
  return bytes;
}

std::vector<book_fixture_record> book_fixture_read(const std::string& path) {
  std::vector<book_fixture_record> records;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return records;
  unsigned char bytes[16];
  // Moves the earlier bytes up before adding the next, so 0x03 0x1c reads as 0x031c.
  auto field = [&](int at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
    return value;
  };
  while (std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes)
    records.push_back({field(0, 8), static_cast<uint16_t>(field(8, 2)), static_cast<uint16_t>(field(10, 2))});
  std::fclose(file);
  return records;
}

bool temp_book_file::write(const std::string& bytes) const {
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and an error that shows only at the final flush
  // counts as failure.
  return std::fclose(file) == 0 && written;
}
