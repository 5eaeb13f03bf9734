// The whole evaluation: draw value, tempo, clamp, contempt pull, opposite
// bishops, colour and file symmetry over a corpus, incremental against
// fresh boards, and cache independence.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval_fixture.h"
#include "support/engine_process.h"
#include "position/make_move.h"

namespace {

class eval_test : public testing::Test {
 protected:
  void TearDown() override {
    eval_board(start_position_fen, true);
    eval_reset_options();
  }
};

constexpr char start[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(eval_test, start_position_is_worth_the_tempo) {
  // Every term is symmetric; only the side to move's 20 / 10 remains, and
  // all pieces are on (phase 0).
  EXPECT_EQ(eval_fen(start), 20);
  EXPECT_EQ(eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 20);
  // With no pieces (phase 256) the endgame tempo of 10 counts.
  EXPECT_EQ(eval_fen("4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1"), 10);
}

TEST_F(eval_test, draw_value_follows_contempt_and_phase) {
  eval_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  eval_set_options({{"Contempt Factor", "100"}});
  const struct {
    const char* fen;
    int value;
  } rows[] = {
      {start, 100},                                        // phase 0
      {"r2qk3/8/8/8/8/8/8/R2QK3 w - - 0 1", 50},           // phase 128
      {"r2qk3/8/8/8/8/8/8/R2QK3 b - - 0 1", -50},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},                // phase 256
  };
  for (const auto& row : rows) {
    const board b = eval_board(row.fen);
    EXPECT_EQ(eval_draw_value(b), row.value) << row.fen;
  }
  // The contempt belongs to the side to move in the game position.
  eval_board("4k3/8/8/8/8/8/8/4K3 b - - 0 1", true);
  eval_set_options({});
  EXPECT_EQ(eval_draw_value(eval_board(start)), -100);
}

TEST_F(eval_test, both_factors_zero_returns_the_draw_value) {
  eval_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  eval_set_options({{"Contempt Factor", "100"}});
  // Queen against queen: phase 171, so 85 * 100 / 256 = 33, no tempo.
  EXPECT_EQ(eval_fen("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1"), 33);
  EXPECT_EQ(eval_fen("3qk3/8/8/8/8/8/8/3QK3 b - - 0 1"), -33);
  // Rook against rook: phase 213, 43 * 100 / 256 = 16.
  EXPECT_EQ(eval_fen("4k2r/8/8/8/8/8/8/4K2R w - - 0 1"), 16);
  // Bare kings keep factors 2: the tempo survives as (10 * 2) / 16 = 1.
  eval_set_options({{"Contempt Factor", "0"}});
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 1);
}

TEST_F(eval_test, drawish_material_is_pulled_toward_the_contempt_value) {
  // A lone bishop has factor 0 for its side: the score becomes d.
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), 0);
  eval_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  eval_set_options({{"Contempt Factor", "100"}});
  // Phase 245: d = 11 * 100 / 256 = 4, from white's view.
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1"), 4);
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/8/2B1K3 b - - 0 1"), -4);
}

TEST_F(eval_test, opposite_bishops_halve_the_score) {
  // The black bishop on c8 or f8 has the same table value and mobility;
  // only the square colour differs (the white bishop stands on a light
  // square). Two white pawns against none: factors 16 and 0.
  const int same = eval_fen("2b1k3/8/8/8/8/5B2/3PP3/4K3 w - - 0 1");
  const int opposite = eval_fen("4kb2/8/8/8/8/5B2/3PP3/4K3 w - - 0 1");
  EXPECT_GT(same, 100);
  EXPECT_EQ(opposite, same * 8 / 16);
}

// The endgame rules may only lower a factor. A pawn against a knight that
// covers its path sets both factors to 1, but the knight's side keeps the 0
// of its material: a score in its favour is the contempt value itself.
// Phase 245: d = (11 * 100) / 256 = 4.
TEST_F(eval_test, endgame_rules_never_raise_a_factor) {
  eval_board("4k3/8/8/8/8/8/8/4K3 w - - 0 1", true);
  eval_set_options({{"Contempt Factor", "100"}});
  EXPECT_EQ(eval_fen("4k3/8/2n5/8/3P4/8/8/4K3 w - - 0 1"), 4);
  EXPECT_EQ(eval_fen("4k3/8/2n5/8/3P4/8/8/4K3 b - - 0 1"), -4);
  // The same for a bishop against a pawn it can stop.
  EXPECT_EQ(eval_fen("k7/8/8/8/3P3b/8/8/6K1 w - - 0 1"), 4);
}

TEST_F(eval_test, scores_are_clamped_short_of_mate_scores) {
  eval_set_options({{"Queen", "10000"}});
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/P7/QQQ1K3 w - - 0 1"), 29744);
  EXPECT_EQ(eval_fen("4k3/8/8/8/8/8/P7/QQQ1K3 b - - 0 1"), -29744);
}

// The evaluation of every corpus position equals that of its colour-flipped
// twin, and of its file-mirrored twin when no castling right is left.
void expect_symmetric(const std::string& label) {
  int checked = 0, mirrored = 0;
  for (const std::string& fen : eval_corpus()) {
    const board b = eval_board(fen);
    const int value = eval_position(b);
    const std::string flipped = eval_colour_flipped_fen(b);
    EXPECT_EQ(eval_fen(flipped), value) << label << ": " << fen << " against " << flipped;
    ++checked;
    if (b.castle_rights == 0) {
      const std::string mirror = eval_file_mirrored_fen(b);
      EXPECT_EQ(eval_fen(mirror), value) << label << ": " << fen << " against " << mirror;
      ++mirrored;
    }
  }
  EXPECT_GT(checked, 1000) << label;
  EXPECT_GT(mirrored, 300) << label;
}

TEST_F(eval_test, symmetric_at_default_options) { expect_symmetric("defaults"); }

TEST_F(eval_test, symmetric_at_odd_weights) {
  eval_set_options({{"Material", "37"},
                    {"Piece Activity", "37"},
                    {"King Safety", "37"},
                    {"Pawn Structure", "37"},
                    {"Passed Pawns", "37"},
                    {"Pawn", "113"},
                    {"Knight", "113"},
                    {"Bishop", "113"},
                    {"Rook", "113"},
                    {"Queen", "113"},
                    {"Bishop Pair", "113"}});
  expect_symmetric("odd weights");
}

TEST_F(eval_test, symmetric_and_bounded_at_extreme_weights) {
  eval_set_options({{"Material", "2147483647"},
                    {"Piece Activity", "-2147483648"},
                    {"King Safety", "2147483647"},
                    {"Pawn Structure", "2147483647"},
                    {"Passed Pawns", "-2147483648"},
                    {"Queen", "2147483647"},
                    {"Pawn", "-2147483648"}});
  expect_symmetric("extreme weights");
}

// Boards reached by making and taking back moves evaluate as the same
// positions set up from their FEN text.
TEST_F(eval_test, incremental_boards_evaluate_as_fresh_ones) {
  eval_set_options({{"Piece Activity", "37"}, {"King Safety", "113"}});
  int compared = 0;
  for (const eval_walk& walk : eval_walks()) {
    board b = eval_board(walk.start);
    std::vector<take_back_record> records(walk.moves.size());
    std::vector<int> values;
    for (std::size_t i = 0; i < walk.moves.size(); ++i) {
      move_play(b, records[i], walk.moves[i]);
      const int value = eval_position(b);
      values.push_back(value);
      EXPECT_EQ(value, eval_fen(eval_fen_of(b))) << eval_fen_of(b);
      ++compared;
    }
    for (std::size_t i = walk.moves.size(); i-- > 0;) {
      EXPECT_EQ(eval_position(b), values[i]) << "taking back to ply " << i + 1;
      move_take_back(b, records[i], walk.moves[i]);
    }
    EXPECT_EQ(eval_position(b), eval_fen(walk.start));
  }
  EXPECT_GT(compared, 1000);
}

TEST_F(eval_test, results_do_not_depend_on_the_caches) {
  const std::vector<std::string>& corpus = eval_corpus();
  std::vector<int> first;
  for (const std::string& fen : corpus) first.push_back(eval_fen(fen));
  material_cache_wipe();
  pawn_cache_wipe();
  std::vector<int> reverse(corpus.size());
  for (std::size_t i = corpus.size(); i-- > 0;) reverse[i] = eval_fen(corpus[i]);
  EXPECT_EQ(reverse, first);
  std::vector<int> warm;
  for (const std::string& fen : corpus) warm.push_back(eval_fen(fen));
  EXPECT_EQ(warm, first);
  EXPECT_GT(pawn_cache.read_hit, 0u);
  EXPECT_GT(material_cache.write_collision, 0u);  // the small cache really was reused
}

// The developer tool's last line is the evaluation at default options.
TEST_F(eval_test, tool_prints_the_evaluation_last) {
  const char* fens[] = {start, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  for (const char* fen : fens) {
    engine_process tool(KOLVAR_TOOL_PATH, {"eval", fen});
    ASSERT_EQ(tool.wait_exit(10000), 0) << fen;
    ASSERT_FALSE(tool.lines().empty()) << fen;
    EXPECT_EQ(tool.lines().back(), std::to_string(eval_fen(fen))) << fen;
  }
}

}  // namespace
