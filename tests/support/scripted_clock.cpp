/*
 * Replaces the global clock_readings with functions returning values the test sets, and restores
 * the saved source on destruction.
 */
#include "support/scripted_clock.h"

namespace {

int64_t scripted_now_ms() { return scripted_clock::reading != nullptr ? scripted_clock::reading() : scripted_clock::ms; }

double scripted_cpu_seconds() { return scripted_clock::cpu_seconds; }

}  // namespace

scripted_clock::scripted_clock() : saved_(clock_readings) {
  // Static values outlive an instance, so each new one resets them.
  ms = 0;
  reading = nullptr;
  cpu_seconds = 0.0;
  clock_readings = {scripted_now_ms, scripted_cpu_seconds};
}

scripted_clock::~scripted_clock() { clock_readings = saved_; }
