/*
 * Keeps the shared search_stats record and derives time, speed and load from its timer. Reading
 * the timer does not stop it, so search_refresh_stats can be called again and again during a
 * search; until search_timer_start has run, the figures stay 0.
 */
#include "search/stats.h"

#include "frontend/clock.h"

search_stats_record search_stats;

void search_stats_reset() {
  search_stats.seldepth = 0;
  search_stats.nodes = 0;
  search_stats.tb_hits = 0;
  search_stats.time = 0.0;
  search_stats.nps = 0.0;
  search_stats.cpu_load = 0.0;
}

void search_timer_start(search_timer& timer) {
  timer.elapsed_real = 0.0;
  timer.elapsed_cpu = 0.0;
  timer.running = 1;
  timer.start_real = clock_now_seconds();
  timer.start_cpu = clock_cpu_seconds();
}

double search_timer_real(const search_timer& timer) {
  double elapsed = timer.elapsed_real;
  if (timer.running) elapsed += clock_now_seconds() - timer.start_real;
  return elapsed;
}

double search_timer_cpu(const search_timer& timer) {
  double elapsed = timer.elapsed_cpu;
  if (timer.running) elapsed += clock_cpu_seconds() - timer.start_cpu;
  return elapsed;
}

double search_cpu_load(const search_timer& timer) {
  double real = search_timer_real(timer);
  double cpu = search_timer_cpu(timer);
  if (real <= 0.0 || cpu <= 0.0) return 0.0;
  double load = cpu / real;
  // The two clocks are read one after the other, so the ratio can come out slightly above 1.
  return load > 1.0 ? 1.0 : load;
}

void search_refresh_stats() {
  double time = search_timer_real(search_stats.timer);
  search_stats.time = time < 0.0 ? 0.0 : time;
  // Speed is held at 0 during the first second: 5000 nodes in 0.5 s show 0, in 2 s they show 2500.
  search_stats.nps = search_stats.time >= 1.0 ? static_cast<double>(search_stats.nodes) / search_stats.time : 0.0;
  search_stats.cpu_load = search_cpu_load(search_stats.timer);
}
