#include "tb_fixture.h"

#include <gtest/gtest.h>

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

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new tb_environment);

}  // namespace

void tb_reset_options(const char* game_fen) {
  option_load_defaults();
  board_from_fen(game_board, game_fen);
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
