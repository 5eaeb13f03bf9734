/*
 * Brings the engine's global state to a fixed start for a search test and turns moves, lines and
 * lists into text or sets that a test can compare. The reset runs the start-up once per process
 * and the rest on each call. Lines and lists both go through move_text, so their moves are spelled
 * alike.
 */
#include "search_helpers.h"

#include <gtest/gtest.h>

#include "eval/material.h"
#include "eval/pawn.h"
#include "eval/weights.h"
#include "frontend/engine.h"
#include "frontend/go.h"
#include "frontend/options.h"
#include "position/notation.h"
#include "position/see.h"
#include "search/history.h"
#include "search/settings.h"
#include "search/stats.h"
#include "search/tt.h"

void search_test_reset() {
  static bool started = false;
  if (!started) {
    tt_release();  // start-up forgets any table an earlier test left
    engine_startup_init();
    started = true;
  }
  // Comes before the later steps so that an option an earlier test assigned, such as MultiPV 3,
  // does not carry over.
  option_load_defaults();
  engine_ensure_ready();
  // Whatever the one-time set-up has not built yet.
  if (tt_table.entries == nullptr) tt_allocate();
  if (material_cache.entries == nullptr) {
    material_weights_load();
    material_cache_allocate();
  }
  if (pawn_cache.entries == nullptr) {
    pawn_weights_load();
    pawn_cache_allocate();
  }
  eval_apply_options();
  see_init_values();
  search_settings_load();
  search_stats_reset();
  search_reset();
  tt_wipe();
  order_reset();
}

board board_from(const std::string& fen) {
  board b;
  board_from_fen(b, fen.c_str());
  return b;
}

move parse_move(const board& b, const std::string& text) {
  const move m = move_parse(text.c_str(), b);
  // A failed EXPECT does not stop the test, so the caller still gets move_none.
  EXPECT_NE(m, move_none) << text;
  return m;
}

std::string move_text(move m) {
  // The longest UCI move, such as e7e8q, needs six bytes with its terminator.
  char buffer[8];
  move_format(m, buffer, sizeof buffer);
  return buffer;
}

std::string line_text(const move* pv) {
  std::string text;
  // The line must end in move_none, as no length is passed; an empty one gives empty text.
  for (int i = 0; pv[i] != move_none; ++i) {
    if (i > 0) text += ' ';
    text += move_text(pv[i]);
  }
  return text;
}

std::string list_text(const move_list& list) {
  std::string text;
  for (int i = 0; i < list.count; ++i) {
    if (i > 0) text += ' ';
    text += move_text(list.moves[i]);
  }
  return text;
}

std::set<move> legal_set(board& b) {
  move_list list;
  movegen_legal_list(b, list);
  return std::set<move>(list.moves, list.moves + list.count);
}
