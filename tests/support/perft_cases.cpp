/*
 * Reads the perft reference file into one case per position, skipping empty lines and those
 * starting with #.
 */
#include "support/perft_cases.h"

#include <fstream>
#include <sstream>

std::vector<perft_case> read_perft_cases() {
  std::vector<perft_case> cases;
  std::ifstream file(std::string(KOLVAR_TEST_DATA_DIR) + "/perft.epd");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    perft_case c;
    c.fen = line.substr(0, line.find(" ;"));
    std::istringstream fields(line.substr(c.fen.size()));
    std::string field;
    while (std::getline(fields, field, ';')) {
      // "D2 400" adds 400; the depth number is not read, so fields must run from depth 1 upwards
      // without gaps.
      if (field.rfind("D", 0) == 0) c.counts.push_back(std::stoull(field.substr(field.find(' ') + 1)));
    }
    cases.push_back(c);
  }
  return cases;
}
