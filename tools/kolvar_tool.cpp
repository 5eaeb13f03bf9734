// Developer program: measurement and inspection commands outside the protocol.
#include <cstdio>
#include <cstring>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kolvar-tool COMMAND [ARGS]\n"
               "commands:\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* command = argv[1];
  (void)command;
  return usage();
}
