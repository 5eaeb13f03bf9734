#include "support/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

std::string capture_stdout(const std::function<void()>& emit, const capture_pipe& setup) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  if (setup.nonblocking && fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK) != 0)
    throw std::runtime_error("O_NONBLOCK failed");
  if (setup.size > 0 && fcntl(fds[0], F_SETPIPE_SZ, setup.size) < 0)
    throw std::runtime_error("F_SETPIPE_SZ failed");
  int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  std::string captured;
  // Read concurrently: the output may be larger than a pipe holds.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(setup.reader_pause_ms));
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
      captured.append(chunk, static_cast<std::size_t>(got));
  });
  emit();
  dup2(saved, 1);  // closes the last write end, which ends the reader
  close(saved);
  reader.join();
  close(fds[0]);
  return captured;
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
