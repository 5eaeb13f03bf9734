// Seeded damage to the blocks, the block index and the header of table
// files, in every compression scheme: the engine's own probe path never
// crashes on them (the structure check leaves out a damaged header, and in
// scheme 1 a moved block start, which crashes that scheme's decoder), the
// undamaged tables keep their answers, and the set-up asks each table at
// most the material check's limit of probes.
#if KOLVAR_GAVIOTA

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "table_files.h"
#include "tablebase/access.h"
#include "tablebase/catalogue.h"
#include "tablebase/file_check.h"
#include "tablebase/material_check.h"
#include "tablebase/tablebase.h"
#include "tb_fixture.h"
#include "three_men.h"

namespace {

// The endings probed, by the man of the stronger side; a bishop stands
// where a queen would (its placements are legal for a bishop too).
constexpr char endings[] = {'Q', 'R', 'B', 'P'};

// A sample of an ending's positions, white the stronger side: every
// `every`-th position visited, starting at `first`.
std::vector<std::string> ending_sample(char piece, long every, long first) {
  std::vector<std::string> fens;
  long visited = 0;
  const char shape = piece == 'B' ? 'Q' : piece;
  three_men_for_each(shape, 0, [&](const three_men_position& p) {
    if (visited++ % every != first % every) return;
    three_men_position placed = p;
    placed.piece = piece;
    fens.push_back(three_men_fen(placed));
  });
  return fens;
}

struct answer {
  bool probed;
  int value;
};
std::vector<answer> answers_of(const std::vector<std::string>& fens) {
  std::vector<answer> answers;
  static board b;
  for (const std::string& fen : fens) {
    board_from_fen(b, fen.c_str());
    answer a{false, 0};
    a.probed = tb_probe_position(b, &a.value);
    answers.push_back(a);
  }
  return answers;
}

// The sorts of damage: bytes changed inside the blocks (two variants), an
// inner block offset moved between its neighbours (the index still rises
// to the file's length), or bytes of the header changed.
enum damage_kind { blocks_first, blocks_second, moved_offset, header_bytes, damage_kinds };
const char* const damage_names[damage_kinds] = {"blocks", "blocks", "index", "header"};

std::string damaged(const std::string& intact, int kind, std::mt19937& random) {
  std::string bytes = intact;
  const uint32_t index_end = tb_read_u32(bytes, 32);
  if (kind == header_bytes) {
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = random() % tb_file_header_size;
      bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
    }
    return bytes;
  }
  if (kind != moved_offset) {
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = index_end + random() % (bytes.size() - index_end);
      bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
    }
    return bytes;
  }
  const uint32_t blocks = (index_end - tb_file_header_size) / 4 - 1;
  const uint32_t entry = 1 + static_cast<uint32_t>(random() % (blocks - 1));
  const std::size_t at = tb_file_header_size + 4 * entry;
  const uint32_t low = tb_read_u32(bytes, at - 4);
  const uint32_t high = tb_read_u32(bytes, at + 4);
  if (high - low >= 2) tb_put_le(bytes, at, low + 1 + static_cast<uint32_t>(random() % (high - low - 1)), 4);
  return bytes;
}

class TablebaseDamage : public testing::Test {
 protected:
  void SetUp() override { tb_reset_options(); }
  void TearDown() override { tb_load_tables("<empty>"); }
};

TEST_F(TablebaseDamage, SoundStructureWithDamagedBlocksNeverCrashesTheProbes) {
  std::mt19937 random(20270102);
  for (int scheme = 1; scheme <= 4; ++scheme) {
    // The intact tables' answers first.
    tb_load_tables(tb_scheme_dir(scheme).c_str());
    ASSERT_EQ(tb_men_available, 3) << "the gaviotatb tables are missing";
    std::vector<std::vector<std::string>> light, heavy;
    std::vector<std::vector<answer>> intact_light;
    for (char piece : endings) {
      light.push_back(ending_sample(piece, 9973, scheme));
      heavy.push_back(ending_sample(piece, 1999, scheme));
      intact_light.push_back(answers_of(light.back()));
    }
    for (int t = 0; t < 5; ++t) {
      const char* stem = tb_stems[t];
      const std::string intact = tb_file_bytes(tb_table_path(scheme, stem));
      for (int kind = 0; kind < damage_kinds; ++kind) {
        const std::string bytes = damaged(intact, kind, random);
        tb_scratch_dir dir;
        for (const char* other : tb_stems) {
          const std::string name = tb_table_name(scheme, other);
          if (other == stem) {
            std::ofstream(dir.path() + "/" + name, std::ios::binary) << bytes;
          } else {
            dir.copy_table(tb_scheme_dir(scheme), name);
          }
        }
        const std::string variant =
            "cp" + std::to_string(scheme) + " " + stem + " " + damage_names[kind];
        // A moved block start in scheme 1 is seen by the structure check;
        // damage inside the blocks is not.
        const std::string path = dir.path() + "/" + tb_table_name(scheme, stem);
        const tb_file_verdict verdict = tb_file_check(
            path.c_str(), scheme, tb_file_entries_per_side(tb_catalogue_table_of_name(stem, 3)));
        if (kind == moved_offset) {
          EXPECT_EQ(verdict, scheme == 1 && bytes != intact ? tb_file_verdict::damaged_index
                                                            : tb_file_verdict::sound)
              << variant;
        }
        const uint64_t before = tb_access_probe_count();
        testing::internal::CaptureStderr();
        const std::string out = capture_stdout([&] { tb_load_tables(dir.path().c_str()); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, "") << variant;
        EXPECT_LE(tb_access_probe_count() - before, uint64_t{5} * tb_check_probe_limit) << variant;
        // Left out by its structure or its answers, or kept: the line says
        // which.
        const bool kept = tb_access_side_registered(std::abs(tb_catalogue_table_of_name(stem, 3)), 0);
        EXPECT_EQ(err.empty(), kept) << variant << ": " << err;
        if (verdict != tb_file_verdict::sound) {
          EXPECT_EQ(err, "tb_check(): " + path + ": left out: " + tb_file_verdict_text(verdict) + "\n")
              << variant;
        }

        for (std::size_t e = 0; e < std::size(endings); ++e) {
          // The damaged table's own ending, many positions: no crash.
          const bool own = std::tolower(endings[e]) == stem[1];
          if (own) answers_of(heavy[e]);
          // The other tables answer as they did intact.
          const std::vector<answer> now = answers_of(light[e]);
          long differing = 0;
          for (std::size_t i = 0; i < now.size(); ++i) {
            differing += now[i].probed != intact_light[e][i].probed ||
                         now[i].value != intact_light[e][i].value;
          }
          if (!own) {
            EXPECT_EQ(differing, 0) << variant << ", K" << endings[e] << "K";
          }
        }
      }
    }
  }
}

TEST_F(TablebaseDamage, SetUpAsksEachTableAtMostTheCheckLimit) {
  for (int scheme = 1; scheme <= 4; ++scheme) {
    for (const char* stem : tb_stems) {
      tb_scratch_dir dir;
      dir.copy_table(tb_scheme_dir(scheme), tb_table_name(scheme, stem));
      const uint64_t before = tb_access_probe_count();
      tb_load_tables(dir.path().c_str());
      const uint64_t probes = tb_access_probe_count() - before;
      EXPECT_EQ(tb_men_available, 3) << stem;
      EXPECT_GE(probes, 1u) << "cp" << scheme << " " << stem;
      EXPECT_LE(probes, uint64_t{tb_check_probe_limit}) << "cp" << scheme << " " << stem;
    }
  }
}

}  // namespace

#endif
