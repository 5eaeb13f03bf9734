// The "go" command performed inside the test process, as the command loop
// performs it, so that a test can read the search records afterwards.
#pragma once

#include <string>
#include <vector>

// Sets the game position to `fen` and performs the line `go`; the lines it
// writes. The engine's set-up must have run.
std::vector<std::string> go_in_process(const std::string& fen, const std::string& go);
