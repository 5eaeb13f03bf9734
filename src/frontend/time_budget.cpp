#include "frontend/time_budget.h"

#include <algorithm>

time_budget time_budget_compute(const go_clock& clock, double factor) {
  if (clock.movetime >= 0.0) return {true, 5.0 * clock.movetime, clock.movetime, true};
  if (!clock.has_time) return {false, 0.0, 0.0, false};

  const double moves_to_go = clock.movestogo >= 1 && clock.movestogo <= 30 ? clock.movestogo : 30;
  const double increment = clock.increment > 0.0 ? clock.increment : 0.0;
  // A negative remaining time leaves nothing, like any time under a second.
  const double usable = std::max(clock.time * 0.95 - 1.0, 0.0);
  const double total = usable + (moves_to_go - 1.0) * increment;
  // A negative allocation option would make the budget negative: no time
  // beyond the first iteration instead.
  const double soft = std::max(std::min(std::max(factor, 0.0) * (total / moves_to_go), usable), 0.0);
  const double hard = std::min(usable, std::max(soft, total * 0.5));
  return {true, soft, hard, false};
}
