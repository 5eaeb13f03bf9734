#include "frontend/position_cmd.h"

void uci_position(char* line) { (void)line; }
