// Developer program: measurement and inspection commands outside the protocol.
#include <cstdio>
#include <cstring>

// tools/perft.cpp: move-path counts of a position.
int tool_perft(int argc, char** argv);

// tools/eval_command.cpp: the static evaluation of a position, and its speed.
int tool_eval(int argc, char** argv);

// tools/bench.cpp: fixed-depth searches over a fixed position set.
int tool_bench(int argc, char** argv);

// tools/movegen_command.cpp: the speed of the move generators and tests.
int tool_movegen(int argc, char** argv);

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kolvar-tool COMMAND [ARGS]\n"
               "commands:\n"
               "  perft [--divide] DEPTH [FEN]   count the legal move paths of DEPTH plies\n"
               "  eval FEN | --speed [ROUNDS]    static evaluation; evaluations per second\n"
               "  eval --terms [ROUNDS]          time per position of each evaluation term\n"
               "  bench [DEPTH]                  fixed-depth searches: nodes, best moves, speed\n"
               "  movegen --speed [REPEAT]       calls per second of the generators and tests\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* command = argv[1];
  if (std::strcmp(command, "perft") == 0) return tool_perft(argc - 2, argv + 2);
  if (std::strcmp(command, "eval") == 0) return tool_eval(argc - 2, argv + 2);
  if (std::strcmp(command, "bench") == 0) return tool_bench(argc - 2, argv + 2);
  if (std::strcmp(command, "movegen") == 0) return tool_movegen(argc - 2, argv + 2);
  return usage();
}
