#include "frontend/output.h"

#include <gtest/gtest.h>

#include <string>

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
