#include "frontend/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/capture.h"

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

TEST(LineWriter, NonBlockingOutputWaitsForTheReader) {
  // 4 KB of pipe against some 40 KB of lines: the writer meets a full pipe
  // many times while the reader is still paused.
  std::string long_text(10000, 'y');
  std::string expected;
  for (int i = 0; i < 2000; ++i) expected += "info line " + std::to_string(i) + "\n";
  expected += long_text + "\nbestmove e2e4\n";
  std::string out = capture_stdout(
      [&] {
        for (int i = 0; i < 2000; ++i) uci_emit_line("info line %d", i);
        uci_emit_line("%s", long_text.c_str());
        uci_emit_line("bestmove e2e4");
      },
      {true, 4096, 100});
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected);
}

namespace {

enum class output_end { reader_closed, reader_closes_while_full, descriptor_closed };

// Writes a line larger than the pipe to a non-blocking standard output whose
// other end goes away as `how` says; exits 0 when the writer gives up, and
// is killed by the alarm when it hangs.
[[noreturn]] void emit_after_output_ends(output_end how) {
  signal(SIGPIPE, SIG_IGN);
  alarm(2);
  int fds[2];
  if (pipe(fds) != 0) std::exit(3);
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  dup2(fds[1], 1);
  close(fds[1]);
  std::thread closer;
  if (how == output_end::reader_closed) close(fds[0]);
  if (how == output_end::reader_closes_while_full)
    closer = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      close(fds[0]);
    });
  if (how == output_end::descriptor_closed) close(1);
  std::string text(200000, 'z');
  uci_emit_line("%s", text.c_str());
  uci_emit_line("readyok");
  if (closer.joinable()) closer.join();
  std::exit(0);
}

}  // namespace

TEST(LineWriter, ClosedOrBrokenOutputEndsTheWriteWithoutWaiting) {
  struct row {
    const char* what;
    output_end how;
  } rows[] = {
      {"reader closed before the write", output_end::reader_closed},
      {"reader closes while the writer waits", output_end::reader_closes_while_full},
      {"standard output closed", output_end::descriptor_closed},
  };
  for (const row& r : rows)
    EXPECT_EXIT(emit_after_output_ends(r.how), testing::ExitedWithCode(0), testing::Eq(""))
        << r.what;
}
