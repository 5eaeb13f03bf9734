/*
 * Builds the engine's tables, caches and opening book once, and afterwards redoes just the parts a
 * changed option affects. Both paths send their steps through one helper, which tells an optional
 * observer the step's name before calling it. The setup_done flag divides them: while it is clear,
 * an option change has no effect here, and the later set-up works from the options as they then
 * stand.
 */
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

// Runs one set-up step, telling the observer its name first.
void run(const char* name, void (*step)()) {
  if (engine_setup_observer != nullptr) engine_setup_observer(name);
  step();
}

bool name_is(const char* name, const char* option) { return text_equal_nocase(name, option); }

bool name_in(const char* name, std::initializer_list<const char*> options) {
  for (const char* option : options)
    if (name_is(name, option)) return true;
  return false;
}

// Allocates without releasing, so a caller that rebuilds must release the old pawn cache first;
// the first set-up has none.
void load_pawn_terms() {
  run("pawn_weights_load", pawn_weights_load);
  run("pawn_cache_allocate", pawn_cache_allocate);
}

void load_material_terms() {
  run("material_weights_load", material_weights_load);
  run("material_cache_allocate", material_cache_allocate);
}

// Gives book_open the argument-free form that run takes, and reads BookFile at the call, so a
// reopening sees the newly assigned name.
void open_book() { book_open(option_get("BookFile")); }

void load_tablebase_path() {
  run("tb_cache_release", tb_cache_release);
  run("tb_load_path", tb_load_path);
  run("tb_cache_alloc", tb_cache_alloc);
}

}  // namespace

void engine_ensure_ready() {
  if (uci_state.setup_done) return;
  run("tb_setup", tb_setup);
  run("tt_allocate", tt_allocate);
  load_pawn_terms();
  load_material_terms();
  run("eval_pst_build", eval_pst_build);
  run("eval_apply_options", eval_apply_options);
  run("book_open", open_book);
  // Set after the last step, so option_changes_apply never works on partly built state.
  uci_state.setup_done = 1;
}

// Expects the new value to be stored already, as uci_setoption does. The tests are separate ifs
// because one name can match several: "Pawn Structure" wipes a written hash table, rebuilds the
// pawn terms and then the piece-square tables.
void option_changes_apply(const char* name) {
  if (!uci_state.setup_done) return;
  if (name_is(name, "NalimovPath")) load_tablebase_path();
  if (name_is(name, "NalimovCache")) {
    run("tb_cache_release", tb_cache_release);
    run("tb_cache_alloc", tb_cache_alloc);
  }
  // A size below the declared minimum (or negative) keeps the table as it
  // is; only the set-up turns such a size into the standard table.
  if (name_is(name, "Hash") && option_read_int("Hash") >= option_declared_range("Hash").low) {
    run("tt_release", tt_release);
    run("tt_allocate", tt_allocate);
  }
  // Options the stored results depend on make a written table worthless.
  if (tt_table.write != 0 &&
      name_in(name, {"NalimovPath", "NullMove Pruning", "NullMove Reduction", "Verification Search",
                     "Verification Reduction", "History Pruning", "History Threshold", "Material",
                     "Piece Activity", "King Safety", "Pawn Structure", "Passed Pawns", "Pawn", "Knight",
                     "Bishop", "Rook", "Queen", "Bishop Pair", "Contempt Factor"}))
    run("tt_wipe", tt_wipe);
  if (name_is(name, "Pawn Structure")) {
    run("pawn_cache_release", pawn_cache_release);
    load_pawn_terms();
  }
  if (name_in(name, {"Material", "Pawn", "Knight", "Bishop", "Rook", "Queen", "Bishop Pair"})) {
    run("material_cache_release", material_cache_release);
    load_material_terms();
  }
  if (name_in(name, {"Piece Activity", "King Safety", "Pawn Structure"})) run("eval_pst_build", eval_pst_build);
  if (name_is(name, "BookFile")) {
    run("book_close", book_close);
    run("book_open", open_book);
  }
}
