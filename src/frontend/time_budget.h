// The time budget of a "go": soft and hard limits in seconds from the side to
// move's clock, its increment, the moves to go or a fixed move time.
#pragma once

// What a go line says about time. A remaining time may be negative (the
// side is over its time), so its presence is a flag of its own; the other
// values are -1 when absent.
struct go_clock {
  bool has_time;     // the line gave the side to move's remaining time
  double time;       // that time, seconds
  double increment;  // its increment per move, seconds
  double movetime;   // a fixed time for this move, seconds
  int movestogo;
};

struct time_budget {
  bool limited;
  double soft;  // the iteration stop rules measure against this
  double hard;  // the search ends here at the latest
  // The hard limit is a deadline for the answer itself, counted from the
  // reading of the go line (a move time); a clock's hard limit is not.
  bool deadline;
};

// `factor` is the Time Allocation option times 0.012 (0.016 with pondering).
time_budget time_budget_compute(const go_clock& clock, double factor);
