/*
 * Makes a uniquely named directory on construction and deletes it with its contents on
 * destruction.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

scratch_dir::scratch_dir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / ("kolvar-" + std::string(stem) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // With an error code passed, a failed removal is not thrown out of the destructor.
  fs::remove_all(path_, ignored);
}
