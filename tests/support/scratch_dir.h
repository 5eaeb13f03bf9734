// A fresh directory of the tests' own under the system's temporary folder,
// removed with its contents at the end of its scope: files a test writes
// never meet those of another test or of anything else on the machine.
#pragma once

#include <string>

class scratch_dir {
 public:
  // The directory "kolvar-<stem>-XXXXXX", made by mkdtemp.
  explicit scratch_dir(const char* stem);
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
