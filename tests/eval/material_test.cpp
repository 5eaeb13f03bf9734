// Material entries: recogniser codes, flags, scale factors, phase and the
// weighted balance; and the direct-mapped cache with its counters.
#include <gtest/gtest.h>

#include <string>

#include "eval/material.h"
#include "eval/weights.h"
#include "eval_fixture.h"

namespace {

class material_test : public testing::Test {
 protected:
  void TearDown() override { eval_reset_options(); }
};

// A position with the kings on e1 and e8 and the named men ("KBPKB": white
// bishop and pawn against a black bishop) on ranks 3 and 6, where they give
// no check.
std::string material_fen(const std::string& name) {
  // The name starts with white's K, so the search from index 1 finds black's: KBPKB splits at 3
  // into BP and B.
  const std::size_t split = name.find('K', 1);
  const std::string white = name.substr(1, split - 1);
  const std::string black = name.substr(split + 1);
  auto rank = [](const std::string& men, bool upper) {
    std::string row(8, '1');
    // File e is left out because a rook or queen there could check a king. Seven men a side is the
    // limit. BP gives 1BP11111, each 1 being one empty square.
    const int files[] = {1, 2, 3, 5, 6, 7, 0};
    for (std::size_t i = 0; i < men.size(); ++i) {
      row[files[i]] = upper ? men[i] : static_cast<char>(men[i] - 'A' + 'a');
    }
    return row;
  };
  return "4k3/8/" + rank(black, false) + "/8/8/" + rank(white, true) + "/8/4K3 w - - 0 1";
}

// Computes the entry directly, without a probe, so stored entries and the cache counters play no
// part.
material_entry entry_of(const std::string& fen) {
  material_entry entry;
  material_compute_entry(eval_board(fen), entry);
  return entry;
}

// One expected entry, its fields in the order of the table's columns. The scale factors are
// sixteenths, so 16 leaves a score whole.
struct material_row {
  const char* name;
  int code, flags, side_white, side_black, scale_white, scale_black, phase, opening, endgame;
};

void expect_entry(const material_row& row, const material_entry& e, const std::string& where) {
  EXPECT_EQ(e.recogniser, row.code) << where;
  EXPECT_EQ(e.flags, row.flags) << where;
  EXPECT_EQ(e.side_flags[0], row.side_white) << where;
  EXPECT_EQ(e.side_flags[1], row.side_black) << where;
  EXPECT_EQ(e.scale[0], row.scale_white) << where;
  EXPECT_EQ(e.scale[1], row.scale_black) << where;
  EXPECT_EQ(e.phase, row.phase) << where;
  EXPECT_EQ(e.opening, row.opening) << where;
  EXPECT_EQ(e.endgame, row.endgame) << where;
}

TEST_F(material_test, entries_of_telling_materials) {
  // Balances add up from pawn 80 / 90, knight and bishop 325, rook 500, queen 1000 and 50 for the
  // bishop pair: KBBKN is 650 + 50 - 325 = 375. The phases fit 256 * (24 - n) / 24, rounded, where
  // n counts 1 for a minor piece, 2 for a rook and 4 for a queen: KBK gives 23 * 256 / 24 = 245,
  // KQKQ 16 * 256 / 24 = 171.
  const material_row rows[] = {
      {"KK", 1, 1, 0, 0, 2, 2, 256, 0, 0},
      {"KPK", 6, 1, 1, 0, 16, 2, 256, 80, 90},
      {"KRK", 0, 0, 0, 0, 16, 2, 235, 500, 500},
      {"KBK", 2, 1, 0, 0, 0, 2, 245, 325, 325},
      {"KNNK", 0, 0, 0, 0, 0, 2, 235, 650, 650},
      {"KNNKP", 0, 0, 0, 3, 1, 8, 235, 570, 560},
      {"KBBKN", 0, 0, 0, 0, 8, 0, 224, 375, 375},
      {"KBPK", 17, 1, 1, 0, 16, 2, 245, 405, 415},
      {"KBPKB", 26, 2, 3, 0, 4, 0, 235, 80, 90},
      {"KNPKB", 0, 0, 4, 0, 4, 0, 235, 80, 90},
      {"KRPKR", 24, 0, 0, 0, 16, 2, 213, 80, 90},
      {"KRPKB", 0, 0, 0, 0, 16, 0, 224, 255, 265},
      {"KQKQ", 8, 0, 0, 0, 0, 0, 171, 0, 0},
      {"KRKR", 11, 0, 0, 0, 0, 0, 213, 0, 0},
      // The same materials with the colours exchanged.
      {"KKP", 7, 1, 0, 1, 2, 16, 256, -80, -90},
      {"KPKNN", 0, 0, 3, 0, 8, 1, 235, -570, -560},
      {"KBKBP", 27, 2, 0, 3, 0, 4, 235, -80, -90},
  };
  for (const material_row& row : rows) {
    expect_entry(row, entry_of(material_fen(row.name)), row.name);
  }
}

// The added queen is worth 1000 less the missing pawn's 80 or 90. The phase is held at 0, the
// value of the full set, instead of turning negative.
TEST_F(material_test, start_position_and_promoted_queens) {
  expect_entry({"start", 0, 0, 8, 8, 16, 16, 0, 0, 0},
               entry_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "start");
  // A second white queen for the h-pawn: the phase count goes below zero.
  expect_entry({"two queens", 0, 0, 8, 8, 16, 16, 0, 1000 - 80, 1000 - 90},
               entry_of("rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPP1/RNBQKBNR w KQkq - 0 1"),
               "two queens");
}

TEST_F(material_test, every_recogniser_code) {
  // The index is the code itself; entry 0 stays empty because 0 means no recogniser.
  const char* names[] = {"",      "KK",    "KBK",   "KKB",   "KNK",   "KKN",   "KPK",
                         "KKP",   "KQKQ",  "KQKP",  "KPKQ",  "KRKR",  "KRKP",  "KPKR",
                         "KBKB",  "KBKP",  "KPKB",  "KBPK",  "KKBP",  "KNKN",  "KNKP",
                         "KPKN",  "KNPK",  "KKNP",  "KRPKR", "KRKRP", "KBPKB", "KBKBP"};
  for (int code = 1; code <= 27; ++code) {
    const material_entry e = entry_of(material_fen(names[code]));
    EXPECT_EQ(e.recogniser, code) << names[code];
    // A code does not imply the flag: KQKQ has code 8 with the flag clear.
    const bool recognised = code <= 7 || code == 14 || code == 17 || code == 18;
    EXPECT_EQ((e.flags & material_flag_recognised) != 0, recognised) << names[code];
  }
  for (const char* other : {"KNNK", "KPPK", "KQKR", "KBNK", "KRPKB", "KQPKQ", "KRRKR"}) {
    EXPECT_EQ(entry_of(material_fen(other)).recogniser, 0) << other;
  }
}

TEST_F(material_test, bishop_pair_counts_whatever_the_square_colours) {
  // Two bishops on light squares (after a promotion) still form the pair.
  const material_entry same = entry_of("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1");
  // Here b1 and f1 are both light, while c1 and f1 above differ in colour; either way 2 * 325 + 50
  // = 700.
  const material_entry light = entry_of("4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1");
  EXPECT_EQ(same.opening, 700);
  EXPECT_EQ(light.opening, 700);
}

TEST_F(material_test, balance_is_weighted_and_truncated_toward_zero) {
  // The weight is 33 * 256 / 100 = 84.48, cut to 84. A right shift would take black's -106.6 down
  // to -107, which the second check rules out.
  eval_set_options({{"Material", "33"}});  // weight 84
  // 325 * 84 / 256 = 106.6 for white, and -106 (not -107) for black.
  EXPECT_EQ(entry_of("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1").opening, 106);
  EXPECT_EQ(entry_of("2b1k3/8/8/8/8/8/8/4K3 w - - 0 1").opening, -106);
}

// Every piece option and Material at 400 against a bare king: 63840 in the
// opening and 65120 in the endgame, beyond 16 bits.
TEST_F(material_test, large_balances_do_not_wrap) {
  eval_set_options({{"Material", "400"},
                    {"Pawn", "400"},
                    {"Knight", "400"},
                    {"Bishop", "400"},
                    {"Rook", "400"},
                    {"Queen", "400"},
                    {"Bishop Pair", "400"}});
  const material_entry e = entry_of("4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1");
  // At 400 each piece value is quadrupled (pawn 80 to 320), and Material multiplies the sum by 4
  // again: 4 * 15960 = 63840, past the signed 16-bit limit of 32767.
  EXPECT_EQ(e.opening, 4 * (8 * 320 + 2 * 1300 + 2 * 1300 + 2 * 2000 + 4000 + 200));
  EXPECT_EQ(e.endgame, 4 * (8 * 360 + 2 * 1300 + 2 * 1300 + 2 * 2000 + 4000 + 200));
  EXPECT_EQ(e.opening, 63840);
}

TEST_F(material_test, cache_counts_writes_hits_and_collisions) {
  // Clears the counters along with the entries, so the exact counts below hold whichever tests ran
  // before.
  material_cache_wipe();
  const board first = eval_board(material_fen("KRKP"));
  const material_entry computed = material_cache_probe(first);
  const material_entry again = material_cache_probe(first);
  EXPECT_EQ(material_cache.read, 2u);
  EXPECT_EQ(material_cache.write, 1u);
  EXPECT_EQ(material_cache.used, 1u);
  EXPECT_EQ(material_cache.read_hit, 1u);
  EXPECT_EQ(again.recogniser, computed.recogniser);
  // The low half of the key picks the slot; the high half is stored to tell apart materials that
  // share it.
  EXPECT_EQ(again.key_lock, static_cast<uint32_t>(first.material_key >> 32));

  // Another material whose key selects the same slot replaces the entry.
  const uint32_t slot = static_cast<uint32_t>(first.material_key) & material_cache.mask;
  // Tries up to 9 * 9 * 3 = 243 materials. Building their boards probes nothing, so the counters
  // stay as checked above until a match is found.
  for (int white_pawns = 0; white_pawns <= 8; ++white_pawns) {
    for (int black_pawns = 0; black_pawns <= 8; ++black_pawns) {
      for (const char* knights : {"4K3", "1N2K3", "1N2K1N1"}) {
        auto pawn_row = [](int count, char letter) {
          return std::string(count, letter) + (count < 8 ? std::to_string(8 - count) : "");
        };
        const std::string fen = "4k3/" + pawn_row(black_pawns, 'p') + "/8/8/8/8/" +
                                pawn_row(white_pawns, 'P') + "/" + knights + " w - - 0 1";
        const board other = eval_board(fen);
        if ((static_cast<uint32_t>(other.material_key) & material_cache.mask) != slot ||
            other.material_key == first.material_key) {
          continue;
        }
        material_cache_probe(other);
        EXPECT_EQ(material_cache.write_collision, 1u) << fen;
        // The first material was overwritten, so this probe misses and writes a third time.
        material_cache_probe(first);
        EXPECT_EQ(material_cache.write, 3u) << fen;
        return;
      }
    }
  }
  // Whether a match exists depends on the keys and the mask, so finding none skips the test
  // instead of failing it.
  GTEST_SKIP() << "no candidate material shares the slot";
}

}  // namespace
