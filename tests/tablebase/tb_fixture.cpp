/*
 * Brings the engine's global state to a known start before the tests run and again on request, and
 * turns boards, FEN text and search output into forms the tests can compare. Options, game
 * position, material cache and loaded tables are shared by the whole process, so what one test
 * sets stays until it is reset.
 */
#include "tb_fixture.h"

#include <gtest/gtest.h>

#include <regex>

#include "eval/material.h"
#include "eval/weights.h"
#include "frontend/engine.h"
#include "frontend/options.h"
#include "position/see.h"
#include "tablebase/tablebase.h"

namespace {

class tb_environment : public testing::Environment {
 public:
  void SetUp() override {
    engine_startup_init();
    tb_reset_options();
  }
};

// Registered during static initialisation, so SetUp runs before the first test; googletest owns
// and deletes the object.
const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new tb_environment);

}  // namespace

void tb_reset_options(const char* game_fen) {
  option_load_defaults();
  board_from_fen(game_board, game_fen);
  // The old cache goes before the weights are reloaded, and the new one is allocated only after
  // them.
  material_cache_release();
  material_weights_load();
  material_cache_allocate();
  see_init_values();
}

void tb_load_tables(const char* path) {
  option_assign("NalimovPath", path);
  tb_cache_release();
  tb_load_path();
  tb_cache_alloc();
}

board tb_board(const std::string& fen) {
  board b;
  board_from_fen(b, fen.c_str());
  return b;
}

std::string tb_placement_fen(const char* cells, char empty) {
  std::string fen;
  // FEN starts at the eighth rank, while cells starts at a1.
  for (int rank = 7; rank >= 0; --rank) {
    int empties = 0;
    for (int file = 0; file < 8; ++file) {
      const char man = cells[rank * 8 + file];
      if (man == empty) {
        ++empties;
        continue;
      }
      if (empties > 0) fen += static_cast<char>('0' + empties);
      empties = 0;
      fen += man;
    }
    if (empties > 0) fen += static_cast<char>('0' + empties);
    if (rank > 0) fen += '/';
  }
  return fen;
}

search_report tb_read_search_report(const std::vector<std::string>& lines) {
  search_report report;
  const std::regex score(" score (mate -?[0-9]+|cp -?[0-9]+)");
  const std::regex hits("^info time .* tbhits ([0-9]+)");
  for (const std::string& line : lines) {
    std::smatch m;
    // Later lines overwrite earlier ones, so the last score stays.
    if (std::regex_search(line, m, score)) report.last_score = m[1];
    if (std::regex_search(line, m, hits)) report.tbhits = std::stol(m[1]);
  }
  return report;
}
