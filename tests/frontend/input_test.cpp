#include "frontend/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A reader on the read end of a fresh pipe, with the write end at hand.
class PipeInput : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    reader_ = std::make_unique<input_reader>();
    input_reader_init(*reader_, fds_[0]);
  }
  void TearDown() override {
    close(fds_[0]);
    close_writer();
  }
  void write_text(const std::string& text) {
    ASSERT_EQ(write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void close_writer() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  std::string read_line(bool* ok = nullptr) {
    bool got = my_file_read_line(*reader_, line_, sizeof line_);
    if (ok != nullptr) *ok = got;
    return got ? std::string(line_) : std::string();
  }

  int fds_[2] = {-1, -1};
  std::unique_ptr<input_reader> reader_;
  char line_[65536];
};

}  // namespace

TEST_F(PipeInput, OpenEmptyPipeIsNotPending) { EXPECT_FALSE(input_pending(*reader_)); }

TEST_F(PipeInput, OneWaitingByteIsPending) {
  write_text("s");
  EXPECT_TRUE(input_pending(*reader_));
}

TEST_F(PipeInput, ClosedWriterIsPendingAndReadsAsEndOfInput) {
  close_writer();
  EXPECT_TRUE(input_pending(*reader_));
  bool ok = true;
  read_line(&ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(input_pending(*reader_));
}

TEST_F(PipeInput, LinesReadAheadStayBuffered) {
  write_text("stop\nisready\nquit\n");
  EXPECT_EQ(read_line(), "stop");
  EXPECT_TRUE(input_pending(*reader_));
  EXPECT_EQ(read_line(), "isready");
  EXPECT_EQ(read_line(), "quit");
  EXPECT_FALSE(input_pending(*reader_));
}

TEST_F(PipeInput, CarriageReturnsAreDroppedAnywhere) {
  write_text("isready\r\nis\rready\n\r\n");
  EXPECT_EQ(read_line(), "isready");
  EXPECT_EQ(read_line(), "isready");
  EXPECT_EQ(read_line(), "");
}

TEST_F(PipeInput, LastLineWithoutNewlineIsDeliveredBeforeTheEnd) {
  write_text("quit");
  close_writer();
  bool ok = false;
  EXPECT_EQ(read_line(&ok), "quit");
  EXPECT_TRUE(ok);
  read_line(&ok);
  EXPECT_FALSE(ok);
}

TEST_F(PipeInput, LineOfMoreThan65535CharactersIsDroppedWhole) {
  const std::string full(65535, 'a');
  // The room with carriage returns at its start, two in its middle and one
  // before its last character.
  std::string returns_inside = full;
  for (const std::size_t at : {65534, 30000, 30000, 0}) returns_inside.insert(at, 1, '\r');
  struct row {
    const char* what;
    std::string line;  // sent with a line feed, followed by "isready"
    std::string read;  // what the reader delivers for it
  } rows[] = {
      {"exactly the room", full, full},
      {"the room and carriage returns", full + "\r\r", full},
      {"the room with carriage returns inside", returns_inside, full},
      {"one character more", full + "b", ""},
      {"a command after the room", full + "quit", ""},
      {"far longer than the reader's buffer", std::string(300000, 'c') + "quit", ""},
  };
  for (const row& r : rows) {
    // The lines are larger than a pipe holds: write them from a second
    // thread, and read until "isready" so that a reader that cuts the line
    // into pieces lets the writer finish too.
    std::thread writer([&] { write_text(r.line + "\nisready\n"); });
    std::vector<std::string> lines;
    while (lines.size() < 16 && (lines.empty() || lines.back() != "isready")) lines.push_back(read_line());
    writer.join();
    ASSERT_EQ(lines.size(), 2u) << r.what;
    EXPECT_EQ(lines[0].size(), r.read.size()) << r.what;
    EXPECT_TRUE(lines[0] == r.read) << r.what;
    EXPECT_FALSE(input_pending(*reader_)) << r.what;
  }
}

TEST_F(PipeInput, OverlongLineCutByTheEndOfInputIsDropped) {
  std::thread writer([&] {
    write_text(std::string(70000, 'a') + "quit");
    close_writer();
  });
  bool ok = false;
  EXPECT_EQ(read_line(&ok), "");
  EXPECT_TRUE(ok);
  read_line(&ok);
  EXPECT_FALSE(ok);
  writer.join();
}

TEST_F(PipeInput, NonBlockingReaderDropsAnOverlongLineThatComesInPieces) {
  ASSERT_EQ(fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK), 0);
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  std::thread writer([&] {
    pause();
    write_text(std::string(40000, 'a'));
    pause();
    write_text(std::string(40000, 'b'));
    pause();
    write_text("quit\nisr");
    pause();
    write_text("eady\n");
  });
  EXPECT_EQ(read_line(), "");
  EXPECT_EQ(read_line(), "isready");
  writer.join();
}

TEST_F(PipeInput, NonBlockingReaderWaitsForBytesThatComeLater) {
  ASSERT_EQ(fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK), 0);
  EXPECT_FALSE(input_pending(*reader_));
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  // Nothing yet at the first read, then a line broken in two by a pause.
  std::thread writer([&] {
    pause();
    write_text("isr");
    pause();
    write_text("eady\r\n");
    pause();
    write_text("quit\n");
    close_writer();
  });
  EXPECT_EQ(read_line(), "isready");
  EXPECT_EQ(read_line(), "quit");
  bool ok = true;
  read_line(&ok);
  EXPECT_FALSE(ok);
  writer.join();
}

TEST(InputReader, ReadErrorIsFatal) {
  // Reading a directory fails with EISDIR: a real error, not a wait. A
  // reader that waited instead would be ended by the alarm.
  EXPECT_EXIT(
      {
        alarm(2);
        input_reader reader;
        input_reader_init(reader, open("/", O_RDONLY | O_DIRECTORY));
        char line[16];
        my_file_read_line(reader, line, sizeof line);
      },
      testing::ExitedWithCode(1), testing::Eq("my_file_read_line(): fgets(): Is a directory\n"));
}
