// The poll stand-in's call count (search_poll itself is declared in
// search/records.h).
#pragma once

#include <cstdint>

extern int64_t search_poll_calls;
