// The developer tool's "eval" command. "eval FEN" prints the terms of the
// static evaluation of one position and, as its last line, the evaluation
// from the side to move's point of view with the default options.
// "eval --speed [ROUNDS]" measures evaluations per second over every
// position two plies from a fixed list; "eval --terms [ROUNDS]" the time
// per position of the cache probes, of each piece term and endgame rule,
// and of the whole evaluation over the same positions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "frontend/engine.h"
#include "frontend/options.h"
#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"

namespace {

// The engine's start-up and the evaluation's share of the lazy set-up and
// of a search start, for the game position.
void tool_setup(const char* fen) {
  engine_startup_init();
  board_from_fen(game_board, fen);
  eval_setup();
  see_init_values();
}

void print_pair(const char* name, int64_t opening, int64_t endgame) {
  std::printf("%-10s %8lld %8lld\n", name, static_cast<long long>(opening),
              static_cast<long long>(endgame));
}

int eval_one(const char* fen) {
  tool_setup(fen);
  const board& b = game_board;
  const material_entry material = material_cache_probe(b);
  const pawn_entry pawns = pawn_cache_probe(b);
  int mul[2] = {material.scale[0], material.scale[1]};
  endgame_scale_rules(b, material, pawns, mul);
  std::printf("%-10s %8s %8s  (white's view)\n", "term", "opening", "endgame");
  print_pair("psq", b.pst_opening, b.pst_endgame);
  print_pair("material", material.opening, material.endgame);
  print_pair("pawns", pawns.opening, pawns.endgame);
  int64_t op = 0, eg = 0;
  eval_piece_activity(b, material, pawns, op, eg);
  print_pair("activity", op, eg);
  op = 0;
  eval_king_danger(b, material, op);
  print_pair("king", op, 0);
  op = eg = 0;
  eval_passed_pawns(b, pawns, op, eg);
  print_pair("passed", op, eg);
  op = eg = 0;
  eval_trap_patterns(b, op, eg);
  print_pair("traps", op, eg);
  std::printf("phase %d, scale %d %d (after the endgame rules %d %d), known draw %s\n",
              material.phase, material.scale[0], material.scale[1],
              std::min<int>(mul[0], material.scale[0]), std::min<int>(mul[1], material.scale[1]),
              endgame_known_draw(b) ? "yes" : "no");
  std::printf("%d\n", eval_position(b));
  return 0;
}

constexpr const char* speed_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b1k2r/p4ppp/1pn1p3/2pq4/3P2n1/1P1Q1NP1/P3PPBP/RN3RK1 b kq - 1 11",
    "rn1q1rk1/p3np1p/2ppp3/6p1/3P4/5P2/P4N1P/RBB1QR1K w - - 0 17",
    "2rk1b2/1p1q1p2/3Pr3/PN6/3n2b1/6P1/4B3/R3K3 b - - 3 30",
    "3k1r2/5Rpp/2p5/8/1P6/r3P2P/4KN2/5B2 w - - 1 32",
    "2b5/6p1/1p2p3/N1p2p2/6k1/8/8/6K1 w - - 0 35",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/7r/1k6/3p2p1/3n1p1p/2K2P2/4P3/8 w - - 2 31",
};

// Plays every move and every reply from each listed position and hands each
// position reached to visit(board), summing what it returns into `checksum`;
// returns the positions seen.
template <typename Visit>
long walk(Visit visit, long& checksum) {
  long positions = 0;
  for (const char* fen : speed_positions) {
    board b;
    board_from_fen(b, fen);
    move_list moves;
    movegen_legal_list(b, moves);
    for (int i = 0; i < moves.count; ++i) {
      take_back_record record;
      move_play(b, record, moves.moves[i]);
      move_list replies;
      movegen_legal_list(b, replies);
      for (int j = 0; j < replies.count; ++j) {
        take_back_record reply;
        move_play(b, reply, replies.moves[j]);
        checksum += visit(b);
        ++positions;
        move_take_back(b, reply, replies.moves[j]);
      }
      move_take_back(b, record, moves.moves[i]);
    }
  }
  return positions;
}

template <typename Visit>
double seconds_of(Visit visit, int rounds, long& positions, long& checksum) {
  const auto begin = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) positions = walk(visit, checksum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

long no_visit(const board&) { return 0; }

int eval_speed(int rounds) {
  tool_setup(speed_positions[0]);
  long positions = 0, checksum = 0;
  const double with = seconds_of(eval_position, rounds, positions, checksum);
  const double without = seconds_of(no_visit, rounds, positions, checksum);
  const double evaluations = static_cast<double>(positions) * rounds;
  std::printf("positions %ld, rounds %d, checksum %ld\n", positions, rounds, checksum);
  std::printf("walk %.3f s, walk and evaluation %.3f s\n", without, with);
  std::printf("%.0f evaluations per second\n", evaluations / (with - without));
  return 0;
}

// The cache probes every term needs, then one term on their entries; each
// visit returns the term's sums so that nothing is left out.
long probes_only(const board& b) {
  return material_cache_probe(b).phase + pawn_cache_probe(b).opening;
}

template <typename Term>
long probes_and(const board& b, Term term) {
  const material_entry material = material_cache_probe(b);
  const pawn_entry pawns = pawn_cache_probe(b);
  int64_t opening = 0, endgame = 0;
  term(b, material, pawns, opening, endgame);
  return material.phase + pawns.opening + opening + endgame;
}

long activity_visit(const board& b) { return probes_and(b, eval_piece_activity); }

long king_danger_visit(const board& b) {
  return probes_and(b, [](const board& p, const material_entry& material, const pawn_entry&,
                          int64_t& opening, int64_t&) { eval_king_danger(p, material, opening); });
}

long passed_visit(const board& b) {
  return probes_and(b, [](const board& p, const material_entry&, const pawn_entry& pawns,
                          int64_t& opening, int64_t& endgame) {
    eval_passed_pawns(p, pawns, opening, endgame);
  });
}

long traps_visit(const board& b) {
  return probes_and(b, [](const board& p, const material_entry&, const pawn_entry&,
                          int64_t& opening, int64_t& endgame) {
    eval_trap_patterns(p, opening, endgame);
  });
}

long scale_rules_visit(const board& b) {
  const material_entry material = material_cache_probe(b);
  const pawn_entry pawns = pawn_cache_probe(b);
  int mul[2] = {material.scale[0], material.scale[1]};
  endgame_scale_rules(b, material, pawns, mul);
  return material.phase + pawns.opening + mul[0] + mul[1];
}

// Nanoseconds per position of the cache probes, of each term beyond them,
// and of the whole evaluation, each the time of a walk with the visit less
// the time of the walk with the step below it.
int eval_terms(int rounds) {
  tool_setup(speed_positions[0]);
  long positions = 0, checksum = 0;
  const double walk = seconds_of(no_visit, rounds, positions, checksum);
  const double probes = seconds_of(probes_only, rounds, positions, checksum);
  const double per_position = 1e9 / (static_cast<double>(positions) * rounds);
  struct row {
    const char* name;
    long (*visit)(const board&);
  };
  const row terms[] = {{"activity", activity_visit},       {"king danger", king_danger_visit},
                       {"passed pawns", passed_visit},     {"trap patterns", traps_visit},
                       {"scale rules", scale_rules_visit}};
  std::printf("positions %ld, rounds %d, walk %.3f s\n", positions, rounds, walk);
  std::printf("%-14s %8.1f ns\n", "cache probes", (probes - walk) * per_position);
  for (const row& term : terms) {
    const double seconds = seconds_of(term.visit, rounds, positions, checksum);
    std::printf("%-14s %8.1f ns\n", term.name, (seconds - probes) * per_position);
  }
  const double whole = seconds_of(eval_position, rounds, positions, checksum);
  std::printf("%-14s %8.1f ns\n", "evaluation", (whole - walk) * per_position);
  std::printf("checksum %ld\n", checksum);
  return 0;
}

}  // namespace

// The arguments after the command word.
int tool_eval(int argc, char** argv) {
  if (argc >= 1 && std::strcmp(argv[0], "--speed") == 0) {
    return eval_speed(argc >= 2 ? std::atoi(argv[1]) : 20);
  }
  if (argc >= 1 && std::strcmp(argv[0], "--terms") == 0) {
    return eval_terms(argc >= 2 ? std::atoi(argv[1]) : 20);
  }
  if (argc != 1) {
    std::fprintf(stderr,
                 "usage: kolvar-tool eval FEN | eval --speed [ROUNDS] | eval --terms [ROUNDS]\n");
    return 2;
  }
  return eval_one(argv[0]);
}
