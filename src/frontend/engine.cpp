#include "frontend/engine.h"

#include <signal.h>

#include <cstdio>

#include "frontend/options.h"
#include "frontend/uci.h"
#include "position/board.h"
#include "position/keys.h"
#include "position/see.h"
#include "position/tables.h"
#include "search/tt.h"

void engine_unbuffer_io() {
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // A GUI that closes its end must not kill the engine mid-write; the engine
  // ends through the end of its input instead.
  signal(SIGPIPE, SIG_IGN);
}

void engine_startup_init() {
  uci_state.setup_done = 0;
  option_load_defaults();
  board_square_tables_build();
  board_piece_tables_build();
  board_pawn_bit_tables_build();
  see_init_values();
  board_distance_table_build();
  attack_tables_build();
  board_castle_keys_build();
  tt_setup_empty();
}

void engine_set_start_position() { board_from_fen(game_board, start_position_fen); }
