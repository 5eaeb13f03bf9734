#include "frontend/engine.h"

#include <signal.h>

#include <cstdio>

#include "frontend/options.h"
#include "frontend/uci.h"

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
}

void engine_set_start_position() {}
