#include "book/book.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "frontend/util.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/tables.h"

std::FILE* book_file = nullptr;
int64_t book_count = 0;

namespace {

constexpr int record_bytes = 16;

// The move code of a record's move, or 0 when it is not a legal move of the
// position. Promotions are not stored in the format, so they never match.
move book_record_to_move(uint16_t stored, const board& b) {
  char text[8];
  square_format(index64_to_square[(stored >> 6) & 63], text);
  square_format(index64_to_square[stored & 63], text + 2);
  move m = move_parse(text, b);
  return m != move_none && movegen_is_legal(b, m) ? m : move_none;
}

}  // namespace

void book_open(const char* name) {
  // A directory or a FIFO would open too, and then fail at the first lookup
  // or block: only a regular file can be a book.
  struct stat status;
  if (stat(name, &status) != 0 || !S_ISREG(status.st_mode)) return;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return;
  // Every read goes to the file itself, so a book that shrinks while open is
  // noticed at the next lookup instead of being read from a stale buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  if (fseeko(file, 0, SEEK_END) != 0) my_exit_error("book_open(): fseek(): %s\n", std::strerror(errno));
  off_t size = ftello(file);
  if (size < 0) my_exit_error("book_open(): ftell(): %s\n", std::strerror(errno));
  book_file = file;
  book_count = static_cast<int64_t>(size) / record_bytes;
}

void book_close() {
  if (book_file != nullptr && std::fclose(book_file) != 0)
    my_exit_error("book_close(): fclose(): %s\n", std::strerror(errno));
  book_file = nullptr;
  book_count = 0;
}

uint64_t read_integer(int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    int c = std::fgetc(book_file);
    if (c == EOF) {
      if (std::ferror(book_file)) my_exit_error("read_integer(): fgetc(): %s\n", std::strerror(errno));
      my_exit_error("read_integer(): fgetc(): EOF reached\n");
    }
    value = (value << 8) | static_cast<uint64_t>(c);
  }
  return value;
}

void read_entry(book_record& record, int64_t index) {
  if (fseeko(book_file, static_cast<off_t>(index) * record_bytes, SEEK_SET) != 0)
    my_exit_error("read_entry(): fseek(): %s\n", std::strerror(errno));
  record.key = read_integer(8);
  record.move = static_cast<uint16_t>(read_integer(2));
  record.weight = static_cast<uint16_t>(read_integer(2));
  record.learn_high = static_cast<uint16_t>(read_integer(2));
  record.learn_low = static_cast<uint16_t>(read_integer(2));
}

int64_t book_lower_bound(uint64_t key) {
  int64_t lo = 0;
  int64_t hi = book_count - 1;
  book_record record;
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    read_entry(record, mid);
    if (key > record.key)
      lo = mid + 1;
    else
      hi = mid;
  }
  read_entry(record, lo);
  return record.key == key ? lo : book_count;
}

move book_pick_move(const board& b, bool random) {
  if (book_file == nullptr || book_count == 0) return move_none;
  int64_t index = book_lower_bound(b.key);
  if (index == book_count) return move_none;
  uint16_t chosen = 0;
  int64_t score = 0;  // a damaged book can hold many records of one key
  book_record record;
  for (; index < book_count; ++index) {
    read_entry(record, index);
    if (record.key != b.key) break;
    if (random) {
      score += record.weight;
      if (my_random_below(score) < record.weight) chosen = record.move;
    } else if (record.weight > score) {
      chosen = record.move;
      score = record.weight;
    }
  }
  if (chosen == 0) return move_none;
  return book_record_to_move(chosen, b);
}
