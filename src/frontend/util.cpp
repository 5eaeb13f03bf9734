/*
 * Provides the allocation, text, waiting, parsing and random helpers used across the program.
 * Running out of memory ends the process through my_exit_error, so callers of my_malloc and the
 * text copies need no null check. The number parsers never report an error: they clamp or return
 * what they have read so far.
 */
#include "frontend/util.h"

#include <poll.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

void* my_malloc(std::size_t size) {
  // malloc(0) may return null, which would look like a failure, so one byte is requested instead.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) my_exit_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
  return block;
}

int my_fd_wait(int fd, short events, int timeout_ms) {
  pollfd request{fd, events, 0};
  int ready;
  do {
    ready = poll(&request, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  // The result may carry POLLHUP or POLLERR even though they were not requested, so callers should
  // test individual bits.
  return ready > 0 ? request.revents : 0;
}

void my_exit_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::exit(1);
}

char* text_clone(const char* text) {
  std::size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(my_malloc(size));
  std::memcpy(copy, text, size);
  return copy;
}

void text_assign(char** slot, const char* text) {
  // Copies before freeing, so `text` may point into the string that `slot` still holds.
  char* copy = text_clone(text);
  std::free(*slot);
  *slot = copy;
}

bool text_equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool text_equal_nocase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // The casts are needed because tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  // Both must end together; otherwise "Hash" would equal "HashFile".
  return *a == '\0' && *b == '\0';
}

bool text_has_prefix(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int64_t my_parse_int64(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // Accumulate toward the sign so that INT64_MIN itself is reachable.
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    int digit = *text - '0';
    if (negative) {
      // Tests before multiplying, since signed overflow is undefined. At -922337203685477580 a
      // digit 8 still fits and gives INT64_MIN, while a 9 saturates.
      if (value < (INT64_MIN + digit) / 10) return INT64_MIN;
      value = value * 10 - digit;
    } else {
      if (value > (INT64_MAX - digit) / 10) return INT64_MAX;
      value = value * 10 + digit;
    }
  }
  return value;
}

int my_parse_int(const char* text) {
  // Parsing in 64 bits first lets "3000000000" clamp to INT_MAX instead of wrapping.
  int64_t value = my_parse_int64(text);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void my_random_seed() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

int64_t my_random_below(int64_t n) {
  if (n <= 0) return 0;
  // Fifteen random bits, whatever RAND_MAX is, scaled onto 0..n-1.
  int r = std::rand() & 0x7fff;
  // The factor stays below 1, so n itself is never reached: with n = 100, r = 16384 gives 50 and r
  // = 32767 gives 99.
  return static_cast<int64_t>(r * (1.0 / 32768.0) * static_cast<double>(n));
}
