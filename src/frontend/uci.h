// The UCI command loop: one line at a time, dispatched by the engine's state
// (idle, searching, or holding back the answer of a finished search).
#pragma once

#include <cstdint>

struct uci_state_record {
  uint8_t setup_done;        // the one-time set-up has completed
  uint8_t searching;         // a "go" is running; commands arrive through the poll
  uint8_t setup_requested;   // "isready", "go " or "position " has triggered the set-up
  uint8_t delay_bestmove;    // the running search's answer is to be held back
  uint8_t bestmove_pending;  // a finished search waits for "stop" or "ponderhit"
};

extern uci_state_record uci_state;

// Resets the search records and flags, sets the start position and handles
// commands until the process ends.
[[noreturn]] void uci_run();
// Reads one line into `buffer` (65536 bytes); a line too long for it is
// dropped and reads as the empty line. At end of input a running search is
// stopped as by "stop" (the line reads as empty); otherwise a held answer is
// given and the process ends with code 0.
void uci_read_command(char* buffer);
// Reads one command line and performs it.
void uci_handle_command();
// Parses and applies a "setoption" line (modified in place).
void uci_setoption(char* line);
