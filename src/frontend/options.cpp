/*
 * Holds option values as text in one table and converts them at each read. Assigning and reading
 * both find their row through option_lookup, a linear search that ignores case, and the null-named
 * end row is what stops each scan. option_load_defaults must run first; until a row has a value,
 * option_get yields empty text for it.
 */
#include "frontend/options.h"

#include <algorithm>

#include "frontend/output.h"
#include "frontend/util.h"

namespace {

// Row order is the order of the printed option lines. option_count must grow with a new row, or
// the initialisers no longer fit the array.
option_row option_table[option_count + 1] = {
    {"Hash", 1, "16", "spin", "min 4 max 1024", nullptr},
    {"NalimovPath", 1, "<empty>", "string", "", nullptr},
    {"NalimovCache", 1, "4", "spin", "min 1 max 1024", nullptr},
    {"Ponder", 1, "false", "check", "", nullptr},
    {"OwnBook", 1, "true", "check", "", nullptr},
    {"MultiPV", 1, "1", "spin", "min 1 max 256", nullptr},
    {"UCI_Chess960", 1, "false", "check", "", nullptr},
    {"UCI_EngineAbout", 1, "Kolvar by Selvane, see https://kolvar.example.org/", "string", "", nullptr},
    {"BookFile", 1, "book.bin", "string", "", nullptr},
    {"Time Allocation", 1, "100", "spin", "min 0 max 400", nullptr},
    {"EGTB", 1, "true", "check", "", nullptr},
    {"EGTB Depth", 1, "8", "spin", "min 0 max 20", nullptr},
    {"NullMove Pruning", 1, "Always", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", 1, "3", "spin", "min 1 max 3", nullptr},
    {"Verification Search", 1, "Always", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", 1, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", 1, "true", "check", "", nullptr},
    {"History Threshold", 1, "70", "spin", "min 0 max 100", nullptr},
    {"Extended Futility Pruning", 1, "true", "check", "", nullptr},
    {"Extended Futility Margin", 1, "300", "spin", "min 0 max 1000", nullptr},
    {"Material", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", 1, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Knight", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Bishop", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Rook", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Queen", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Bishop Pair", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Contempt Factor", 1, "0", "spin", "min -1000 max 1000", nullptr},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

option_row* option_rows() { return option_table; }

// Goes through option_assign by name, so names must differ in more than case: a second row of the
// same name would never get a value.
void option_load_defaults() {
  for (option_row* row = option_table; row->name != nullptr; ++row)
    option_assign(row->name, row->default_text);
}

option_row* option_lookup(const char* name) {
  for (option_row* row = option_table; row->name != nullptr; ++row)
    if (text_equal_nocase(row->name, name)) return row;
  return nullptr;
}

bool option_assign(const char* name, const char* value) {
  option_row* row = option_lookup(name);
  if (row == nullptr) return false;
  // The range in extra is only printed, not applied here, so a reader that depends on it must
  // clamp.
  text_assign(&row->value, value);
  return true;
}

const char* option_get(const char* name) {
  option_row* row = option_lookup(name);
  // my_exit_error must not return, since row is null here and used on the next line.
  if (row == nullptr) my_exit_error("option_get(): unknown option \"%s\"\n", name);
  return row->value != nullptr ? row->value : "";
}

int option_read_int(const char* name) { return my_parse_int(option_get(name)); }

// With bounds -1000 and 1000, a stored 5000 reads as 1000; low must not exceed high, which
// std::clamp requires.
int option_read_clamped(const char* name, int low, int high) {
  return std::clamp(option_read_int(name), low, high);
}

bool option_read_flag(const char* name) {
  // Other texts, such as "on" or an empty value, count as false.
  const char* value = option_get(name);
  return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") ||
         text_equal_nocase(value, "1");
}

void option_print_all() {
  for (const option_row* row = option_table; row->name != nullptr; ++row) {
    if (!row->declared) continue;
    // At its default, Hash prints as "option name Hash type spin default 16 min 4 max 1024"; rows
    // with an empty extra take the shorter format, which avoids a trailing blank.
    const char* value = row->value != nullptr ? row->value : "";
    if (row->extra != nullptr && row->extra[0] != '\0')
      uci_emit_line("option name %s type %s default %s %s", row->name, row->type, value, row->extra);
    else
      uci_emit_line("option name %s type %s default %s", row->name, row->type, value);
  }
}
