// Move-path counts up to this many leaves run with every test run; deeper
// ones run under the CTest label `long` (tests/long), which CI leaves out.
#pragma once

#include <cstdint>

constexpr uint64_t perft_ci_leaf_limit = 20000000;
