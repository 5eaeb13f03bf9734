// Line input from a file descriptor through one private buffer, and the
// non-blocking test for waiting input that the search polls.
//
// All reading of the command stream goes through an input_reader: stdio is
// never used on it, so the poll sees exactly what the line reader has not yet
// consumed. Bytes read ahead of the current line stay buffered for the next
// read.
#pragma once

#include <cstddef>

struct input_reader {
  int fd;
  std::size_t start;  // first unread byte in `buffer`
  std::size_t end;    // one past the last byte read from `fd`
  bool at_end;        // the descriptor reported end of input
  char buffer[65536];
};

// Prepares `reader` to read from `fd`.
void input_reader_init(input_reader& reader, int fd);

// Reads one line up to and including its line feed (or the end of input)
// into `buffer` (size >= 1), without the line feed and without any carriage
// return. A line of more than size - 1 characters (carriage returns not
// counted) is read to its end and dropped: it arrives as the empty line.
// False at end of input; a non-blocking descriptor with no byte yet is
// waited for; a read error is fatal.
bool my_file_read_line(input_reader& reader, char* buffer, int size);

// True when a byte is buffered, when the descriptor is readable, hung up or in
// error, or when the test itself fails. Never blocks.
bool input_pending(input_reader& reader);

// The process's standard input.
input_reader& input_stdin();

// True when a command line is (or may be) waiting on standard input.
bool uci_poll_input();
