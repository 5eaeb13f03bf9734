/*
 * Translates the option texts into the single global record the searches read, overwriting every
 * field in one pass, so a changed option takes effect only at the next load.
 */
#include "search/settings.h"

#include <algorithm>

#include "frontend/options.h"
#include "frontend/util.h"

search_settings_record search_settings;

namespace {

bool combo_is(const char* name, const char* text) { return text_equal_nocase(option_get(name), text); }

}  // namespace

void search_settings_load() {
  search_settings_record& s = search_settings;
  // Only the lower end holds (the MultiPV-th root entry must exist); a count
  // beyond the root moves reports them all.
  s.multipv = std::max(option_read_int("MultiPV"), option_declared_range("MultiPV").low);
  s.egtb = option_read_flag("EGTB");
  s.null_move = !combo_is("NullMove Pruning", "Never");
  s.verification = !combo_is("Verification Search", "Never");
  s.history_pruning = option_read_flag("History Pruning");
  int egtb_depth = option_read_int("EGTB Depth");
  s.egtb_depth = egtb_depth == 0 ? -128 : egtb_depth;
  s.null_reduction = option_read_clamped("NullMove Reduction");
  s.verification_reduction = option_read_clamped("Verification Reduction");
  // Turns a percentage into the 0..16384 scale; the added 50 rounds to nearest, so 70 gives
  // 1146930 / 100 = 11469, not 11468.
  s.history_threshold = (option_read_clamped("History Threshold") * 16384 + 50) / 100;
  s.extended_futility = option_read_flag("Extended Futility Pruning");
  s.extended_futility_margin = option_read_clamped("Extended Futility Margin");
  // Any text other than "Always" and "Never", even an unknown one, leaves the feature on but
  // restricted.
  s.null_fail_high_only = !combo_is("NullMove Pruning", "Always") && !combo_is("NullMove Pruning", "Never");
  s.verification_endgame_only =
      !combo_is("Verification Search", "Always") && !combo_is("Verification Search", "Never");
}
