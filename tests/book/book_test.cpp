#include "book/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/notation.h"

namespace {

// Published Polyglot keys of the start position and of 1. e4.
constexpr uint64_t start_key = 0x463b96181691fc9cULL;
constexpr uint64_t e4_key = 0x823c9b50fd114196ULL;

// The stored move of a text such as "e2e4" (origin bits 6-11, destination 0-5).
uint16_t stored(const char* text, int promotion_bits = 0) {
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to = (text[2] - 'a') + 8 * (text[3] - '1');
  return static_cast<uint16_t>(promotion_bits << 12 | from << 6 | to);
}

struct fixture_record {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

std::string fixture_bytes(const std::vector<fixture_record>& records) {
  std::string bytes;
  for (const fixture_record& r : records) {
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(r.key >> shift));
    bytes.push_back(static_cast<char>(r.move >> 8));
    bytes.push_back(static_cast<char>(r.move));
    bytes.push_back(static_cast<char>(r.weight >> 8));
    bytes.push_back(static_cast<char>(r.weight));
    bytes.append(4, '\0');
  }
  return bytes;
}

class Book : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup_init(); }
  void SetUp() override {
    char pattern[] = "/tmp/kolvar-book-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/book.bin";
  }
  void TearDown() override {
    book_close();
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  void write_file(const std::string& bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  void open_book(const std::vector<fixture_record>& records) {
    write_file(fixture_bytes(records));
    book_open(path_.c_str());
    ASSERT_NE(book_file, nullptr);
  }
  static board position(const char* fen) {
    board b;
    board_from_fen(b, fen);
    return b;
  }
  static std::string text(move m) {
    char buffer[8];
    move_format(m, buffer, sizeof buffer);
    return buffer;
  }

  std::string dir_;
  std::string path_;
};

}  // namespace

TEST_F(Book, BestChoiceTakesTheHeaviestAndTheFirstOfEquals) {
  board start = position(start_position_fen);
  ASSERT_EQ(start.key, start_key);
  open_book({{start_key, stored("a2a3"), 0}, {start_key, stored("d2d4"), 10}, {start_key, stored("e2e4"), 30}});
  EXPECT_EQ(text(book_pick_move(start, false)), "e2e4");
  book_close();
  open_book({{start_key, stored("g1f3"), 20}, {start_key, stored("c2c4"), 20}, {start_key, stored("d2d4"), 5}});
  EXPECT_EQ(text(book_pick_move(start, false)), "g1f3");
}

TEST_F(Book, RandomChoiceFollowsTheWeights) {
  board start = position(start_position_fen);
  open_book({{start_key, stored("a2a3"), 0}, {start_key, stored("d2d4"), 10}, {start_key, stored("e2e4"), 30}});
  std::srand(2024);
  int d4 = 0, e4 = 0;
  const int picks = 4000;
  for (int i = 0; i < picks; ++i) {
    std::string t = text(book_pick_move(start, true));
    ASSERT_NE(t, "a2a3");
    d4 += t == "d2d4";
    e4 += t == "e2e4";
  }
  EXPECT_EQ(d4 + e4, picks);
  EXPECT_NEAR(e4 / static_cast<double>(picks), 0.75, 0.03);
}

TEST_F(Book, SingleRecordIsFoundBothWays) {
  board start = position(start_position_fen);
  open_book({{start_key - 5, stored("a2a3"), 1}, {start_key, stored("b1c3"), 1}, {start_key + 9, stored("h2h3"), 1}});
  EXPECT_EQ(text(book_pick_move(start, false)), "b1c3");
  EXPECT_EQ(text(book_pick_move(start, true)), "b1c3");
}

TEST_F(Book, KeysOutsideTheBookGiveNoMove) {
  board start = position(start_position_fen);
  open_book({{start_key + 1, stored("e2e4"), 5}, {start_key + 2, stored("d2d4"), 5}});
  EXPECT_EQ(book_pick_move(start, true), move_none);
  book_close();
  open_book({{start_key - 2, stored("e2e4"), 5}, {start_key - 1, stored("d2d4"), 5}});
  EXPECT_EQ(book_pick_move(start, true), move_none);
}

TEST_F(Book, KeysAboveTwoToTheSixtyThirdCompareUnsigned) {
  board b = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  ASSERT_EQ(b.key, e4_key);
  open_book({{1, stored("a2a3"), 1},
             {start_key, stored("e2e4"), 1},
             {0x7fffffffffffffffULL, stored("a2a4"), 1},
             {e4_key, stored("e7e5"), 1},
             {0xffffffffffffffffULL, stored("h2h4"), 1}});
  EXPECT_EQ(text(book_pick_move(b, false)), "e7e5");
  EXPECT_EQ(text(book_pick_move(position(start_position_fen), false)), "e2e4");
}

TEST_F(Book, StoredCastlingIsTheKingTakingItsRook) {
  board b = position("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
  open_book({{b.key, stored("e1h1"), 1}});
  move m = book_pick_move(b, false);
  EXPECT_EQ(move_kind(m), move_kind_castle);
  board played = b;
  take_back_record record;
  move_play(played, record, m);
  EXPECT_EQ(played.cells[0x4a], white_king);  // g1
  EXPECT_EQ(played.cells[0x49], white_rook);  // f1
}

TEST_F(Book, PromotionsAndIllegalMovesGiveNoMove) {
  board b = position("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  open_book({{b.key, stored("a7a8", 4), 5}});
  EXPECT_EQ(book_pick_move(b, false), move_none);
  book_close();
  board start = position(start_position_fen);
  open_book({{start_key, stored("e2e5"), 5}, {start_key, stored("d2d4"), 1}});
  EXPECT_EQ(book_pick_move(start, false), move_none);  // the heaviest is illegal
}

TEST_F(Book, RecordCountIgnoresAPartialRecord) {
  for (std::size_t size : {0u, 15u, 16u, 33u}) {
    write_file(std::string(size, '\x01'));
    book_open(path_.c_str());
    ASSERT_NE(book_file, nullptr) << size;
    EXPECT_EQ(book_count, static_cast<int64_t>(size / 16)) << size;
    EXPECT_EQ(book_pick_move(position(start_position_fen), true), move_none);
    book_close();
    EXPECT_EQ(book_count, 0);
  }
}

TEST_F(Book, WhatIsNotARegularFileIsNoBook) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {dir_ + "/missing.bin", dir_, std::string("/dev/null"), fifo}) {
    book_open(name.c_str());
    EXPECT_EQ(book_file, nullptr) << name;
    EXPECT_EQ(book_count, 0) << name;
    EXPECT_EQ(book_pick_move(position(start_position_fen), true), move_none);
  }
  unlink(fifo.c_str());
}

TEST_F(Book, FileTruncatedWhileOpenIsFatal) {
  board start = position(start_position_fen);
  open_book({{start_key, stored("e2e4"), 5}, {start_key + 1, stored("d2d4"), 5}});
  ASSERT_EQ(truncate(path_.c_str(), 20), 0);
  EXPECT_EXIT(book_pick_move(start, false), testing::ExitedWithCode(1),
              testing::Eq("read_integer(): fgetc(): EOF reached\n"));
}
