// Captures what a piece of code writes to standard output (file descriptor 1).
#pragma once

#include <functional>
#include <string>
#include <vector>

std::string capture_stdout(const std::function<void()>& emit);
// The captured text split into lines, without their newlines.
std::vector<std::string> capture_stdout_lines(const std::function<void()>& emit);
