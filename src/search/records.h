// What the searches below the root share with the driver: the abort signal
// (search_abort), the poll that may raise it (search_poll, the driver's), the
// score constants, and the bookkeeping every node of every search performs
// first (search_count_node). The statistics live in search/stats.h, the
// parameters in search/settings.h.
#pragma once

#include <cstdint>

#include "frontend/go.h"
#include "search/root.h"
#include "search/settings.h"
#include "search/stats.h"

// Thrown by search_poll to abandon the running iteration; caught only by the
// search driver. Deliberately not a std::exception, so that no handler for
// ordinary errors can swallow it. Nothing in a search frame runs while it
// passes: the driver discards the working board afterwards.
struct search_abort {};

// Called every poll_interval nodes; returns, or throws search_abort.
void search_poll();

constexpr int score_mate = 30000;   // a side mated at height h scores h - 30000
constexpr int score_none = -32767;  // no value yet
constexpr int search_max_height = 255;

// The bookkeeping at the start of every node: count it, raise the selective
// depth, and poll once the countdown runs out.
inline void search_count_node(int height) {
  ++search_stats.nodes;
  if (height > search_stats.seldepth) search_stats.seldepth = height;
  if (--search_limits.poll_countdown <= 0) {
    search_limits.poll_countdown += search_limits.poll_interval;
    search_poll();
  }
}
