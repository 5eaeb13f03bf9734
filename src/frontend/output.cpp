#include "frontend/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/util.h"

namespace {

// Lines are formatted into a 4096-byte buffer; a longer line (only "uci" after
// a very long option value) moves to a heap buffer that is kept for reuse.
char line_fixed[4096];
char* line_buffer = line_fixed;
std::size_t line_capacity = sizeof line_fixed;

void line_reserve(std::size_t size) {
  if (size <= line_capacity) return;
  char* grown = static_cast<char*>(my_malloc(size));
  if (line_buffer != line_fixed) std::free(line_buffer);
  line_buffer = grown;
  line_capacity = size;
}

void write_all(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = write(1, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      // A non-blocking output whose pipe is full: wait for room rather than
      // lose the line. A reader that goes away meanwhile wakes the wait and
      // the next write reports the closed pipe.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && my_fd_wait(1, POLLOUT, -1) >= 0) continue;
      return;  // a closed interface ends the engine through its input instead
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void uci_emit_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(line_buffer, line_capacity, format, args);
  va_end(args);
  if (length < 0) length = 0;
  std::size_t needed = static_cast<std::size_t>(length) + 2;  // newline and terminator
  if (needed > line_capacity) {
    line_reserve(needed);
    std::vsnprintf(line_buffer, line_capacity, format, again);
  }
  va_end(again);
  line_buffer[length] = '\n';
  write_all(line_buffer, static_cast<std::size_t>(length) + 1);
}
