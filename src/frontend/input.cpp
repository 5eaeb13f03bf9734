#include "frontend/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/util.h"

void input_reader_init(input_reader& reader, int fd) {
  reader.fd = fd;
  reader.start = 0;
  reader.end = 0;
  reader.at_end = false;
}

// Refills an empty buffer with one read; false at end of input.
static bool input_fill(input_reader& reader) {
  if (reader.at_end) return false;
  for (;;) {
    ssize_t got = read(reader.fd, reader.buffer, sizeof reader.buffer);
    if (got > 0) {
      reader.start = 0;
      reader.end = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      reader.at_end = true;
      return false;
    }
    if (errno == EINTR) continue;
    // A non-blocking input with no byte yet has not failed: wait for one.
    int error = errno;
    if ((error == EAGAIN || error == EWOULDBLOCK) && my_fd_wait(reader.fd, POLLIN, -1) >= 0)
      continue;
    my_exit_error("my_file_read_line(): fgets(): %s\n", std::strerror(error));
  }
}

// Consumes the rest of the current line, its line feed included, or
// everything up to the end of input.
static void input_skip_line(input_reader& reader) {
  for (;;) {
    if (reader.start == reader.end && !input_fill(reader)) return;
    const char* from = reader.buffer + reader.start;
    const void* newline = std::memchr(from, '\n', reader.end - reader.start);
    if (newline != nullptr) {
      reader.start += static_cast<std::size_t>(static_cast<const char*>(newline) - from) + 1;
      return;
    }
    reader.start = reader.end;
  }
}

bool my_file_read_line(input_reader& reader, char* buffer, int size) {
  const int room = size - 1;
  int length = 0;
  bool any = false;
  for (;;) {
    if (reader.start == reader.end && !input_fill(reader)) break;
    any = true;
    const char c = reader.buffer[reader.start++];
    if (c == '\n') break;
    if (c == '\r') continue;
    if (length == room) {
      // One character too many: the whole line goes, whatever its length,
      // so that no part of it is read as a command of its own.
      input_skip_line(reader);
      length = 0;
      break;
    }
    buffer[length++] = c;
  }
  if (!any) return false;
  buffer[length] = '\0';
  return true;
}

bool input_pending(input_reader& reader) {
  // End of input counts as pending, so that a polling caller goes on to read and learns of it.
  if (reader.start < reader.end || reader.at_end) return true;
  int events = my_fd_wait(reader.fd, POLLIN, 0);
  return events < 0 || (events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

input_reader& input_stdin() {
  static input_reader reader{0, 0, 0, false, {}};
  return reader;
}

bool uci_poll_input() { return input_pending(input_stdin()); }
