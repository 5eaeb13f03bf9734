// The transposition table.
#pragma once

// Empties every entry of the table.
void tt_wipe();
