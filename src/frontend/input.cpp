/*
 * Serves lines out of a buffer that is refilled by a plain read only when empty, so one read may
 * supply several lines. input_pending looks at the same buffer before asking the descriptor, which
 * keeps lines already fetched from being missed.
 */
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

bool my_file_read_line(input_reader& reader, char* buffer, int size) {
  int length = 0;
  while (length < size - 1) {
    if (reader.start == reader.end && !input_fill(reader)) break;
    char c = reader.buffer[reader.start++];
    buffer[length++] = c;
    if (c == '\n') break;
  }
  // A last line without a line feed is still delivered; the next call then reports the end.
  if (length == 0 && size > 1) return false;
  int out = 0;
  for (int i = 0; i < length && buffer[i] != '\n'; ++i) {
    if (buffer[i] != '\r') buffer[out++] = buffer[i];
  }
  if (size > 0) buffer[out] = '\0';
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
