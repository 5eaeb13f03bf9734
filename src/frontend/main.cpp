/*
 * Prepares the streams, random seed and start-up tables, then hands control to uci_run.
 */
#include <cstdio>

#include "frontend/engine.h"
#include "frontend/uci.h"
#include "frontend/util.h"

int main() {
  engine_unbuffer_io();
  my_random_seed();
  std::printf("Kolvar 2.2.1 UCI by Selvane\n");
  engine_startup_init();
  uci_run();
}
