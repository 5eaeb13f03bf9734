// Captures what a piece of code writes to standard output (file descriptor 1).
#pragma once

#include <functional>
#include <string>
#include <vector>

// How the pipe that stands in for standard output is set up. With every
// field at its default the output goes to a temporary file instead, which
// lets the code under capture fork.
struct capture_pipe {
  bool nonblocking = false;  // the writing end has O_NONBLOCK
  int size = 0;              // capacity in bytes; 0 keeps the default
  int reader_pause_ms = 0;   // the reader starts only after this pause
};

std::string capture_stdout(const std::function<void()>& emit, const capture_pipe& setup = {});
// The captured text split into lines, without their newlines.
std::vector<std::string> capture_stdout_lines(const std::function<void()>& emit);
