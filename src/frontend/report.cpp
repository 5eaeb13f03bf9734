/*
 * Formats the shared search records as UCI "info" lines and hands them to uci_emit_line. The
 * MultiPV and best-line reports share emit_pv_line, which picks the score form through
 * report_mate_distance. Only report_progress refreshes search_stats first; the other reports print
 * the records as they stand, so their caller decides how current the numbers are.
 */
#include "frontend/report.h"

#include <cinttypes>
#include <cstdio>

#include "frontend/go.h"
#include "frontend/output.h"
#include "position/notation.h"
#include "search/root.h"
#include "search/settings.h"
#include "search/stats.h"
#include "search/tt.h"

namespace {

const char* bound_word(int bound) {
  switch (bound) {
    case bound_exact: return "";
    case bound_lower: return " lowerbound";
    case bound_upper: return " upperbound";
    default: return nullptr;
  }
}

// One principal-variation line; `multipv` 0 writes the single-PV form.
void emit_pv_line(int multipv, int depth, int seldepth, int value, int bound, double time,
                  int64_t nodes, const move* pv) {
  const char* word = bound_word(bound);
  // A bound other than the three known kinds has no wording, so the whole line is dropped.
  if (word == nullptr) return;
  char text[pv_text_size];
  move_format_line(pv, text);
  char prefix[32] = "";
  if (multipv > 0) std::snprintf(prefix, sizeof prefix, " multipv %d", multipv);
  int mate = report_mate_distance(value);
  uci_emit_line("info%s depth %d seldepth %d score %s %d%s time %.0f nodes %" PRId64 " pv %s", prefix,
                depth, seldepth, mate != 0 ? "mate" : "cp", mate != 0 ? mate : value, word,
                time * 1000.0, nodes, text);
}

}  // namespace

int report_mate_distance(int score) {
  // The odd constant rounds plies up to full moves: 29999 gives 1 and 29997 gives 2. The negative
  // side mirrors it, so -29996 gives -2.
  if (score > mate_threshold) return (30001 - score) / 2;
  if (score < -mate_threshold) return -((score + 30000) / 2);
  return 0;
}

void report_hashfull() {
  // The fill is in thousandths, so 250 used of 1000 gives 250; an empty table reports 0 instead of
  // dividing by zero.
  double fill = tt_table.size == 0 ? 0.0
                                   : static_cast<double>(tt_table.used) / static_cast<double>(tt_table.size) * 1000.0;
  uci_emit_line("info hashfull %.0f", fill);
}

void report_statistics() {
  uci_emit_line("info time %.0f nodes %" PRId64 " nps %.0f tbhits %" PRId64 " cpuload %.0f",
                search_stats.time * 1000.0, search_stats.nodes, search_stats.nps, search_stats.tb_hits,
                search_stats.cpu_load * 1000.0);
}

void report_progress() {
  search_refresh_stats();
  // Compares the freshly refreshed time: after a report at 3.2 seconds, nothing more is written
  // before 4.2.
  if (search_stats.time < search_limits.last_report_time + 1.0) return;
  search_limits.last_report_time = search_stats.time;
  report_statistics();
  report_hashfull();
}

void report_multipv() {
  for (int i = 0; i < root_table.count && i < search_settings.multipv; ++i) {
    const root_entry& entry = root_table.entries[i];
    // The first entry with depth 0 ends the list, which keeps the printed ranks consecutive from
    // 1.
    if (entry.depth == 0) break;
    emit_pv_line(i + 1, entry.depth, entry.seldepth, entry.value, entry.bound, entry.time, entry.nodes,
                 entry.pv);
  }
}

void report_best_line() {
  emit_pv_line(0, search_result.best_depth, search_stats.seldepth, search_result.best_value,
               search_result.best_bound, search_stats.time, search_stats.nodes, search_result.best_pv);
}
