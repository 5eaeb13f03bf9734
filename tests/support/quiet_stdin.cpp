// Linked into every test program: standard input becomes an open pipe that
// never delivers a byte, so a search running inside a test polls "no input"
// instead of meeting the end of whatever input the test runner passed on
// (which would end the test process through the end-of-input rule).
#include <unistd.h>

namespace {

struct quiet_stdin {
  quiet_stdin() {
    int fds[2];
    if (pipe(fds) != 0) return;
    dup2(fds[0], 0);
    close(fds[0]);
    // The write end stays open for the life of the process.
  }
};

const quiet_stdin install;

}  // namespace
