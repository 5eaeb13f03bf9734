#include "frontend/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Runs `emit` with standard output redirected into a pipe and returns what
// it wrote.
template <typename F>
std::string capture_stdout(F emit) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  int saved = dup(1);
  dup2(fds[1], 1);
  close(fds[1]);
  std::string captured;
  std::thread reader([&] {
    char chunk[4096];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;)
      captured.append(chunk, static_cast<std::size_t>(got));
  });
  emit();
  dup2(saved, 1);  // closes the last write end, ending the reader
  close(saved);
  reader.join();
  close(fds[0]);
  return captured;
}

}  // namespace

TEST(LineWriter, FormatsAndAppendsNewline) {
  EXPECT_EQ(capture_stdout([] { uci_emit_line("info depth %d nodes %lld", 5, 123456789012LL); }),
            "info depth 5 nodes 123456789012\n");
  EXPECT_EQ(capture_stdout([] { uci_emit_line("readyok"); }), "readyok\n");
}

TEST(LineWriter, LongLinesAreWrittenWhole) {
  for (std::size_t size : {4094u, 4095u, 4096u, 100000u}) {
    std::string text(size, 'x');
    std::string out = capture_stdout([&] { uci_emit_line("default %s end", text.c_str()); });
    EXPECT_EQ(out, "default " + text + " end\n") << size;
  }
  // After a long line the writer still formats short ones correctly.
  EXPECT_EQ(capture_stdout([] { uci_emit_line("uciok"); }), "uciok\n");
}
