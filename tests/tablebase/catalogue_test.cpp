// The catalogue of materials and the index packing, shared by every build
// of the access layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "table_files.h"

#include "tablebase/access.h"
#include "tablebase/catalogue.h"

namespace {

// A side's material besides its king, in the binding's order: pawns,
// knights, bishops, rooks, queens.
using side_counts = std::vector<int32_t>;

// Every side with at most three men besides the king.
std::vector<side_counts> all_sides() {
  std::vector<side_counts> sides;
  for (int p = 0; p <= 3; ++p)
    for (int n = 0; n <= 3 - p; ++n)
      for (int b = 0; b <= 3 - p - n; ++b)
        for (int r = 0; r <= 3 - p - n - b; ++r)
          for (int q = 0; q <= 3 - p - n - b - r; ++q) sides.push_back({p, n, b, r, q});
  return sides;
}

int32_t number_of(const side_counts& white, const side_counts& black) {
  int32_t counts[10];
  for (int k = 0; k < 5; ++k) {
    counts[k] = white[k];
    counts[5 + k] = black[k];
  }
  return tb_access_table_number(counts);
}

int32_t number_of_name(const char* stem) {
  return tb_catalogue_table_of_name(stem, std::strlen(stem));
}

TEST(TablebaseCatalogue, EveryPairOfSidesHasOneTableSignedByColour) {
  const std::vector<side_counts> sides = all_sides();
  ASSERT_EQ(sides.size(), 56u);
  std::set<int32_t> numbers;
  for (const side_counts& white : sides) {
    for (const side_counts& black : sides) {
      const int32_t number = number_of(white, black);
      ASSERT_NE(number, 0);
      ASSERT_LE(std::abs(number), tb_table_count);
      if (white == black) {
        EXPECT_GT(number, 0);
      } else {
        EXPECT_EQ(number_of(black, white), -number);
      }
      numbers.insert(std::abs(number));
      int men = 2;
      for (int k = 0; k < 5; ++k) men += white[k] + black[k];
      EXPECT_EQ(tb_catalogue_men(std::abs(number)), men);
    }
  }
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(tb_table_count));
}

TEST(TablebaseCatalogue, StrongerSideIsTheFirstColour) {
  // Pairs whose first side is the stronger: more men, then more queens,
  // rooks, bishops, knights.
  struct row {
    side_counts stronger, weaker;
  };
  const row rows[] = {
      {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},  // KQ v K
      {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}},  // KQ v KR
      {{0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}},  // KR v KB
      {{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}},  // KB v KN
      {{0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}},  // KN v KP
      {{2, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},  // KPP v KQ
      {{0, 0, 0, 0, 2}, {0, 0, 0, 1, 1}},  // KQQ v KQR
  };
  for (const row& r : rows) {
    EXPECT_GT(number_of(r.stronger, r.weaker), 0);
    EXPECT_LT(number_of(r.weaker, r.stronger), 0);
  }
}

TEST(TablebaseCatalogue, MaterialsBeyondTheCatalogueHaveNoTable) {
  const int32_t rows[][10] = {
      {4, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // four pawns besides the king
      {0, 0, 0, 0, 0, 1, 1, 1, 1, 0},  // four black pieces
      {0, 0, 0, 0, -1, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 9},
  };
  for (const auto& counts : rows) EXPECT_EQ(tb_access_table_number(counts), 0);
  EXPECT_EQ(tb_catalogue_men(0), 0);
  EXPECT_EQ(tb_catalogue_men(tb_table_count + 1), 0);
  EXPECT_EQ(tb_access_index(0, 0), nullptr);
  EXPECT_EQ(tb_access_index(tb_table_count + 1, 0), nullptr);
  EXPECT_EQ(tb_access_index(1, 2), nullptr);
  EXPECT_NE(tb_access_index(tb_table_count, 1), nullptr);
}

TEST(TablebaseCatalogue, FileNamesGiveTheirMaterial) {
  struct row {
    const char* stem;
    side_counts white, black;
  };
  const row rows[] = {
      {"kqk", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}},
      {"kkq", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
      {"kpkp", {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {"kqkr", {0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}},
      {"kbnk", {0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}},
      {"krpkr", {1, 0, 0, 1, 0}, {0, 0, 0, 1, 0}},
      {"kqqqkrrr", {0, 0, 0, 0, 3}, {0, 0, 0, 3, 0}},
  };
  for (const row& r : rows) EXPECT_EQ(number_of_name(r.stem), number_of(r.white, r.black)) << r.stem;
  for (const char* bad : {"", "k", "kq", "qkk", "kqkk", "kxk", "kqqqqk", "kk q"}) {
    EXPECT_EQ(number_of_name(bad), 0) << '"' << bad << '"';
  }
  EXPECT_NE(number_of_name("kk"), 0);
}

TEST(TablebaseCatalogue, EveryTableHasOneSpelling) {
  char name[tb_catalogue_name_size];
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    ASSERT_TRUE(tb_catalogue_name(table, name)) << table;
    EXPECT_EQ(number_of_name(name), table) << name;
  }
  ASSERT_TRUE(tb_catalogue_name(number_of_name("krkq") * -1, name));
  EXPECT_STREQ(name, "kqkr");
  ASSERT_TRUE(tb_catalogue_name(number_of_name("knbk"), name));
  EXPECT_STREQ(name, "kbnk");
  EXPECT_FALSE(tb_catalogue_name(0, name));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(tb_catalogue_name(tb_table_count + 1, name));
}

// The library opens its tables under the names it holds as text: the
// catalogue spells every table of 3 to 5 men as the library does, and the
// library knows no other.
TEST(TablebaseCatalogue, TablesOfThreeToFiveMenAreSpeltAsTheLibrarySpellsThem) {
  const std::string library = tb_file_bytes("/usr/lib/libgaviotatb.a");
  if (library.empty()) GTEST_SKIP() << "the Gaviota library is not installed";
  std::set<std::string> library_names;
  const std::regex table_name("k[pnbrq]*k[pnbrq]*");
  std::string text;
  for (const char c : library + '\0') {
    if (c >= ' ' && c <= '~') {
      text += c;
      continue;
    }
    if (std::regex_match(text, table_name)) library_names.insert(text);
    text.clear();
  }
  std::set<std::string> names;
  char name[tb_catalogue_name_size];
  for (int32_t table = 1; table <= tb_table_count; ++table) {
    const int32_t men = tb_catalogue_men(table);
    if (men >= 3 && men <= 5 && tb_catalogue_name(table, name)) names.insert(name);
  }
  EXPECT_EQ(names.size(), 145u);
  EXPECT_EQ(names, library_names);
}

// Square arrays as the binding fills them: types in entries 0..3, squares
// by type in entries 4t...
struct square_array {
  int32_t entries[32] = {};
  int used = 0;
  int seen[7] = {};
  square_array& add(int type, int square) {
    entries[used++] = type;
    entries[4 * type + seen[type]++] = square;
    return *this;
  }
};

TEST(TablebaseCatalogue, IndexHoldsTheSquaresKingFirstAndTheEnPassantSquare) {
  // White Kg1, pawns e5 d2, rook a1; black Ke8, pawn f5; en passant f6.
  square_array white;
  white.add(tb_type_king, 6).add(tb_type_rook, 0).add(tb_type_pawn, 36).add(tb_type_pawn, 11);
  square_array black;
  black.add(tb_type_king, 60).add(tb_type_pawn, 37);
  const int32_t counts[10] = {2, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  const int32_t table = tb_access_table_number(counts);
  ASSERT_GT(table, 0);

  tb_position position;
  ASSERT_TRUE(tb_catalogue_unpack(table, tb_catalogue_pack(white.entries, black.entries, 45, 0),
                                  position));
  const uint32_t white_squares[] = {6, 0, 36, 11, 64};
  const uint8_t white_types[] = {6, 4, 1, 1, 0};
  const uint32_t black_squares[] = {60, 37, 64};
  const uint8_t black_types[] = {6, 1, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(position.squares[0][i], white_squares[i]) << i;
    EXPECT_EQ(position.types[0][i], white_types[i]) << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(position.squares[1][i], black_squares[i]) << i;
    EXPECT_EQ(position.types[1][i], black_types[i]) << i;
  }
  EXPECT_EQ(position.ep_square, 45u);

  // The same men with the colours exchanged: black's array first, every
  // square mirrored rank for rank, the en-passant square too.
  ASSERT_TRUE(tb_catalogue_unpack(table, tb_catalogue_pack(white.entries, black.entries, 45, 1),
                                  position));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(position.squares[0][i], white_squares[i] ^ 56) << i;
  EXPECT_EQ(position.ep_square, 45u ^ 56);
  ASSERT_TRUE(tb_catalogue_unpack(table, tb_catalogue_pack(white.entries, black.entries, 64, 1),
                                  position));
  EXPECT_EQ(position.ep_square, 64u);
}

TEST(TablebaseCatalogue, UnpackRefusesWhatNoPackGives) {
  tb_position position;
  EXPECT_FALSE(tb_catalogue_unpack(1, uint64_t{65} << 48, position));
  EXPECT_FALSE(tb_catalogue_unpack(1, uint64_t{127} << 48, position));
  EXPECT_TRUE(tb_catalogue_unpack(1, uint64_t{64} << 48, position));
  EXPECT_FALSE(tb_catalogue_unpack(0, 0, position));
  EXPECT_FALSE(tb_catalogue_unpack(tb_table_count + 1, 0, position));
}

}  // namespace
