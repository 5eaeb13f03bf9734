#include "frontend/engine.h"

#include <initializer_list>

#include "book/book.h"
#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/psq.h"
#include "eval/weights.h"
#include "frontend/options.h"
#include "frontend/uci.h"
#include "frontend/util.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

void (*engine_setup_observer)(const char* step) = nullptr;

namespace {

void step(const char* name) {
  if (engine_setup_observer != nullptr) engine_setup_observer(name);
}

bool name_is(const char* name, const char* option) { return text_equal_nocase(name, option); }

bool name_in(const char* name, std::initializer_list<const char*> options) {
  for (const char* option : options)
    if (name_is(name, option)) return true;
  return false;
}

void load_pawn_terms() {
  step("pawn_weights_load");
  pawn_weights_load();
  step("pawn_cache_allocate");
  pawn_cache_allocate();
}

void load_material_terms() {
  step("material_weights_load");
  material_weights_load();
  step("material_cache_allocate");
  material_cache_allocate();
}

void build_piece_square_tables() {
  step("eval_pst_build");
  eval_pst_build();
}

void open_book() {
  step("book_open");
  book_open(option_get("BookFile"));
}

void allocate_table() {
  step("tt_allocate");
  tt_allocate();
}

}  // namespace

void engine_ensure_ready() {
  if (uci_state.setup_done) return;
  step("tb_setup");
  tb_setup();
  allocate_table();
  load_pawn_terms();
  load_material_terms();
  build_piece_square_tables();
  step("eval_apply_options");
  eval_apply_options();
  open_book();
  uci_state.setup_done = 1;
}

void option_changes_apply(const char* name) {
  if (!uci_state.setup_done) return;
  if (name_is(name, "NalimovPath")) {
    step("tb_cache_release");
    tb_cache_release();
    step("tb_load_path");
    tb_load_path();
    step("tb_cache_alloc");
    tb_cache_alloc();
  }
  if (name_is(name, "NalimovCache")) {
    step("tb_cache_release");
    tb_cache_release();
    step("tb_cache_alloc");
    tb_cache_alloc();
  }
  if (name_is(name, "Hash") && option_read_int("Hash") >= 4) {
    step("tt_release");
    tt_release();
    allocate_table();
  }
  if (tt_table.write != 0 &&
      name_in(name, {"NalimovPath", "NullMove Pruning", "NullMove Reduction", "Verification Search",
                     "Verification Reduction", "History Pruning", "History Threshold", "Material",
                     "Piece Activity", "King Safety", "Pawn Structure", "Passed Pawns", "Pawn", "Knight",
                     "Bishop", "Rook", "Queen", "Bishop Pair", "Contempt Factor"})) {
    step("tt_wipe");
    tt_wipe();
  }
  if (name_is(name, "Pawn Structure")) {
    step("pawn_cache_release");
    pawn_cache_release();
    load_pawn_terms();
  }
  if (name_in(name, {"Material", "Pawn", "Knight", "Bishop", "Rook", "Queen", "Bishop Pair"})) {
    step("material_cache_release");
    material_cache_release();
    load_material_terms();
  }
  if (name_in(name, {"Piece Activity", "King Safety", "Pawn Structure"})) build_piece_square_tables();
  if (name_is(name, "BookFile")) {
    step("book_close");
    book_close();
    open_book();
  }
}
