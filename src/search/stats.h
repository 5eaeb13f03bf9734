// The statistics of the running search: node, selective-depth and
// tablebase-hit counts written by the searches, and the search timer with
// the elapsed time, speed and processor load derived from it.
#pragma once

#include <cstdint>

struct search_timer {
  double start_real;  // wall-clock reading at the start, seconds
  double start_cpu;   // processor-clock reading at the start, seconds
  double elapsed_real;
  double elapsed_cpu;
  uint8_t running;
};

struct search_stats_record {
  search_timer timer;
  int32_t seldepth;  // greatest height reached by any node
  int64_t nodes;     // every node of the searches plus one per root pass
  int64_t tb_hits;   // tablebase probes that gave a value
  double time;       // elapsed seconds at the last refresh
  double nps;
  double cpu_load;   // 0..1
};

extern search_stats_record search_stats;

// Clears the counts and derived figures; the timer is left alone.
void search_stats_reset();
void search_timer_start(search_timer& timer);
double search_timer_real(const search_timer& timer);
double search_timer_cpu(const search_timer& timer);
// Processor time over wall time, 0..1.
double search_cpu_load(const search_timer& timer);
// Brings time, nps and cpu_load up to date.
void search_refresh_stats();
