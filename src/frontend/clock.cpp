/*
 * Routes each reading through clock_readings, whose two functions can be replaced; the seconds
 * view is derived from the millisecond one, so both follow the same source.
 */
#include "frontend/clock.h"

#include <chrono>
#include <ctime>

namespace {

int64_t steady_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double process_cpu_seconds() {
  timespec now{};
  // A failed reading counts as no processor time used.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

clock_source clock_readings = {steady_now_ms, process_cpu_seconds};

int64_t clock_now_ms() { return clock_readings.now_ms(); }

double clock_now_seconds() { return static_cast<double>(clock_now_ms()) * 0.001; }

double clock_cpu_seconds() { return clock_readings.cpu_seconds(); }
