// The bench: fixed-depth searches over a fixed set of positions, each with a
// freshly wiped table, default options and no book. Their total node count
// fingerprints the search; `kolvar-tool bench` prints it, and a test checks
// it against recorded values.
#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int bench_default_depth = 9;

// Openings, middlegames and endgames, standard chess only.
inline constexpr const char* bench_positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rk1b2/1p1q1p2/3Pr3/PN6/3n2b1/6P1/4B3/R3K3 b - - 3 30",
    "rn2k2r/7p/3Q2np/pp2p3/4P3/3P2PN/PP4BP/R4RK1 w kq - 0 19",
    "r1b2kr1/p1pp1ppp/8/7P/2P2BP1/1Pnp4/P7/R1Q4K w - - 3 21",
    "rnbqk1n1/pppp4/8/4pp2/P1P5/5B2/1P1PPK2/RNBQ2N1 b q - 1 11",
    "rn1q1rk1/p3np1p/2ppp3/6p1/3P4/5P2/P4N1P/RBB1QR1K w - - 0 17",
    "r1b1k2r/p4ppp/1pn1p3/2pq4/3P2n1/1P1Q1NP1/P3PPBP/RN3RK1 b kq - 1 11",
    "3k1r2/5Rpp/2p5/8/1P6/r3P2P/4KN2/5B2 w - - 1 32",
    "r1b1kbr1/4qp2/p3pn2/NppB2pp/1P5N/6P1/P2PPP1P/2RQK2R b Kq - 1 14",
    "2b5/6p1/1p2p3/N1p2p2/6k1/8/8/6K1 w - - 0 35",
    "8/7k/N5pp/p3r3/P6P/7K/8/8 w - - 0 35",
    "2bk1r2/3r2p1/4ppP1/1p1p4/8/5N2/Q1P2P2/R3K2R b - - 0 19",
    "1rb1r2k/1p2n2p/p3p1p1/6P1/1P4R1/4n2P/8/1R1B2K1 b - - 1 28",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "4r1k1/1q3ppp/p7/1p1N4/8/1P4P1/P4P1P/3QR1K1 w - - 0 28",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 w - - 0 25",
    "3r2k1/5ppp/8/8/8/8/5PPP/1R4K1 b - - 0 30",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1",
    "8/5k2/8/8/8/8/2K5/R7 w - - 0 1",
    "8/8/8/8/4k3/8/3P4/3K4 w - - 0 1",
    "8/8/8/3k4/8/8/8/Q3K3 w - - 0 1",
};

struct bench_result {
  int64_t nodes;
  move best_move;
};

// One bench search: sets the game position to `fen`, wipes the table and
// performs "go depth `depth`" as the command loop does, writing its lines to
// standard output. The engine's start-up and set-up must have run, with the
// options at their defaults and OwnBook off.
bench_result bench_search(const char* fen, int depth);
