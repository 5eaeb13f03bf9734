// Process-wide utilities: checked allocation, the fatal exit, text helpers,
// waiting on a descriptor, decimal parsing and the opening book's random
// numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// A new block of `size` bytes; ends the process when memory runs out.
void* my_malloc(std::size_t size);
// Writes the formatted message to standard error and exits with code 1.
[[noreturn]] void my_exit_error(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// A my_malloc copy of `text`.
char* text_clone(const char* text);
// Frees the text held by `slot` (if any) and stores a copy of `text`.
void text_assign(char** slot, const char* text);
bool text_equal(const char* a, const char* b);
bool text_equal_nocase(const char* a, const char* b);
bool text_has_prefix(const char* text, const char* prefix);

// Waits up to `timeout_ms` (-1: without limit) until `fd` is ready for
// `events` (POLLIN, POLLOUT), has hung up or is in error, retrying after
// signals. The events poll reported (0 when the time ran out), or -1 when
// poll itself failed.
int my_fd_wait(int fd, short events, int timeout_ms);

// Decimal reading with an optional sign after leading blanks; stops at the
// first non-digit, gives 0 without digits and saturates at the type's limits.
int64_t my_parse_int64(const char* text);
// The same reading, saturated to the range of an int.
int my_parse_int(const char* text);

// Seeds the pseudo-random generator from the calendar time.
void my_random_seed();
// A uniform-ish integer in 0..n-1 from a 15-bit random value (0 for n <= 0).
int64_t my_random_below(int64_t n);
