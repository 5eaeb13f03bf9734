// Stand-in for the driver's poll until the driver exists: it counts its
// calls and abandons the search when a stop has been requested and the
// first iteration is complete.
#include "search/poll.h"

#include "search/records.h"

int64_t search_poll_calls;

void search_poll() {
  ++search_poll_calls;
  if (search_limits.abort_allowed && search_limits.stop_request) throw search_abort{};
}
