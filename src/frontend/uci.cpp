#include "frontend/uci.h"

#include <cstdlib>
#include <cstring>

#include "frontend/clock.h"
#include "frontend/engine.h"
#include "frontend/go.h"
#include "frontend/input.h"
#include "frontend/options.h"
#include "frontend/output.h"
#include "frontend/position_cmd.h"
#include "frontend/util.h"
#include "search/tt.h"

uci_state_record uci_state;

namespace {

// uci_read_command passes this size for whatever buffer it is given, so a smaller buffer would be
// overrun.
constexpr int command_buffer_size = 65536;

// The idle loop and the search's poll each own a line buffer: the poll's call
// is the only nesting, and a 64 KB buffer must not sit on the search's stack.
char idle_line[command_buffer_size];
char search_line[command_buffer_size];

void ensure_setup() {
  if (uci_state.setup_requested) return;
  // From here on uci_setoption applies changes as well as storing them.
  uci_state.setup_requested = 1;
  engine_ensure_ready();
}

void release_held_answer() {
  uci_emit_bestmove();
  uci_state.bestmove_pending = 0;
}

// "stop" during a search: the search ends at its next poll once its first
// iteration is complete, and answers even when it was told to hold back.
void stop_search() {
  search_limits.stop_request = 1;
  uci_state.delay_bestmove = 0;
}

// The input has ended. A running search stops as on "stop" and the command
// loop carries on until its answer is written; a held answer is given; then
// the process ends.
void end_of_input() {
  if (uci_state.searching) {
    stop_search();
    return;
  }
  if (uci_state.bestmove_pending) release_held_answer();
  std::exit(0);
}

void answer_uci() {
  uci_emit_line("id name Kolvar 2.2.1");
  uci_emit_line("id author Selvane");
  option_print_all();
  uci_emit_line("uciok");
}

}  // namespace

void uci_run() {
  search_reset();
  uci_state.searching = 0;
  uci_state.setup_requested = 0;
  uci_state.delay_bestmove = 0;
  uci_state.bestmove_pending = 0;
  engine_set_start_position();
  for (;;) uci_handle_command();
}

void uci_read_command(char* buffer) {
  if (my_file_read_line(input_stdin(), buffer, command_buffer_size)) return;
  buffer[0] = '\0';
  end_of_input();
}

void uci_handle_command() {
  const bool searching = uci_state.searching != 0;
  const bool pending = !searching && uci_state.bestmove_pending != 0;
  const bool idle = !searching && !pending;
  char* line = searching ? search_line : idle_line;
  uci_read_command(line);

  if (text_has_prefix(line, "debug ")) {
    return;
  } else if (text_has_prefix(line, "go ")) {
    if (!idle) return;
    const double read_time = clock_now_seconds();  // before the set-up, which a move time must include
    ensure_setup();
    parse_go(line, read_time);
  } else if (text_equal(line, "isready")) {
    if (idle) ensure_setup();
    uci_emit_line("readyok");
  } else if (text_equal(line, "ponderhit")) {
    if (searching) {
      search_limits.no_stop = 0;
      uci_state.delay_bestmove = 0;
    } else if (pending) {
      release_held_answer();
    }
  } else if (text_has_prefix(line, "position ")) {
    if (!idle) return;
    ensure_setup();
    uci_position(line);
  } else if (text_equal(line, "quit")) {
    std::exit(0);
  } else if (text_has_prefix(line, "setoption ")) {
    if (idle) uci_setoption(line);
  } else if (text_equal(line, "stop")) {
    if (searching) {
      stop_search();
    } else if (pending) {
      release_held_answer();
    }
  } else if (text_equal(line, "uci")) {
    answer_uci();
  } else if (text_equal(line, "ucinewgame")) {
    if (idle && uci_state.setup_requested) tt_wipe();
  }
}

void uci_setoption(char* line) {
  char* name = std::strstr(line, "name ");
  char* value = std::strstr(line, "value ");
  if (name == nullptr || value == nullptr || name >= value) return;
  // "value " directly after "name " leaves an empty name, which no option has.
  char* name_start = name + 5;
  // In "name value 3" the name would start at the "v", past the separating space, so the line is
  // ignored.
  if (name_start > value - 1) return;
  // Ends the name at the space before "value ": "name Hash value 64" yields "Hash" and "64".
  value[-1] = '\0';
  option_assign(name_start, value + 6);
  // Must follow option_assign, because the rebuild steps read the new value back from the options.
  if (uci_state.setup_requested) option_changes_apply(name_start);
}
