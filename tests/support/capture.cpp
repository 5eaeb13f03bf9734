#include "support/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

// Standard output goes to `fd` while `emit` runs.
void run_redirected(int fd, const std::function<void()>& emit) {
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(fd, 1);
  emit();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

// A temporary file needs no reader thread, so the code under capture may
// fork (a child of a process with more threads may find a lock held for
// ever).
std::string capture_to_file(const std::function<void()>& emit) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  run_redirected(fileno(file), emit);
  std::string captured;
  std::rewind(file);
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) captured.append(chunk, got);
  std::fclose(file);
  return captured;
}

// A real pipe, read concurrently: the output may be larger than it holds.
std::string capture_to_pipe(const std::function<void()>& emit, const capture_pipe& setup) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  if (setup.nonblocking && fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK) != 0)
    throw std::runtime_error("O_NONBLOCK failed");
  if (setup.size > 0 && fcntl(fds[0], F_SETPIPE_SZ, setup.size) < 0)
    throw std::runtime_error("F_SETPIPE_SZ failed");
  std::string captured;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(setup.reader_pause_ms));
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
      captured.append(chunk, static_cast<std::size_t>(got));
  });
  run_redirected(fds[1], emit);
  close(fds[1]);  // the last write end: the reader sees the end
  reader.join();
  close(fds[0]);
  return captured;
}

}  // namespace

std::string capture_stdout(const std::function<void()>& emit, const capture_pipe& setup) {
  const bool plain = !setup.nonblocking && setup.size == 0 && setup.reader_pause_ms == 0;
  return plain ? capture_to_file(emit) : capture_to_pipe(emit, setup);
}

std::vector<std::string> capture_stdout_lines(const std::function<void()>& emit) {
  std::string text = capture_stdout(emit);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
