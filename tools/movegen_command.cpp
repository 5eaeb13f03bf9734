// The developer tool's "movegen" command. "movegen --speed [REPEAT]" times
// the move generators, the attack and legality tests and the exchange
// evaluation on their own, as the search calls them: at every position
// within two plies of a fixed list, each operation runs REPEAT times in a
// row under the clock, so that walking the tree costs it nothing. Per
// operation it prints the calls, their time, the calls per second and what
// one call yields on average (moves listed, or answers counted), which also
// shows that two builds did the same work.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/engine.h"
#include "position/attack.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"

namespace {

// Openings, middlegames and endgames with castling, en passant, promotions
// and checks within two plies.
constexpr const char* speed_roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r1b1kbr1/4qp2/p3pn2/NppB2pp/1P5N/6P1/P2PPP1P/2RQK2R b Kq - 1 14",
    "4r1k1/1q3ppp/p7/1p1N4/8/1P4P1/P4P1P/3QR1K1 w - - 0 28",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5k2/1p6/1P1K4/2P5/8/8/8 w - - 0 1",
};

// One timed operation: run on the board and its pseudo-legal (or, in
// check, evasion) moves, returning what it yields.
struct operation {
  const char* name;
  bool in_check;      // runs at positions in check
  bool out_of_check;  // runs at positions not in check
  long (*run)(board& b, const move_list& moves);
  long calls;
  double seconds;
  long yield;
};

long legal_list(board& b, const move_list&) {
  move_list list;
  movegen_legal_list(b, list);
  return list.count;
}

long captures(board& b, const move_list&) {
  move_list list;
  list.count = 0;
  movegen_tactical(b, list);
  movegen_en_passant(b, list);
  return list.count;
}

long quiet_moves(board& b, const move_list&) {
  move_list list;
  list.count = 0;
  movegen_quiet(b, list);
  movegen_castles(b, list);
  return list.count;
}

long quiet_checks(board& b, const move_list&) {
  move_list list;
  list.count = 0;
  movegen_quiet_checks(b, list);
  movegen_castle_checks(b, list);
  return list.count;
}

long evasions(board& b, const move_list&) {
  checker_set set;
  attack_checkers(b, set);
  move_list list;
  movegen_evasions(b, list, set, false, false);
  return list.count;
}

long checkers(board& b, const move_list&) {
  checker_set set;
  attack_checkers(b, set);
  return set.count;
}

long legality(board& b, const move_list& moves) {
  long legal = 0;
  for (int i = 0; i < moves.count; ++i) legal += move_pseudo_is_legal(b, moves.moves[i]);
  return legal;
}

long gives_check(board& b, const move_list& moves) {
  long checks = 0;
  for (int i = 0; i < moves.count; ++i) checks += move_gives_check(b, moves.moves[i]);
  return checks;
}

long exchanges(board& b, const move_list&) {
  move_list list;
  list.count = 0;
  movegen_tactical(b, list);
  long sum = 0;
  for (int i = 0; i < list.count; ++i) sum += see_move_value(b, list.moves[i]);
  return sum;
}

operation operations[] = {
    {"legal list", true, true, legal_list, 0, 0, 0},
    {"captures", true, true, captures, 0, 0, 0},
    {"quiet moves", false, true, quiet_moves, 0, 0, 0},
    {"quiet checks", false, true, quiet_checks, 0, 0, 0},
    {"evasions", true, false, evasions, 0, 0, 0},
    {"checkers", true, true, checkers, 0, 0, 0},
    {"legality", true, true, legality, 0, 0, 0},
    {"gives check", false, true, gives_check, 0, 0, 0},
    {"exchanges", true, true, exchanges, 0, 0, 0},
};

void time_operations(board& b, int repeat) {
  checker_set set;
  attack_checkers(b, set);
  const bool in_check = set.count > 0;
  move_list moves;
  if (in_check) {
    movegen_evasions(b, moves, set, false, false);
  } else {
    movegen_pseudo_all(b, moves);
  }
  for (operation& op : operations) {
    if (!(in_check ? op.in_check : op.out_of_check)) continue;
    const auto begin = std::chrono::steady_clock::now();
    long yield = 0;
    for (int r = 0; r < repeat; ++r) yield += op.run(b, moves);
    op.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    op.calls += repeat;
    op.yield += yield;
  }
}

// Times the operations at the position and at every one within `plies`
// legal moves of it; returns the positions visited.
long walk(board& b, int plies, int repeat) {
  time_operations(b, repeat);
  if (plies == 0) return 1;
  long positions = 1;
  move_list moves;
  movegen_legal_list(b, moves);
  for (int i = 0; i < moves.count; ++i) {
    take_back_record record;
    move_play(b, record, moves.moves[i]);
    positions += walk(b, plies - 1, repeat);
    move_take_back(b, record, moves.moves[i]);
  }
  return positions;
}

board speed_board;

int movegen_speed(int repeat) {
  engine_startup_init();
  long positions = 0;
  for (const char* fen : speed_roots) {
    board_from_fen(speed_board, fen);
    positions += walk(speed_board, 2, repeat);
  }
  std::printf("positions %ld, each operation %d times in a row\n", positions, repeat);
  std::printf("%-13s %10s %9s %12s %10s\n", "operation", "calls", "seconds", "calls/s", "per call");
  for (const operation& op : operations) {
    std::printf("%-13s %10ld %9.3f %12.0f %10.3f\n", op.name, op.calls, op.seconds,
                op.seconds > 0 ? op.calls / op.seconds : 0.0,
                op.calls > 0 ? static_cast<double>(op.yield) / op.calls : 0.0);
  }
  return 0;
}

}  // namespace

// The arguments after the command word.
int tool_movegen(int argc, char** argv) {
  const int repeat = argc >= 2 ? std::atoi(argv[1]) : 100;
  if (argc < 1 || argc > 2 || std::strcmp(argv[0], "--speed") != 0 || repeat < 1) {
    std::fprintf(stderr, "usage: kolvar-tool movegen --speed [REPEAT]\n");
    return 2;
  }
  return movegen_speed(repeat);
}
