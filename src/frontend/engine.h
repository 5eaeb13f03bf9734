// Start-up, the lazy one-time set-up and the rebuilds after option changes.
#pragma once

// Makes standard input and standard output unbuffered.
void engine_unbuffer_io();
// The fixed initialisation of options, constant tables and records.
void engine_startup_init();
// Sets the game position to the start position.
void engine_set_start_position();
// Builds the large resources once; does nothing after the first call.
void engine_ensure_ready();
// Rebuilds what depends on the option `name` once the set-up is done.
void option_changes_apply(const char* name);

// Called with the name of each set-up or rebuild step as it runs (tests
// trace the steps through it); null by default.
extern void (*engine_setup_observer)(const char* step);
