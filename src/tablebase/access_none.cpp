// The access layer of a build without the tablebase library: no directory
// holds tables, so no table is ever registered and no position has a value.
#include "tablebase/access.h"

int32_t tb_access_init(const char* directories) {
  (void)directories;
  return 0;
}

// There is no cache, so it wants no buffer; a size of 0 is refused all the
// same.
bool tb_access_cache_in_buffer() { return false; }

bool FTbSetCacheSize(void* buffer, std::size_t size) {
  (void)buffer;
  return size != 0;
}

bool tb_access_side_registered(int32_t table, int32_t side) {
  (void)table;
  (void)side;
  return false;
}

int32_t tb_access_probe(int32_t table, int32_t side, uint64_t index) {
  (void)table;
  (void)side;
  (void)index;
  return tb_result_unknown;
}

uint64_t tb_access_probe_count() { return 0; }
