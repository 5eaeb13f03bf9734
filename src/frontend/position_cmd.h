// The "position" command.
#pragma once

// Sets the game position from a "position" line (modified in place).
void uci_position(char* line);
