// A clock for searches run inside a test process: the time they see is the
// test's choice, never the machine's speed. While an instance lives, every
// clock reading of the engine gives `ms` milliseconds, or what `reading`
// returns when it is set (a function of the search's progress, say), and
// `cpu_seconds` of processor time.
#pragma once

#include <cstdint>

#include "frontend/clock.h"

struct scripted_clock {
  scripted_clock();
  ~scripted_clock();
  scripted_clock(const scripted_clock&) = delete;
  scripted_clock& operator=(const scripted_clock&) = delete;

  static inline int64_t ms = 0;
  static inline int64_t (*reading)() = nullptr;
  static inline double cpu_seconds = 0.0;

 private:
  clock_source saved_;
};
