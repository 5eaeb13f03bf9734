// The engine's clocks: a monotonic wall clock for the search timer and the
// process's processor time for the load report.
#pragma once

#include <cstdint>

// Milliseconds on a monotonic clock; never wraps, never goes back.
int64_t clock_now_ms();
// The same clock in seconds, in millisecond steps.
double clock_now_seconds();
// Processor time used by the process, in seconds.
double clock_cpu_seconds();
