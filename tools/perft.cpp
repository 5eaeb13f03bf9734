// kolvar-tool perft [--divide] DEPTH [FEN]: counts the legal move paths of
// DEPTH plies from the FEN (the start position without one; the FEN may be
// one quoted argument or several). With --divide each root move is listed
// with its count first. The last line is the count alone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/engine.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/perft.h"

namespace {

board perft_board;

uint64_t divide(board& b, int depth) {
  move_list list;
  movegen_legal_list(b, list);
  uint64_t total = 0;
  for (int i = 0; i < list.count; ++i) {
    const move m = list.moves[i];
    take_back_record record;
    move_play(b, record, m);
    const uint64_t nodes = perft_count(b, depth - 1);
    move_take_back(b, record, m);
    char text[8];
    move_format(m, text, sizeof text);
    std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
    total += nodes;
  }
  return total;
}

}  // namespace

int tool_perft(int argc, char** argv) {
  bool split = false;
  int depth = -1;
  std::string fen;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--divide") == 0) {
      split = true;
    } else if (depth < 0) {
      char* end = nullptr;
      const long value = std::strtol(argv[i], &end, 10);
      if (*end || value < 0 || value > 64) {
        std::fprintf(stderr, "perft: bad depth \"%s\"\n", argv[i]);
        return 2;
      }
      depth = static_cast<int>(value);
    } else {
      if (!fen.empty()) fen += ' ';
      fen += argv[i];
    }
  }
  if (depth < 0) {
    std::fprintf(stderr, "usage: kolvar-tool perft [--divide] DEPTH [FEN]\n");
    return 2;
  }

  engine_startup_init();
  board_from_fen(perft_board, fen.empty() ? start_position_fen : fen.c_str());
  const auto start = std::chrono::steady_clock::now();
  const uint64_t nodes = split && depth > 0 ? divide(perft_board, depth) : perft_count(perft_board, depth);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("depth %d: %llu nodes in %.3f s (%.1f million nodes/s)\n", depth,
              static_cast<unsigned long long>(nodes), seconds, seconds > 0 ? nodes / seconds / 1e6 : 0.0);
  std::printf("%llu\n", static_cast<unsigned long long>(nodes));
  return 0;
}
