#include "frontend/engine.h"
#include "frontend/uci.h"

void engine_ensure_ready() {
  if (uci_state.setup_done) return;
  uci_state.setup_done = 1;
}

void option_changes_apply(const char* name) {
  if (!uci_state.setup_done) return;
  (void)name;
}
