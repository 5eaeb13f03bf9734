#include "support/scripted_clock.h"

#include "search/stats.h"

namespace {

int64_t scripted_now_ms() {
  const int64_t per_ms = scripted_clock::nodes_per_ms;
  return scripted_clock::ms + (per_ms > 0 ? search_stats.nodes / per_ms : 0);
}

double scripted_cpu_seconds() { return scripted_clock::cpu_seconds; }

}  // namespace

scripted_clock::scripted_clock() : saved_(clock_readings) {
  ms = 0;
  nodes_per_ms = 0;
  cpu_seconds = 0.0;
  clock_readings = {scripted_now_ms, scripted_cpu_seconds};
}

scripted_clock::~scripted_clock() { clock_readings = saved_; }
