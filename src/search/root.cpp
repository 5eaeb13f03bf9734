#include "search/root.h"

root_table_record root_table;
search_result_record search_result;

void search_result_reset() {
  search_result_record& r = search_result;
  r.depth = r.move = r.move_index = r.last_value = 0;
  r.value_dropped = r.value_dropped_prev = r.best_changed = r.easy_move = r.should_stop = 0;
  r.best_move = r.best_value = r.best_bound = 0;
  r.best_pv[0] = 0;
}
