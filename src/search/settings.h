// The search parameters, read from the options at the start of every search
// and clamped to their declared ranges (the option texts stay as given).
#pragma once

#include <cstdint>

struct search_settings_record {
  int32_t multipv;
  bool egtb;
  bool null_move;
  bool verification;
  bool history_pruning;
  int32_t egtb_depth;  // 0 is held as -128: every node passes the probe's depth test
  int32_t null_reduction;
  int32_t verification_reduction;
  int32_t history_threshold;  // on the 0..16384 scale of the history success ratio
  bool extended_futility;
  int32_t extended_futility_margin;
  bool null_fail_high_only;
  bool verification_endgame_only;
};

extern search_settings_record search_settings;

// Fills search_settings from the options.
void search_settings_load();
