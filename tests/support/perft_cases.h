// The reference positions of tests/data/perft.epd with their move-path
// counts by depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct perft_case {
  std::string fen;
  std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

std::vector<perft_case> read_perft_cases();
