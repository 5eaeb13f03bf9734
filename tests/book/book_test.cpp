/*
 * Checks the opening book from two sides: direct calls on the reader, and a whole engine process
 * driven over UCI. The direct tests write small record files through a fixture, open them and
 * compare the picked move with the record that should win by key and weight. The open book is
 * global state (book_file, book_count), so a test closes one book before it opens the next. The
 * later tests read a ready-made book of two games and replay those games to know which move each
 * position must give.
 */
#include "book/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine.h"
#include "frontend/options.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/notation.h"
#include "support/book_fixture.h"
#include "support/engine_process.h"

namespace {

constexpr uint64_t start_key = polyglot_start_key;
constexpr uint64_t e4_key = polyglot_e4_key;

uint16_t stored(const char* text, int promotion_bits = 0) { return book_fixture_move(text, promotion_bits); }

// The engine's start-up runs once for the whole suite, while the book is closed after each test,
// even one that stopped at a failed assertion, so no open file leaks into the next test.
class Book : public testing::Test {
 protected:
  static void SetUpTestSuite() { engine_startup_init(); }
  void TearDown() override { book_close(); }
  void write_file(const std::string& bytes) { ASSERT_TRUE(file_.write(bytes)); }
  // A failed ASSERT in here ends only this helper, not the test that called it; the test goes on
  // with whatever book state is left.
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
  // The text of a castling move depends on the option UCI_Chess960, so tests that compare it need
  // to know the option's current value.
  static std::string text(move m) {
    char buffer[8];
    move_format(m, buffer, sizeof buffer);
    return buffer;
  }

  // Must stay declared before the two references below: members are initialised in order of
  // declaration, and both are bound to what this one returns.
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
  // Two records share the top weight 20, so g1f3 can win only by standing first in the file.
  open_book({{start_key, stored("g1f3"), 20}, {start_key, stored("c2c4"), 20}, {start_key, stored("d2d4"), 5}});
  EXPECT_EQ(text(book_pick_move(start, false)), "g1f3");
}

TEST_F(Book, RandomChoiceFollowsTheWeights) {
  board start = position(start_position_fen);
  open_book({{start_key, stored("a2a3"), 0}, {start_key, stored("d2d4"), 10}, {start_key, stored("e2e4"), 30}});
  // A fixed seed makes the sequence of std::rand repeatable from run to run.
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
  // The weights 0, 10 and 30 sum to 40, so e2e4 is due 30 / 40 = 0.75 of the picks. With 4000
  // picks the standard deviation of that share is about 0.007, which leaves the tolerance of 0.03
  // more than four deviations wide.
  EXPECT_NEAR(e4 / static_cast<double>(picks), 0.75, 0.03);
}

TEST_F(Book, SingleRecordIsFoundBothWays) {
  board start = position(start_position_fen);
  // Foreign keys on both sides of the wanted one: a lookup that stops one record early or late
  // would answer a2a3 or h2h3.
  open_book({{start_key - 5, stored("a2a3"), 1}, {start_key, stored("b1c3"), 1}, {start_key + 9, stored("h2h3"), 1}});
  EXPECT_EQ(text(book_pick_move(start, false)), "b1c3");
  EXPECT_EQ(text(book_pick_move(start, true)), "b1c3");
}

TEST_F(Book, KeysOutsideTheBookGiveNoMove) {
  board start = position(start_position_fen);
  // First the wanted key lies below every record, then, in the second book, above every record, so
  // both ends of the lookup are tried.
  open_book({{start_key + 1, stored("e2e4"), 5}, {start_key + 2, stored("d2d4"), 5}});
  EXPECT_EQ(book_pick_move(start, true), move_none);
  book_close();
  open_book({{start_key - 2, stored("e2e4"), 5}, {start_key - 1, stored("d2d4"), 5}});
  EXPECT_EQ(book_pick_move(start, true), move_none);
}

TEST_F(Book, KeysAboveTwoToTheSixtyThirdCompareUnsigned) {
  board b = position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  ASSERT_EQ(b.key, e4_key);
  // The records ascend as unsigned numbers. Read as signed, the last two keys would be negative
  // and sort before 1, and a search would turn the wrong way for e4_key. The start position is
  // looked up in the same file to show that keys of the lower half are still found.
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
  // Cells count from a1 = 0x44 with 16 to a rank, so g1 is 0x44 + 6. The king must land there and
  // not on h1, the square the record names.
  EXPECT_EQ(played.cells[0x4a], white_king);  // g1
  EXPECT_EQ(played.cells[0x49], white_rook);  // f1
}

TEST_F(Book, PromotionsAndIllegalMovesGiveNoMove) {
  board b = position("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  open_book({{b.key, stored("a7a8", 4), 5}});
  EXPECT_EQ(book_pick_move(b, false), move_none);
  book_close();
  board start = position(start_position_fen);
  // The lighter d2d4 is legal, yet it must not step in for the rejected e2e5.
  open_book({{start_key, stored("e2e5"), 5}, {start_key, stored("d2d4"), 1}});
  EXPECT_EQ(book_pick_move(start, false), move_none);  // the heaviest is illegal
}

TEST_F(Book, RecordCountIgnoresAPartialRecord) {
  // Whole records are 16 bytes: 15 bytes make none, 33 make two with one byte over. An empty file
  // still counts as an open book. The filler gives keys of repeated 01 bytes, which do not match
  // the start position.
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
  // A plain blocking open of a fifo for reading waits until a writer comes, and there is none
  // here, so a reader that opened it that way would hang this test.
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
  // Two records take 32 bytes; cutting at 20 leaves the first whole and only 4 of the 8 key bytes
  // of the second. The cut comes after book_open, so the count taken there no longer fits the
  // file.
  ASSERT_EQ(truncate(path_.c_str(), 20), 0);
  // The call runs in a child process, so the exit does not end the test program.
  EXPECT_EXIT(book_pick_move(start, false), testing::ExitedWithCode(1),
              testing::Eq("read_integer(): fgetc(): EOF reached\n"));
}

namespace {

// A book made by another program: Debian's polyglot built it from the two
// games of castling_book.pgn beside it with
//   polyglot make-book -pgn castling_book.pgn -bin castling_book.bin -min-game 1
// Game 1 castles white on the king side and black on the queen side, game 2
// the other way round. Both games are drawn, so every record has the weight
// 1, and every position after the first move holds exactly one record: the
// game's next move. Only the start position holds two (1. e4 and 1. d4).
const std::string tool_book = std::string(KOLVAR_TEST_DATA_DIR) + "/castling_book.bin";
const std::vector<std::vector<std::string>> tool_book_games = {
    {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "d7d6", "d2d3", "c8e6", "b1c3", "d8d7", "a2a3", "e8c8",
     "c1e3"},
    {"d2d4", "d7d5", "b1c3", "g8f6", "c1f4", "e7e6", "d1d2", "f8e7", "e1c1", "e8g8", "e2e3"},
};
// Standard castling text and the king-takes-rook text of the same move.
const std::map<std::string, std::string> king_takes_rook = {
    {"e1g1", "e1h1"}, {"e1c1", "e1a1"}, {"e8g8", "e8h8"}, {"e8c8", "e8a8"}};

std::string chess960_text(const std::string& standard) {
  auto found = king_takes_rook.find(standard);
  return found == king_takes_rook.end() ? standard : found->second;
}

// The squares of a stored move as text, read from its bits alone.
std::string stored_text(uint16_t stored_move) {
  // The origin is in bits 6 to 11 and the destination in bits 0 to 5, each as rank * 8 + file. For
  // e2e4 the squares are 12 and 28: 12 % 8 = 4 gives e, 12 / 8 = 1 gives rank 2. Higher bits are
  // ignored.
  std::string t;
  for (int square : {(stored_move >> 6) & 63, stored_move & 63}) {
    t += static_cast<char>('a' + square % 8);
    t += static_cast<char>('1' + square / 8);
  }
  return t;
}

// The start position with the first `plies` moves of `game` played.
board after(const std::vector<std::string>& game, std::size_t plies) {
  board b;
  board_from_fen(b, start_position_fen);
  for (std::size_t i = 0; i < plies; ++i) {
    take_back_record record;
    // Each move is parsed against the board just before it is played, so the moves have to be
    // taken in order.
    move_play(b, record, move_parse(game[i].c_str(), b));
  }
  return b;
}

}  // namespace

TEST_F(Book, ToolBookStoresTheFourCastlingMovesAsKingTakesRook) {
  const std::vector<book_fixture_record> records = book_fixture_read(tool_book);
  ASSERT_EQ(records.size(), tool_book_games[0].size() + tool_book_games[1].size());
  std::set<uint16_t> moves;
  for (const book_fixture_record& r : records) moves.insert(r.move);
  // Inside this loop stored_text is the map's king-takes-rook string and hides the function of
  // that name.
  for (const auto& [standard, stored_text] : king_takes_rook) {
    EXPECT_EQ(moves.count(stored(stored_text.c_str())), 1u) << stored_text;
    EXPECT_EQ(moves.count(stored(standard.c_str())), 0u) << standard;
  }
}

TEST_F(Book, ToolBookAnswersEachPositionWithItsGamesNextMove) {
  book_open(tool_book.c_str());
  ASSERT_NE(book_file, nullptr);
  // The start position: either first move at random; the best choice is the
  // first of the two equal records in the file.
  const board start = after({}, 0);
  const std::set<std::string> first_moves = {tool_book_games[0][0], tool_book_games[1][0]};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(first_moves.count(text(book_pick_move(start, true))), 1u);
  std::vector<std::string> in_file;
  for (const book_fixture_record& r : book_fixture_read(tool_book))
    if (r.key == polyglot_start_key) in_file.push_back(stored_text(r.move));
  ASSERT_EQ(std::set<std::string>(in_file.begin(), in_file.end()), first_moves);
  EXPECT_EQ(text(book_pick_move(start, false)), in_file[0]);
  for (const std::vector<std::string>& game : tool_book_games) {
    // Starts at 1 because the start position has two records, and runs up to the full length
    // because the position after the last move must have none.
    for (std::size_t ply = 1; ply <= game.size(); ++ply) {
      SCOPED_TRACE(game[0] + " after " + std::to_string(ply) + " plies");
      const board b = after(game, ply);
      if (ply == game.size()) {
        EXPECT_EQ(book_pick_move(b, true), move_none);
        continue;
      }
      const move random_pick = book_pick_move(b, true);
      // With one record for the position, the weighted and the best choice have to agree.
      EXPECT_EQ(book_pick_move(b, false), random_pick);
      EXPECT_EQ(text(random_pick), game[ply]);
      EXPECT_EQ(move_kind(random_pick) == move_kind_castle, king_takes_rook.count(game[ply]) == 1);
      // The option changes only how the same move is written; it is set back at once because the
      // next positions expect standard text.
      option_assign("UCI_Chess960", "true");
      EXPECT_EQ(text(random_pick), chess960_text(game[ply]));
      option_assign("UCI_Chess960", "false");
    }
  }
}

TEST(BookEngine, ToolBookCastlingIsPlayedAndPonderedInTheEnginesNotation) {
  engine_process engine;
  engine.send("setoption name BookFile value " + tool_book);
  engine.send("setoption name OwnBook value true");
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", 20000)) << engine.error_text();
  for (const char* chess960 : {"false", "true"}) {
    engine.send(std::string("setoption name UCI_Chess960 value ") + chess960);
    const bool king_takes = std::string(chess960) == "true";
    for (const std::vector<std::string>& game : tool_book_games) {
      // Stops one short of the end so that game[ply + 1], the expected ponder move, exists.
      for (std::size_t ply = 0; ply + 1 < game.size(); ++ply) {
        if (king_takes_rook.count(game[ply]) == 0) continue;
        std::string position = "position startpos moves";
        // Earlier castling moves are sent in standard text under both settings, so the engine has
        // to accept e1g1 in a move list even with UCI_Chess960 on.
        for (std::size_t i = 0; i < ply; ++i) position += " " + game[i];
        SCOPED_TRACE(position + ", UCI_Chess960 " + chess960);
        engine.send(position);
        engine.send("go depth 3");
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.collect_until([](const std::string& line) { return line.rfind("bestmove", 0) == 0; },
                                         20000, lines))
            << engine.error_text();
        const std::string best = king_takes ? chess960_text(game[ply]) : game[ply];
        const std::string ponder = king_takes ? chess960_text(game[ply + 1]) : game[ply + 1];
        // The book's line comes first: no iteration was searched.
        const std::string& book_line = lines.front();
        // The time varies from run to run, so the line is compared only up to it and, below, from
        // the node count on.
        EXPECT_EQ(book_line.rfind("info depth 1 seldepth 0 score cp 1 time ", 0), 0u) << book_line;
        EXPECT_TRUE(book_line.ends_with(" nodes 0 pv " + best + " " + ponder)) << book_line;
        EXPECT_EQ(lines.back(), "bestmove " + best + " ponder " + ponder);
      }
    }
  }
}
