#include "frontend/clock.h"

#include <chrono>
#include <ctime>

int64_t clock_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double clock_now_seconds() { return static_cast<double>(clock_now_ms()) * 0.001; }

double clock_cpu_seconds() {
  timespec now{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
