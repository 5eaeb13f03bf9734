/*
 * Keeps every option as text in one static table and converts it on each read. The declarations
 * are checked and their ranges parsed at compile time; option_load_defaults then fills in the
 * values at run time. Reads and writes find their row through option_lookup, and the typed readers
 * build on option_get. Assignment checks only the name, so a value outside its range is dealt with
 * by the reader, if at all.
 */
#include "frontend/options.h"

#include <algorithm>

#include "frontend/output.h"
#include "frontend/util.h"

namespace {

// text_equal, usable while the table is compiled.
constexpr bool same_text(const char* a, const char* b) {
  // Stops at the first difference or at the end of both texts, so the final comparison is true
  // only when both have ended: "spin" against "spine" compares the terminator with 'e'.
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A declared row with no value yet; a spin row's range comes from its text.
constexpr option_row declare(const char* name, const char* default_text, const char* type, const char* extra) {
  // Only spin rows are parsed, because the parser throws on any other form, the empty text
  // included.
  const option_range range = same_text(type, "spin") ? option_parse_range(extra) : option_range{0, 0};
  return {name, 1, default_text, type, extra, nullptr, range};
}

// constinit forces the rows to be evaluated by the compiler, which turns a throw in
// option_parse_range into a build error. The extra element is the end row; loops stop at its null
// name, so it must stay last.
constinit option_row option_table[option_count + 1] = {
    declare("Hash", "16", "spin", "min 4 max 1024"),
    declare("NalimovPath", "<empty>", "string", ""),
    declare("NalimovCache", "4", "spin", "min 1 max 1024"),
    declare("Ponder", "false", "check", ""),
    declare("OwnBook", "true", "check", ""),
    declare("MultiPV", "1", "spin", "min 1 max 256"),
    declare("UCI_Chess960", "false", "check", ""),
    declare("UCI_EngineAbout", "Kolvar by Selvane, see https://kolvar.example.org/", "string", ""),
    declare("BookFile", "book.bin", "string", ""),
    declare("Time Allocation", "100", "spin", "min 0 max 400"),
    declare("EGTB", "true", "check", ""),
    declare("EGTB Depth", "8", "spin", "min 0 max 20"),
    declare("NullMove Pruning", "Always", "combo", "var Always var Fail High var Never"),
    declare("NullMove Reduction", "3", "spin", "min 1 max 3"),
    declare("Verification Search", "Always", "combo", "var Always var Endgame var Never"),
    declare("Verification Reduction", "5", "spin", "min 1 max 6"),
    declare("History Pruning", "true", "check", ""),
    declare("History Threshold", "70", "spin", "min 0 max 100"),
    declare("Extended Futility Pruning", "true", "check", ""),
    declare("Extended Futility Margin", "300", "spin", "min 0 max 1000"),
    declare("Material", "100", "spin", "min 0 max 400"),
    declare("Piece Activity", "100", "spin", "min 0 max 400"),
    declare("King Safety", "100", "spin", "min 0 max 400"),
    declare("Pawn Structure", "100", "spin", "min 0 max 400"),
    declare("Passed Pawns", "100", "spin", "min 0 max 400"),
    declare("Pawn", "100", "spin", "min 0 max 400"),
    declare("Knight", "100", "spin", "min 0 max 400"),
    declare("Bishop", "100", "spin", "min 0 max 400"),
    declare("Rook", "100", "spin", "min 0 max 400"),
    declare("Queen", "100", "spin", "min 0 max 400"),
    declare("Bishop Pair", "100", "spin", "min 0 max 400"),
    declare("Contempt Factor", "0", "spin", "min -1000 max 1000"),
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, {0, 0}},
};

}  // namespace

option_row* option_rows() { return option_table; }

void option_load_defaults() {
  for (option_row* row = option_table; row->name != nullptr; ++row)
    option_assign(row->name, row->default_text);
}

// Returns the first row whose name matches in any case, so two names differing only in case would
// hide the later row.
option_row* option_lookup(const char* name) {
  for (option_row* row = option_table; row->name != nullptr; ++row)
    if (text_equal_nocase(row->name, name)) return row;
  return nullptr;
}

bool option_assign(const char* name, const char* value) {
  option_row* row = option_lookup(name);
  if (row == nullptr) return false;
  // The text is stored unchecked: a spin row accepts a number outside its range, or no number at
  // all.
  text_assign(&row->value, value);
  return true;
}

const char* option_get(const char* name) {
  option_row* row = option_lookup(name);
  if (row == nullptr) my_exit_error("option_get(): unknown option \"%s\"\n", name);
  // Before the defaults load the value is null and reads as empty text, which option_read_int
  // turns into 0.
  return row->value != nullptr ? row->value : "";
}

// The declared range is not applied here: "Queen" set to 1000 reads as 1000 although its maximum
// is 400.
int option_read_int(const char* name) { return my_parse_int(option_get(name)); }

option_range option_declared_range(const char* name) {
  const option_row* row = option_lookup(name);
  if (row == nullptr) my_exit_error("option_declared_range(): unknown option \"%s\"\n", name);
  // Other rows carry the range 0 to 0, which would silently clamp every value to 0.
  if (!text_equal(row->type, "spin")) my_exit_error("option_declared_range(): \"%s\" has no range\n", name);
  return row->range;
}

int option_read_clamped(const char* name) {
  const option_range range = option_declared_range(name);
  // "Contempt Factor" set to 5000 reads as 1000.
  return std::clamp(option_read_int(name), range.low, range.high);
}

bool option_read_flag(const char* name) {
  const char* value = option_get(name);
  // Any other text, such as "on" or an empty value, counts as false.
  return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") ||
         text_equal_nocase(value, "1");
}

void option_print_all() {
  for (const option_row* row = option_table; row->name != nullptr; ++row) {
    if (!row->declared) continue;
    const char* value = row->value != nullptr ? row->value : "";
    // Rows without a range or choices take the shorter format, since the longer one would leave a
    // blank at the end of the line.
    if (row->extra != nullptr && row->extra[0] != '\0')
      uci_emit_line("option name %s type %s default %s %s", row->name, row->type, value, row->extra);
    else
      uci_emit_line("option name %s type %s default %s", row->name, row->type, value);
  }
}
