// The table of the engine's 32 UCI options. Every option value is a text held
// here; the modules read it through option_get and its views when they need it.
#pragma once

#include <cstdint>

// The bounds of a spin option as its declaration gives them.
struct option_range {
  int32_t low;
  int32_t high;
};

struct option_row {
  const char* name;          // UCI name, compared case-insensitively
  uint8_t declared;          // listed in the answer to "uci"
  const char* default_text;  // default value
  const char* type;          // "spin", "string", "check" or "combo"
  const char* extra;         // range or choices; empty for string and check rows
  char* value;               // current value, owned; null until the defaults load
  option_range range;        // spin rows: the bounds written in `extra`; zero otherwise
};

// The bounds of a spin declaration "min X max Y" (decimal, X <= Y). The
// option table is built from it when the engine is compiled, so a
// declaration of another form stops the build and the running engine never
// parses one.
constexpr option_range option_parse_range(const char* extra) {
  const auto skip = [&extra](const char* word) {
    for (; *word != '\0'; ++word, ++extra)
      if (*extra != *word) throw "a spin declaration reads \"min X max Y\"";
  };
  const auto number = [&extra] {
    const bool negative = *extra == '-';
    if (negative) ++extra;
    if (*extra < '0' || *extra > '9') throw "a bound is a decimal number";
    int64_t value = 0;
    for (; *extra >= '0' && *extra <= '9'; ++extra) {
      value = value * 10 + (*extra - '0');
      if (value > INT32_MAX) throw "a bound fits an int32_t";
    }
    return static_cast<int32_t>(negative ? -value : value);
  };
  skip("min ");
  const int32_t low = number();
  skip(" max ");
  const int32_t high = number();
  if (*extra != '\0' || low > high) throw "a spin declaration reads \"min X max Y\" with X <= Y";
  return {low, high};
}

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
// The declared bounds of a spin option; an unknown name or a row of another
// type is fatal.
option_range option_declared_range(const char* name);
// The integer view held inside the declared range, for values whose use
// breaks outside it (negative reductions, overflowing margins, draw values
// beyond the mate bound, a cache of no size). The text stays as given.
int option_read_clamped(const char* name);
// True for "true", "yes" and "1" in any case.
bool option_read_flag(const char* name);
// One "option" line per declared row, showing the current value.
void option_print_all();
