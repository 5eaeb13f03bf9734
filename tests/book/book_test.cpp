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
#include "support/book_fixture.h"

namespace {

constexpr uint64_t start_key = polyglot_start_key;
constexpr uint64_t e4_key = polyglot_e4_key;

uint16_t stored(const char* text, int promotion_bits = 0) { return book_fixture_move(text, promotion_bits); }

class Book : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup_init(); }
  void TearDown() override { book_close(); }
  void write_file(const std::string& bytes) { ASSERT_TRUE(file_.write(bytes)); }
  void open_book(const std::vector<book_fixture_record>& records) {
    ASSERT_TRUE(file_.write(records));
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

  temp_book_file file_;
  const std::string& dir_ = file_.dir();
  const std::string& path_ = file_.path();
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
