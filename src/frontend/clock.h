// The engine's clocks: a monotonic wall clock for the search timer and the
// process's processor time for the load report. Every reading goes through
// one clock source, so that a test can script the time a search sees.
#pragma once

#include <cstdint>

struct clock_source {
  int64_t (*now_ms)();        // milliseconds on a monotonic clock
  double (*cpu_seconds)();    // processor time used by the process, seconds
};

// The source every reading below takes: the steady clock and the process's
// processor time, unless replaced.
extern clock_source clock_readings;

// Milliseconds on a monotonic clock; never wraps, never goes back.
int64_t clock_now_ms();
// The same clock in seconds, in millisecond steps.
double clock_now_seconds();
// Processor time used by the process, in seconds.
double clock_cpu_seconds();
