/*
 * Everything passes between test and binding through two globals, the script and the log, which
 * keep their contents until the next reset, so calls made during set-up stay counted unless the
 * log is cleared afterwards.
 */
#include "mock_access.h"

#include <cstring>

#include "tablebase/access.h"

mock_script_record mock_script;
mock_log_record mock_log;

void mock_reset() {
  // Positional, in the field order of mock_script_record: a field inserted there shifts every
  // later value.
  mock_script = {6, true, false, 1, true, 0x5eed, 0};
  mock_log = mock_log_record{};
}

namespace {

uint64_t mock_index(const int32_t* first, const int32_t* second, int32_t ep_square,
                    int32_t invert) {
  ++mock_log.index_calls;
  // Copies all 32 entries, so both arrays must be full length even for few men.
  std::memcpy(mock_log.first, first, sizeof mock_log.first);
  std::memcpy(mock_log.second, second, sizeof mock_log.second);
  mock_log.ep_square = ep_square;
  mock_log.invert = invert;
  return mock_script.index;
}

}  // namespace

int32_t tb_access_init(const char* directories) {
  ++mock_log.init_calls;
  mock_log.init_text = directories;
  return mock_script.men_found;
}

bool tb_access_cache_in_buffer() { return mock_script.cache_in_buffer; }

bool FTbSetCacheSize(void* buffer, std::size_t size) {
  ++mock_log.cache_calls;
  mock_log.cache_buffer = buffer;
  mock_log.cache_size = size;
  // A zero size fails even when the script refuses nothing; failed calls are logged too.
  return size != 0 && !mock_script.refuse_cache;
}

int32_t tb_access_table_number(const int32_t counts[10]) {
  ++mock_log.table_number_calls;
  // Sized by the log's array, since `counts` is only a pointer here.
  std::memcpy(mock_log.counts, counts, sizeof mock_log.counts);
  return mock_script.table_number;
}

bool tb_access_side_registered(int32_t table, int32_t side) {
  ++mock_log.registered_calls;
  mock_log.registered_table = table;
  mock_log.registered_side = side;
  return mock_script.registered;
}

tb_index_function tb_access_index(int32_t table, int32_t side) {
  ++mock_log.index_lookups;
  mock_log.index_table = table;
  mock_log.index_side = side;
  // Never null, whatever the table or side.
  return mock_index;
}

int32_t tb_access_probe(int32_t table, int32_t side, uint64_t index) {
  ++mock_log.probe_calls;
  mock_log.probe_table = table;
  mock_log.probe_side = side;
  mock_log.probe_index = index;
  return mock_script.result;
}
