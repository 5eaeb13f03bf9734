// A scripted stand-in for the tablebase access layer, linked only into the
// binding tests: each operation answers from `mock_script` and records how
// it was called in `mock_log`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct mock_script_record {
  int32_t men_found;     // tb_access_init's answer
  bool cache_in_buffer;  // tb_access_cache_in_buffer's answer
  bool refuse_cache;     // FTbSetCacheSize fails whatever the size
  int32_t table_number;  // tb_access_table_number's answer
  bool registered;       // tb_access_side_registered's answer
  uint64_t index;        // the index function's answer
  int32_t result;        // tb_access_probe's answer
};

struct mock_log_record {
  int init_calls;
  std::string init_text;
  int cache_calls;
  void* cache_buffer;
  std::size_t cache_size;
  int table_number_calls;
  int32_t counts[10];
  int registered_calls;
  int32_t registered_table, registered_side;
  int index_lookups;
  int32_t index_table, index_side;
  int index_calls;
  int32_t first[32], second[32];
  int32_t ep_square, invert;
  int probe_calls;
  int32_t probe_table, probe_side;
  uint64_t probe_index;
};

extern mock_script_record mock_script;
extern mock_log_record mock_log;

// A script that finds six-men tables, keeps its cache in the binding's
// buffer and numbers every material 1, and an empty log.
void mock_reset();
