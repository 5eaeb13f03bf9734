// The table of the engine's 32 UCI options. Every option value is a text held
// here; the modules read it through option_get and its views when they need it.
#pragma once

#include <cstdint>

struct option_row {
  const char* name;          // UCI name, compared case-insensitively
  uint8_t declared;          // listed in the answer to "uci"
  const char* default_text;  // default value
  const char* type;          // "spin", "string", "check" or "combo"
  const char* extra;         // range or choices; empty for string and check rows
  char* value;               // current value, owned; null until the defaults load
};

inline constexpr int option_count = 32;

// The rows in declaration order, followed by an end row with a null name.
option_row* option_rows();

void option_load_defaults();
option_row* option_lookup(const char* name);
// Stores `value` in the named row; false (and nothing changes) for an unknown name.
bool option_assign(const char* name, const char* value);
// The current value text; an unknown name is fatal.
const char* option_get(const char* name);
// The leading decimal number of the value (0 without digits), saturated to int.
int option_read_int(const char* name);
// The integer view held inside [low, high], for values whose use breaks
// outside the declared range (negative reductions, overflowing margins,
// draw values beyond the mate bound).
int option_read_clamped(const char* name, int low, int high);
// True for "true", "yes" and "1" in any case.
bool option_read_flag(const char* name);
// One "option" line per declared row, showing the current value.
void option_print_all();
