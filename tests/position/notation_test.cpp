// Square and move text: reading against a board (castling written both
// ways, en passant, promotion letters), writing with and without
// UCI_Chess960, the PV line and its bound, and the move-code predicates.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "position/notation.h"
#include "position_helpers.h"

namespace {

// Sets UCI_Chess960 for one scope and restores the default after it.
class scoped_chess960 {
 public:
  // The option is global state that changes what move_format writes, so it holds for every format
  // call until the destructor runs.
  explicit scoped_chess960(bool on) { option_assign("UCI_Chess960", on ? "true" : "false"); }
  // Writes false whatever the value was before, so nesting one scope in another would also end the
  // outer one's true.
  ~scoped_chess960() { option_assign("UCI_Chess960", "false"); }
};

std::string format(move m) {
  // Six bytes hold the longest move text, five characters such as e7e8q, and the terminator.
  char buffer[6];
  EXPECT_TRUE(move_format(m, buffer, sizeof buffer));
  return buffer;
}

TEST(SquareText, ParseAndFormat) {
  struct row {
    const char* text;
    int square;
  };
  // A square code is 16 * (rank + 3) + file + 3, counting both from 1: e4 is 16 * 7 + 8 = 0x78. No
  // square has code 0, so 0 can mean refused text. A trailing blank, an upper-case file and
  // swapped characters are all refused.
  const row rows[] = {{"e4", 0x78}, {"a1", 0x44}, {"h8", 0xbb}, {"h1", 0x4b}, {"a8", 0xb4},
                      {"e4 ", 0},   {"i1", 0},    {"a9", 0},    {"a0", 0},    {"A1", 0},
                      {"e", 0},     {"", 0},      {"4e", 0}};
  for (const row& r : rows) EXPECT_EQ(square_parse(r.text), r.square) << '"' << r.text << '"';
  for (int s : index64_to_square) {
    char text[3];
    // Fatal on failure, because the next line reads the text.
    ASSERT_TRUE(square_format(s, text));
    EXPECT_EQ(square_parse(text), s) << text;
  }
}

TEST(MoveText, ParseAgainstTheBoard) {
  struct row {
    const char* fen;
    const char* text;
    int code;
  };
  const char* start = start_position_fen;
  const char* promotion = "4k3/4P3/8/8/8/8/8/4K3 w - - 0 1";
  // The low six bits are the target and the next six the origin, counted from a1 = 0 to h8 = 63:
  // 0x031c is 12 * 64 + 28, e2 to e4. The top four bits give the kind: 4 castling, 8 to b
  // promotion to N, B, R or Q, c en passant. Castling stores the rook's square as its target, so
  // e1g1 and e1h1 give the same code. 0 means the text was refused.
  const row rows[] = {
      {start, "e2e4", 0x031c},
      {start, "g1f3", (6 << 6) | 21},
      {promotion, "e7e8q", 0xb000 | (52 << 6) | 60},
      {promotion, "e7e8Q", 0xb000 | (52 << 6) | 60},
      {promotion, "e7e8r", 0xa000 | (52 << 6) | 60},
      {promotion, "e7e8B", 0x9000 | (52 << 6) | 60},
      {promotion, "e7e8n", 0x8000 | (52 << 6) | 60},
      {promotion, "e7e8k", 0},
      {promotion, "e7e8", (52 << 6) | 60},  // no letter: a normal move, refused later
      {start, "e2e", 0},
      {start, "e2e9", 0},
      {start, "z2e4", 0},
      // Castling as the king's step and as the king taking its rook.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", 0x4000 | (4 << 6) | 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", 0x4000 | (4 << 6) | 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", 0x4000 | (4 << 6) | 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", 0x4000 | (4 << 6) | 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 0x4000 | (60 << 6) | 63},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 0x4000 | (60 << 6) | 56},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1g1", 0},  // no white rights: no rook square
      {"4k3/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", 0x4000 | (1 << 6) | 0},
      {"4k3/8/8/8/8/8/8/1R1K2R1 w GB - 0 1", "d1g1", 0x4000 | (3 << 6) | 6},
      {"4k3/8/8/8/8/8/8/1R1K2R1 w GB - 0 1", "d1b1", 0x4000 | (3 << 6) | 1},
      // En passant only onto the board's en-passant square.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0xc000 | (36 << 6) | 43},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6", (36 << 6) | 43},
  };
  for (const row& r : rows) {
    // The same text can give different codes on different boards: e5d6 is en passant on one and a
    // normal move on another.
    const board b = board_from(r.fen);
    EXPECT_EQ(move_parse(r.text, b), r.code) << r.text << " on " << r.fen;
  }
}

TEST(MoveText, FormatCastlingByOption) {
  // All five codes hold the king's square and the rook's, here e1 and h1; the king's destination
  // is not stored, so the writer has to derive g1.
  const move standard_short = 0x4000 | (4 << 6) | 7;
  const move standard_long = 0x4000 | (4 << 6) | 0;
  const move black_short = 0x4000 | (60 << 6) | 63;
  const move black_long = 0x4000 | (60 << 6) | 56;
  const move chess960 = 0x4000 | (1 << 6) | 0;
  {
    scoped_chess960 option(false);
    EXPECT_EQ(format(standard_short), "e1g1");
    EXPECT_EQ(format(standard_long), "e1c1");
    EXPECT_EQ(format(black_short), "e8g8");
    EXPECT_EQ(format(black_long), "e8c8");
    // With the option off this still names the rook's square, unlike the castlings from e1 and e8.
    EXPECT_EQ(format(chess960), "b1a1");
  }
  {
    scoped_chess960 option(true);
    EXPECT_EQ(format(standard_short), "e1h1");
    EXPECT_EQ(format(standard_long), "e1a1");
    EXPECT_EQ(format(black_long), "e8a8");
    EXPECT_EQ(format(chess960), "b1a1");
  }
}

TEST(MoveText, FormatOtherMoves) {
  struct row {
    int code;
    const char* text;
  };
  const row rows[] = {
      {0x031c, "e2e4"},
      {move_null, "0000"},
      {move_none, "a1a1"},
      {0xb000 | (52 << 6) | 60, "e7e8q"},
      {0x8000 | (52 << 6) | 60, "e7e8n"},
      {0x8000 | (12 << 6) | 4, "e2e1n"},  // black promotions are lower case too
      {0xb000 | (12 << 6) | 4, "e2e1q"},
      {0x9000 | (49 << 6) | 56, "b7a8b"},
      {0xa000 | (9 << 6) | 0, "b2a1r"},
      {0xc000 | (36 << 6) | 43, "e5d6"},
  };
  for (const row& r : rows) EXPECT_EQ(format(static_cast<move>(r.code)), r.text);

  // The filler shows whether a refused call has written anything.
  char buffer[6] = "xxxxx";
  // e2e4 and its terminator would fit in five bytes, yet the call is refused: the size must allow
  // for a promotion letter whatever the move.
  EXPECT_FALSE(move_format(0x031c, buffer, 5));
  EXPECT_STREQ(buffer, "xxxxx");
}

TEST(MoveText, ReadingWhatWasWrittenGivesTheMoveBack) {
  // Between them these boards allow standard castling, promotions with and without capture, en
  // passant and Chess960 castling.
  for (const char* fen : {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1",
                          "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/8/8/8/8/1R1K2R1 w GB - 0 1"}) {
    board b = board_from(fen);
    for (move m : legal_moves(b)) EXPECT_EQ(move_parse(format(m).c_str(), b), m) << format(m);
  }
}

TEST(PvText, JoinsMovesWithSingleBlanks) {
  // The list ends at the 0 entry; no length is passed.
  const move pv[] = {0x031c, (52 << 6) | 36, (6 << 6) | 21, 0};
  char buffer[pv_text_size];
  ASSERT_TRUE(move_format_line(pv, buffer));
  EXPECT_STREQ(buffer, "e2e4 e7e5 g1f3");
  const move empty[] = {0};
  // An empty line counts as success and gives an empty string.
  ASSERT_TRUE(move_format_line(empty, buffer));
  EXPECT_STREQ(buffer, "");
}

// 255 five-character moves need 1529 bytes; the text stops before the first
// move that does not fit whole, inside a buffer the sanitizers watch.
TEST(PvText, LongLineIsCutBeforeTheFirstMoveThatDoesNotFit) {
  // The two word lengths, five and four characters, put the cut at different offsets in the
  // buffer.
  for (bool promotions : {true, false}) {
    std::vector<move> pv(255, static_cast<move>(promotions ? 0xb000 | (52 << 6) | 60 : 0x031c));
    pv.push_back(0);
    auto buffer = std::make_unique<char[]>(pv_text_size);
    // A line that had to be cut still returns true.
    ASSERT_TRUE(move_format_line(pv.data(), buffer.get()));
    const std::string text(buffer.get());
    const std::string word = promotions ? "e7e8q" : "e2e4";
    // k moves take k * (length + 1) - 1 characters and the terminator.
    const std::size_t whole = pv_text_size / (word.size() + 1);
    EXPECT_LT(text.size(), static_cast<std::size_t>(pv_text_size));
    // The expected count ignores the length of the list, so it holds only while pv_text_size is
    // below 1280, the room for 256 four-character moves at five bytes each.
    EXPECT_EQ(text.size(), whole * (word.size() + 1) - 1);
    std::string expected = word;
    for (std::size_t i = 1; i < whole; ++i) expected += " " + word;
    EXPECT_EQ(text, expected);
  }
}

TEST(MoveCode, Predicates) {
  EXPECT_FALSE(move_is_real(move_none));
  EXPECT_FALSE(move_is_real(move_null));
  EXPECT_TRUE(move_is_real(0x031c));

  const board b = board_from("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  struct row {
    const char* text;
    bool noisy;
  };
  // Noisy covers captures, en passant and every promotion, even a quiet push to b8. An occupied
  // target is not enough to decide: castling e1g1 is coded with h1, where the own rook stands, and
  // is not noisy, while e5d6 is noisy although d6 is empty.
  const row rows[] = {{"e5d6", true},   {"b7b8q", true}, {"b7a8n", true}, {"a1a8", true},
                      {"e1g1", false},  {"e1c1", false}, {"e1e2", false}, {"e5e6", false}};
  for (const row& r : rows) EXPECT_EQ(move_is_noisy(parse_move(b, r.text), b), r.noisy) << r.text;

  // No board is passed, so the colour has to come from the squares: e7 to e8 gives a white piece,
  // e2 to e1 a black one.
  EXPECT_EQ(move_promotion_piece(0xb000 | (52 << 6) | 60), white_queen);
  EXPECT_EQ(move_promotion_piece(0x8000 | (12 << 6) | 4), black_knight);
  EXPECT_EQ(move_promotion_piece(0xa000 | (9 << 6) | 0), black_rook);
  EXPECT_EQ(move_promotion_piece(0x9000 | (49 << 6) | 56), white_bishop);
}

}  // namespace
