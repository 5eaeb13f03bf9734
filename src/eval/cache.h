// The direct-mapped cache shared by the material and pawn caches: a header
// with the slot array and statistics counters, and the single-compare probe.
// A slot is chosen by the low 32 bits of the key and locked by the high 32
// bits; a lock of 0 marks an empty slot. A miss computes the entry and
// always replaces the slot.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/util.h"

template <typename Entry>
struct eval_cache {
  Entry* entries = nullptr;
  uint32_t size = 0;
  uint32_t mask = 0;
  uint32_t used = 0;  // stores into empty slots since the last wipe
  uint64_t read = 0;
  uint64_t read_hit = 0;
  uint64_t write = 0;
  uint64_t write_collision = 0;
};

// The entry for `key`, computed by compute(Entry&) on a miss and stored.
template <typename Entry, typename Compute>
inline Entry eval_cache_probe(eval_cache<Entry>& cache, uint64_t key, Compute compute) {
  ++cache.read;
  Entry& slot = cache.entries[static_cast<uint32_t>(key) & cache.mask];
  const uint32_t lock = static_cast<uint32_t>(key >> 32);
  if (slot.key_lock == lock) {
    ++cache.read_hit;
    return slot;
  }
  Entry entry;
  compute(entry);
  ++cache.write;
  if (slot.key_lock == 0) {
    ++cache.used;
  } else {
    ++cache.write_collision;
  }
  entry.key_lock = lock;
  slot = entry;
  return entry;
}

// Zeroes every slot and the counters.
template <typename Entry>
void eval_cache_wipe(eval_cache<Entry>& cache) {
  if (cache.entries) std::memset(static_cast<void*>(cache.entries), 0, cache.size * sizeof(Entry));
  cache.used = 0;
  cache.read = cache.read_hit = cache.write = cache.write_collision = 0;
}

template <typename Entry>
void eval_cache_allocate(eval_cache<Entry>& cache, uint32_t size) {
  cache.size = size;
  cache.mask = size - 1;
  cache.entries = static_cast<Entry*>(my_malloc(size * sizeof(Entry)));
  eval_cache_wipe(cache);
}

// Frees the slots; the counters stay.
template <typename Entry>
void eval_cache_release(eval_cache<Entry>& cache) {
  std::free(cache.entries);
  cache.entries = nullptr;
  cache.size = 0;
  cache.mask = 0;
}

// Forgets the slots without freeing them (the owner released them first).
template <typename Entry>
void eval_cache_forget(eval_cache<Entry>& cache) {
  cache.entries = nullptr;
  cache.size = 0;
  cache.mask = 0;
}
