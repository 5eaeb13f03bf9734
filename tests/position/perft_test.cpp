// Move-path counts (perft) of the reference positions, standard and
// Chess960, against the counts in tests/data/perft.epd. Every counted move
// is made and taken back, so the counts test making moves on castling, en
// passant and promotion positions, and the move check's legality rules.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "position/make_move.h"
#include "position_helpers.h"

namespace {

struct perft_case {
  std::string fen;
  std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

std::vector<perft_case> read_cases() {
  std::vector<perft_case> cases;
  std::ifstream file(std::string(KOLVAR_TEST_DATA_DIR) + "/perft.epd");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    perft_case c;
    c.fen = line.substr(0, line.find(" ;"));
    std::istringstream fields(line.substr(c.fen.size()));
    std::string field;
    while (std::getline(fields, field, ';')) {
      if (field.rfind("D", 0) == 0) c.counts.push_back(std::stoull(field.substr(field.find(' ') + 1)));
    }
    cases.push_back(c);
  }
  return cases;
}

// With `check`, every board reached is checked against its cells and every
// take-back against the board before the move.
uint64_t perft(board& b, int depth, bool check) {
  const std::vector<move> moves = legal_moves(b);
  if (depth == 1) return moves.size();
  uint64_t nodes = 0;
  for (move m : moves) {
    const uint64_t key = b.key;
    int32_t cells[256];
    std::memcpy(cells, b.cells, sizeof cells);
    take_back_record record;
    move_play(b, record, m);
    if (check) expect_board_consistent(b, "perft");
    nodes += perft(b, depth - 1, check);
    move_take_back(b, record, m);
    if (check) {
      EXPECT_EQ(b.key, key);
      EXPECT_EQ(std::memcmp(cells, b.cells, sizeof cells), 0);
    }
  }
  return nodes;
}

TEST(Perft, ReferenceCountsToDepthTwoWithChecks) {
  const std::vector<perft_case> cases = read_cases();
  ASSERT_GE(cases.size(), 30u);
  scoped_random_psq psq(7);
  for (const perft_case& c : cases) {
    auto b = std::make_unique<board>(board_from(c.fen));
    EXPECT_EQ(perft(*b, 1, true), c.counts.at(0)) << c.fen;
    EXPECT_EQ(perft(*b, 2, true), c.counts.at(1)) << c.fen;
    if (testing::Test::HasFailure()) return;
  }
}

TEST(Perft, ReferenceCountsAtDepthThree) {
  for (const perft_case& c : read_cases()) {
    auto b = std::make_unique<board>(board_from(c.fen));
    EXPECT_EQ(perft(*b, 3, false), c.counts.at(2)) << c.fen;
  }
}

}  // namespace
