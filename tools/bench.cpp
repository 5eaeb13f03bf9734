// kolvar-tool bench [DEPTH]: fixed-depth searches over a fixed set of
// positions, each with a freshly wiped table, default options and no book.
// The total node count fingerprints the search: a change that claims only
// to be faster must leave it as it is.
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/clock.h"
#include "frontend/engine.h"
#include "frontend/options.h"
#include "frontend/uci.h"
#include "position/notation.h"
#include "search/bench.h"

namespace {

// The searches write their reports to standard output and poll standard
// input: give them a sink for the one and a silent open pipe for the other.
int silence_protocol_streams() {
  int input[2];
  if (pipe(input) == 0) {
    dup2(input[0], 0);
    close(input[0]);
  }
  int saved = dup(1);
  int sink = open("/dev/null", O_WRONLY);
  dup2(sink, 1);
  close(sink);
  return saved;
}

}  // namespace

int tool_bench(int argc, char** argv) {
  const int depth = argc > 0 ? std::atoi(argv[0]) : bench_default_depth;
  if (depth < 1) {
    std::fprintf(stderr, "bench: depth must be at least 1\n");
    return 2;
  }
  engine_startup_init();
  option_assign("OwnBook", "false");
  uci_state.setup_requested = 1;
  engine_ensure_ready();
  const int out = silence_protocol_streams();

  uint64_t total = 0;
  const int64_t start = clock_now_ms();
  for (const char* fen : bench_positions) {
    const bench_result result = bench_search(fen, depth);
    total += static_cast<uint64_t>(result.nodes);
    char best[8];
    move_format(result.best_move, best, sizeof best);
    dprintf(out, "%12" PRId64 " nodes  %-6s %s\n", result.nodes, best, fen);
  }
  const double seconds = static_cast<double>(clock_now_ms() - start) / 1000.0;
  dprintf(out, "bench depth %d: %" PRIu64 " nodes %.3f s %.0f nps\n", depth, total, seconds,
          seconds > 0 ? static_cast<double>(total) / seconds : 0.0);
  return 0;
}
