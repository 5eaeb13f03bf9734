// The "go" command through the engine process: the lines of a search, its
// limits and time budget, the answers to commands that arrive while it runs,
// the held answer of "infinite" and "ponder", the book, MultiPV, known mates
// and the repeatability of a fixed-depth search.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/book_fixture.h"
#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

constexpr int wait_ms = 60000;  // generous: CI runs sanitized builds in parallel

const std::string startpos = start_position_fen;
const std::string middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
const std::string black_to_move = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 2 2";
const std::string rook_ending = "8/5pk1/6p1/8/3R4/6P1/5PK1/1r6 w - - 0 40";
// The black queen f2 covers every move of the white king h1 without giving
// check: white has exactly the two moves of the pawn a2.
const std::string two_moves = "7k/8/8/8/8/8/P4q2/7K w - - 0 1";
// White's king is checked by the queen g2, which it must take.
const std::string one_move = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
const std::string mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const std::string stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const std::string bare_kings = "8/8/3k4/8/8/3K4/8/8 w - - 0 1";

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The book off, `setup` sent, the one-time set-up done.
void make_ready(engine_process& engine, const std::string& setup = "") {
  engine.send("setoption name OwnBook value false");
  if (!setup.empty()) engine.send(setup);
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms)) << engine.error_text();
}

std::vector<uci_line> parsed(const std::vector<std::string>& lines) {
  std::vector<uci_line> out;
  for (const std::string& line : lines) out.push_back(parse_uci_line(line));
  return out;
}

std::vector<uci_line> of_kind(const std::vector<std::string>& lines, uci_line_kind kind) {
  std::vector<uci_line> out;
  for (const uci_line& line : parsed(lines))
    if (line.kind == kind) out.push_back(line);
  return out;
}

// The depths of the completed iterations, in order.
std::vector<long> completed_depths(const std::vector<std::string>& lines) {
  std::vector<long> depths;
  for (const uci_line& line : of_kind(lines, uci_line_kind::depth_end)) depths.push_back(line.depth);
  return depths;
}

long last_depth(const std::vector<std::string>& lines) {
  const std::vector<long> depths = completed_depths(lines);
  return depths.empty() ? 0 : depths.back();
}

uci_line bestmove_of(const std::vector<std::string>& lines) {
  EXPECT_FALSE(lines.empty());
  return lines.empty() ? uci_line{} : parse_uci_line(lines.back());
}

// The move of the "bestmove" line that ends `lines`, or the empty text.
std::string best_of(const std::vector<std::string>& lines) {
  const uci_line answer = bestmove_of(lines);
  return answer.kind == uci_line_kind::bestmove ? answer.pv[0] : "";
}

// Waits for `expected`; false when it does not come, or when a line with
// one of the `forbidden` prefixes comes before it.
bool wait_with_nothing_before(engine_process& engine, const std::string& expected,
                              const std::vector<std::string>& forbidden = {"bestmove"}) {
  bool early = false;
  const bool found = engine.wait_for(
      [&](const std::string& line) {
        for (const std::string& prefix : forbidden)
          if (line.rfind(prefix, 0) == 0) early = true;
        return line == expected;
      },
      wait_ms);
  EXPECT_FALSE(early) << "before " << expected;
  return found && !early;
}

// No further "bestmove" comes before the answer to an "isready" sent now.
void expect_no_more_bestmove(engine_process& engine) {
  engine.send("isready");
  EXPECT_TRUE(wait_with_nothing_before(engine, "readyok"));
}

// Waits for a line whose time figure is at least `ms`.
bool wait_for_time(engine_process& engine, long ms) {
  return engine.wait_for([&](const std::string& text) { return parse_uci_line(text).time >= ms; }, wait_ms);
}

// The search output reduced to what a repeated search must reproduce: the
// lines a timer triggers (current move, periodic statistics) are left out,
// the final statistics and hash lines kept, and every timing figure removed.
std::vector<std::string> comparable(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const uci_line_kind kind = parse_uci_line(lines[i]).kind;
    const bool final_pair = i + 3 >= lines.size();
    if (kind == uci_line_kind::currmove) continue;
    if ((kind == uci_line_kind::statistics || kind == uci_line_kind::hashfull) && !final_pair) continue;
    out.push_back(strip_timing(lines[i]));
  }
  return out;
}

// The speed figure of a line: 0 before a second has passed, else nodes
// over seconds (the printed time is rounded to the millisecond).
void expect_speed(const uci_line& line) {
  if (line.time < 1000) {
    EXPECT_EQ(line.nps, 0);
  } else {
    const double nps = static_cast<double>(line.nodes) * 1000.0 / static_cast<double>(line.time);
    EXPECT_NEAR(static_cast<double>(line.nps), nps, nps * 0.001 + 1.0);
  }
}

// Checks the lines of a single-PV search against the documented order and
// forms, every PV against the rules, and the answer against the last PV;
// `fen` is the searched position. With `depth` 0 the search was ended by
// time and its last iteration may be unfinished; otherwise it ended after
// that depth.
void expect_well_formed_search(const std::vector<std::string>& lines, const std::string& fen, long depth) {
  SCOPED_TRACE(fen);
  const followed_game root(fen);
  ASSERT_GE(lines.size(), 3u);
  const std::size_t end = lines.size() - 3;  // the final statistics, hash and bestmove lines
  long current = 0;                          // the running iteration
  bool in_iteration = false;
  long last_nodes = -1, last_periodic = -1;
  std::vector<std::string> last_pv;
  int pv_lines_this_iteration = 0;
  long last_currmove = 0;
  std::set<std::string> currmoves;
  for (std::size_t i = 0; i < end; ++i) {
    const uci_line line = parse_uci_line(lines[i]);
    SCOPED_TRACE(lines[i]);
    ASSERT_NE(line.kind, uci_line_kind::unknown);
    if (line.kind == uci_line_kind::depth_start) {
      ASSERT_FALSE(in_iteration);
      EXPECT_EQ(line.depth, current + 1);
      current = line.depth;
      in_iteration = true;
      pv_lines_this_iteration = 0;
      last_currmove = 0;
      currmoves.clear();
    } else if (line.kind == uci_line_kind::depth_end) {
      ASSERT_TRUE(in_iteration);
      EXPECT_EQ(line.depth, current);
      EXPECT_GE(line.seldepth, current);
      EXPECT_GT(line.nodes, last_nodes);
      EXPECT_EQ(line.tbhits, 0);
      expect_speed(line);
      last_nodes = line.nodes;
      in_iteration = false;
      // Depth 1 prints one block, after the last root move; every later
      // iteration at least one, after its first move.
      if (current == 1) {
        EXPECT_EQ(pv_lines_this_iteration, 1);
      } else {
        EXPECT_GE(pv_lines_this_iteration, 1);
      }
    } else if (line.kind == uci_line_kind::multipv) {
      ASSERT_TRUE(in_iteration);
      EXPECT_EQ(line.multipv, 1);
      EXPECT_EQ(line.depth, current);
      EXPECT_GT(line.nodes, last_nodes);  // written in this iteration
      EXPECT_TRUE(root.line_is_legal(line.pv));
      last_pv = line.pv;
      ++pv_lines_this_iteration;
    } else if (line.kind == uci_line_kind::currmove) {
      // From one second on, each root move once per iteration, numbered in
      // the order searched.
      ASSERT_TRUE(in_iteration);
      EXPECT_TRUE(root.legal(line.pv[0]));
      EXPECT_TRUE(currmoves.insert(line.pv[0]).second);
      if (last_currmove > 0) {
        EXPECT_EQ(line.currmovenumber, last_currmove + 1);
      }
      EXPECT_LE(line.currmovenumber, root.legal_count());
      last_currmove = line.currmovenumber;
    } else if (line.kind == uci_line_kind::statistics) {
      // The periodic line: after a second at the earliest, once a second at
      // most, and the hash line right after it.
      EXPECT_GE(line.time, 1000);
      if (last_periodic >= 0) {
        EXPECT_GE(line.time - last_periodic, 999);
      }
      last_periodic = line.time;
      expect_speed(line);
      EXPECT_LE(line.cpuload, 1000);
      ASSERT_LT(i + 1, end);
      EXPECT_EQ(parse_uci_line(lines[i + 1]).kind, uci_line_kind::hashfull) << lines[i + 1];
    } else if (line.kind == uci_line_kind::hashfull) {
      EXPECT_EQ(parse_uci_line(lines[i - 1]).kind, uci_line_kind::statistics);
      EXPECT_LE(line.hashfull, 1000);
    } else {
      ADD_FAILURE() << "unexpected line during the search";
    }
  }
  if (depth > 0) {
    EXPECT_EQ(current, depth);
    EXPECT_FALSE(in_iteration);
  }
  const uci_line statistics = parse_uci_line(lines[end]);
  const uci_line hashfull = parse_uci_line(lines[end + 1]);
  const uci_line answer = parse_uci_line(lines[end + 2]);
  ASSERT_EQ(statistics.kind, uci_line_kind::statistics) << lines[end];
  // Nothing is searched after the last complete iteration.
  if (!in_iteration) {
    EXPECT_EQ(statistics.nodes, last_nodes);
  }
  EXPECT_GE(statistics.nodes, last_nodes);
  EXPECT_EQ(statistics.tbhits, 0);
  EXPECT_LE(statistics.cpuload, 1000);
  expect_speed(statistics);
  ASSERT_EQ(hashfull.kind, uci_line_kind::hashfull) << lines[end + 1];
  EXPECT_LE(hashfull.hashfull, 1000);
  ASSERT_EQ(answer.kind, uci_line_kind::bestmove) << lines[end + 2];
  ASSERT_FALSE(last_pv.empty());
  // The answer is the last reported line's first move, pondering on its second.
  EXPECT_EQ(answer.pv[0], last_pv[0]);
  if (last_pv.size() >= 2) {
    ASSERT_EQ(answer.pv.size(), 2u);
    EXPECT_EQ(answer.pv[1], last_pv[1]);
  } else {
    EXPECT_EQ(answer.pv.size(), 1u);
  }
  EXPECT_TRUE(root.line_is_legal(answer.pv));
}

// A score comparable across the cp and mate forms: a mate in n moves
// outranks every centipawn value and a shorter mate a longer one.
long ordered_score(const uci_line& line) {
  if (!line.mate) return line.score;
  return line.score > 0 ? 100000 - line.score : -100000 - line.score;
}

// Checks the MultiPV blocks of a search: numbered from 1 without gaps, at
// most `multipv` lines, distinct legal first moves, and among the lines of
// one depth non-increasing scores. Returns the blocks.
std::vector<std::vector<uci_line>> multipv_blocks(const std::vector<std::string>& lines, const std::string& fen,
                                                  long multipv) {
  const followed_game root(fen);
  std::vector<std::vector<uci_line>> blocks;
  for (const uci_line& line : of_kind(lines, uci_line_kind::multipv)) {
    if (line.multipv == 1) blocks.emplace_back();
    EXPECT_FALSE(blocks.empty()) << "a block starts with multipv 1";
    if (blocks.empty()) continue;
    std::vector<uci_line>& block = blocks.back();
    EXPECT_EQ(line.multipv, static_cast<long>(block.size()) + 1);
    EXPECT_TRUE(root.line_is_legal(line.pv));
    block.push_back(line);
  }
  for (const std::vector<uci_line>& block : blocks) {
    EXPECT_LE(static_cast<long>(block.size()), multipv);
    std::set<std::string> moves;
    for (std::size_t i = 0; i < block.size(); ++i) {
      EXPECT_TRUE(moves.insert(block[i].pv[0]).second) << "repeated move " << block[i].pv[0];
      for (std::size_t j = 0; j < i; ++j) {
        if (block[j].depth == block[i].depth && block[j].bound.empty() && block[i].bound.empty()) {
          EXPECT_GE(ordered_score(block[j]), ordered_score(block[i])) << block[j].pv[0] << " " << block[i].pv[0];
        }
      }
      // Entries of the running iteration come before older ones.
      if (i > 0) {
        EXPECT_GE(block[i - 1].depth, block[i].depth);
      }
    }
  }
  return blocks;
}

std::vector<std::string> fresh_search(const std::string& setup, const std::string& fen, const std::string& go) {
  engine_process engine;
  make_ready(engine, setup);
  engine.send("position fen " + fen);
  return search_lines(engine, go, wait_ms);
}

// The time of the final statistics line in milliseconds, or -1.
long final_time(const std::vector<std::string>& lines) {
  const std::vector<uci_line> statistics = of_kind(lines, uci_line_kind::statistics);
  return statistics.empty() ? -1 : statistics.back().time;
}

// True when the search was left inside an iteration: its last depth line
// is the start of one.
bool ended_inside_an_iteration(const std::vector<std::string>& lines) {
  uci_line_kind last = uci_line_kind::unknown;
  for (const uci_line& line : parsed(lines))
    if (line.kind == uci_line_kind::depth_start || line.kind == uci_line_kind::depth_end) last = line.kind;
  return last == uci_line_kind::depth_start;
}

}  // namespace

TEST(GoProtocol, DepthOneAnswersOneLegalBestmove) {
  for (const std::string& fen : {startpos, middlegame, black_to_move, rook_ending}) {
    SCOPED_TRACE(fen);
    engine_process engine;
    make_ready(engine);
    engine.send("position fen " + fen);
    const std::vector<std::string> lines = search_lines(engine, "go depth 1");
    const uci_line answer = bestmove_of(lines);
    ASSERT_EQ(answer.kind, uci_line_kind::bestmove) << lines.back();
    EXPECT_TRUE(followed_game(fen).legal(answer.pv[0])) << lines.back();
    EXPECT_EQ(completed_depths(lines), std::vector<long>{1});
    expect_no_more_bestmove(engine);
  }
}

TEST(GoProtocol, DepthFiveLinesTakeTheDocumentedFormsAndOrder) {
  for (const std::string& fen : {startpos, middlegame, black_to_move, rook_ending}) {
    const std::vector<std::string> lines = fresh_search("", fen, "go depth 5");
    expect_well_formed_search(lines, fen, 5);
    EXPECT_EQ(bestmove_of(lines).pv.size(), 2u) << "a ponder move";
    for (const std::string& line : lines) EXPECT_EQ(line.find("I64"), std::string::npos) << line;
  }
}

TEST(GoProtocol, DepthLimitsOfTheGoLine) {
  struct row {
    std::string fen, go;
    long depth;  // of the last iteration
  } rows[] = {
      {startpos, "go depth 0", 1},  // a limit of 0: the first iteration always completes
      {startpos, "go depth 3 depth 2", 2},
      {startpos, "go depth 5 mate 3", 5},
      {startpos, "go mate 2", 3},
      {startpos, "go nodes 1000 depth 2", 2},  // no node limit
      {startpos, "go movetime 0 depth 6", 1},  // no time at all: only the first iteration
      {startpos, "go wtime 500 winc 100 depth 6", 1},  // 0.95 x 0.5 s - 1 s leaves nothing
      {startpos, "go btime 500 depth 3", 3},           // black's clock does not limit white
      {startpos, "go wtime -100 depth 3", 1},          // a negative clock is no time left
      {startpos, "go wtime -1000 btime 60000 depth 3", 1},
      {black_to_move, "go btime -100 winc 100 binc 100 depth 3", 1},
      {black_to_move, "go wtime -100 btime 60000 depth 3", 3},  // white's clock does not limit black
      {black_to_move, "go wtime 500 btime 60000 depth 3", 3},
      {black_to_move, "go wtime 60000 btime 500 depth 3", 1},
      {startpos, "go depth 3 movetime 60000 wtime 500", 3},  // the move time beats the clock
      {startpos, "go unknown 7 depth 2", 2},                 // unknown words are skipped
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.go);
    const std::vector<std::string> lines = fresh_search("", r.fen, r.go);
    EXPECT_EQ(last_depth(lines), r.depth);
    EXPECT_TRUE(followed_game(r.fen).legal(best_of(lines))) << lines.back();
  }
}

TEST(GoProtocol, SearchmovesKeepOnlyLegalMovesOnce) {
  // White may castle on both wings here.
  const std::string castling = "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 4 8";
  struct row {
    std::string fen, go;
    std::set<std::string> moves;  // the root moves searched; empty: all
    long depth;
  } rows[] = {
      {startpos, "go depth 3 searchmoves e2e4 d2d4", {"e2e4", "d2d4"}, 3},
      {startpos, "go searchmoves e2e4 d2d4 depth 3", {"e2e4", "d2d4"}, 3},
      // From an empty square, to a square the pawn cannot reach, a repeat:
      // one root move is left, which the driver searches to depth 4.
      {startpos, "go searchmoves a3a4 e2e5 g1f3 g1f3 depth 3", {"g1f3"}, 4},
      {startpos, "go searchmoves a3a4 depth 3", {}, 3},
      {startpos, "go depth 3 searchmoves", {}, 3},
      {startpos, "go searchmoves g1f3 depth 2 searchmoves b1c3", {"g1f3", "b1c3"}, 2},
      // The king's two-file step and the king taking its rook name one move.
      {castling, "go searchmoves e1g1 e1h1 depth 3", {"e1g1"}, 4},
      {castling, "go searchmoves e1c1 e1g1 e1a1 depth 3", {"e1c1", "e1g1"}, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.go);
    const std::vector<std::string> lines = fresh_search("setoption name MultiPV value 3", r.fen, r.go);
    EXPECT_EQ(last_depth(lines), r.depth);
    const std::vector<std::vector<uci_line>> blocks = multipv_blocks(lines, r.fen, 3);
    ASSERT_FALSE(blocks.empty());
    std::set<std::string> searched;
    for (const uci_line& line : blocks.back()) searched.insert(line.pv[0]);
    if (r.moves.empty()) {
      EXPECT_EQ(searched.size(), 3u);
    } else {
      EXPECT_EQ(searched, r.moves);
    }
    const std::string best = best_of(lines);
    EXPECT_TRUE(r.moves.empty() ? followed_game(r.fen).legal(best) : r.moves.count(best) == 1) << best;
  }
}

TEST(GoProtocol, AbsurdNumbersStillGiveAnAnswer) {
  // Figures at the ends of the 64-bit range, or negative where a count is
  // meant; each line also carries a limit that ends the search soon.
  const char* rows[] = {
      "go mate 2147483647 movetime 200",
      "go mate 9223372036854775807 movetime 200",
      "go mate -2147483648 movetime 200",
      "go depth -5 movetime 200",
      "go depth 9223372036854775807 movetime 200",
      "go wtime 9223372036854775807 btime 9223372036854775807 depth 3",
      "go wtime -9223372036854775808 depth 2",
      "go wtime 60000 winc 9223372036854775807 depth 3",
      "go wtime 1000 winc -9223372036854775808 movestogo -2147483648",
      "go wtime 60000 movestogo 9223372036854775807 depth 2",
      "go movetime 9223372036854775807 depth 2",
      "go movetime -9223372036854775808 depth 2",
      "go wtime 0",
      "go wtime abc depth 2",
  };
  for (const char* go : rows) {
    SCOPED_TRACE(go);
    engine_process engine;
    make_ready(engine);
    const std::vector<std::string> lines = search_lines(engine, go);
    EXPECT_TRUE(followed_game().legal(best_of(lines)));
    const std::vector<uci_line> statistics = of_kind(lines, uci_line_kind::statistics);
    ASSERT_FALSE(statistics.empty());
    EXPECT_LT(statistics.back().time, 10000);
    EXPECT_EQ(engine.error_text(), "");
  }
}

TEST(GoProtocol, KeywordWithoutItsArgumentEndsTheProcess) {
  for (const char* go : {"go depth", "go nodes", "go wtime", "go infinite movetime", "go searchmoves e2e4 mate"}) {
    const engine_run_result run = engine_run(std::string("setoption name OwnBook value false\nisready\n") + go + "\n");
    EXPECT_EQ(run.exit_code, 1) << go;
    EXPECT_EQ(run.error_text, "parse_go(): missing argument\n") << go;
    for (const std::string& line : run.lines) EXPECT_NE(line.rfind("bestmove", 0), 0u) << go;
  }
}

TEST(GoProtocol, MoveTimeOfAFirstGoCountsFromTheGoLine) {
  // The first "go" after "uci" runs the one-time set-up before it searches;
  // clearing a 256 MB hash table takes a tenth of a second or more. The
  // move time counts from the go all the same. The exact rule (the answer
  // 3 ms before the deadline) is tested on a scripted clock; here the real
  // clock of a machine that may be busy is read, at the same moment, three
  // ways: the engine's answer, a plain sleep to the same deadline, and a
  // second engine that runs the same set-up for an "isready".
  //
  // Tolerance: the answer may come after the deadline by as much as the
  // sleep overslept, plus half the second engine's set-up, plus whatever of
  // that set-up the move time could not hold. A busy machine stretches the
  // set-up, a tenth of a second of work or more, at least as much as it
  // delays one answer, so the tolerance grows with the load. An engine that counted
  // its move time from the end of the set-up would answer late by the whole
  // set-up. Early is never allowed beyond the 3 ms margin and a millisecond
  // of clock steps: the engine cannot see its deadline before it is there.
  using namespace std::chrono;
  constexpr long movetime = 1500;
  engine_process engine, twin;
  for (engine_process* e : {&engine, &twin}) {
    e->send("uci");
    ASSERT_TRUE(e->wait_for_line("uciok", wait_ms));
    e->send("setoption name OwnBook value false");
    e->send("setoption name Hash value 256");
  }
  const steady_clock::time_point start = steady_clock::now();
  const steady_clock::time_point deadline = start + milliseconds(movetime);
  engine.send("go movetime " + std::to_string(movetime));
  twin.send("isready");
  steady_clock::time_point woke, twin_ready;
  bool twin_answered = false;
  std::thread sleeper([&] {
    std::this_thread::sleep_until(deadline);
    woke = steady_clock::now();
  });
  std::thread twin_reader([&] {
    twin_answered = twin.wait_for_line("readyok", wait_ms);
    twin_ready = steady_clock::now();
  });
  const std::vector<std::string> lines = lines_until_bestmove(engine, wait_ms);
  const steady_clock::time_point answered = steady_clock::now();
  sleeper.join();
  twin_reader.join();
  ASSERT_TRUE(twin_answered) << twin.error_text();

  const auto us = [](steady_clock::duration d) { return duration_cast<microseconds>(d).count(); };
  const int64_t late = us(answered - deadline);
  const int64_t overslept = us(woke - deadline);
  const int64_t setup = us(twin_ready - start);
  const int64_t setup_beyond_the_move_time = std::max<int64_t>(setup - movetime * 1000, 0);
  EXPECT_LE(late, overslept + setup / 2 + setup_beyond_the_move_time)
      << "late " << late << " us; the sleep overslept " << overslept << " us; the set-up took " << setup << " us";
  EXPECT_GE(us(answered - start), (movetime - 4) * 1000) << "the move time is searched, not given away";
  expect_well_formed_search(lines, startpos, 0);
}

TEST(GoProtocol, ClockTimeAnswersWellBeforeTheHardLimit) {
  // A minute each: soft limit 1.2 x 56 s / 30 = 2.24 s, hard limit 28 s.
  // The times are the engine's own, the clock its stop rules read: a busy
  // machine slows the search but moves no stop past its rule. No rule fires
  // before a fifth of the soft limit; a search left inside an iteration was
  // stopped on the first root move once the whole soft limit was used; the
  // soft-limit rules end it before the hard limit.
  for (const std::string& fen : {startpos, black_to_move}) {
    SCOPED_TRACE(fen);
    const std::vector<std::string> lines = fresh_search("", fen, "go wtime 60000 btime 60000");
    const long t = final_time(lines);
    EXPECT_GE(t, 448);
    if (ended_inside_an_iteration(lines)) {
      EXPECT_GE(t, 2240);
    }
    EXPECT_LT(t, 28000);
    expect_well_formed_search(lines, fen, 0);
  }
}

TEST(GoProtocol, InfiniteAnswersOnceAndPromptlyAfterStop) {
  engine_process engine;
  make_ready(engine);
  engine.send("position startpos");
  engine.send("go infinite depth 2");
  // The depth limit does not end an infinite search, nor does time.
  ASSERT_TRUE(wait_for_time(engine, 500));
  const int64_t stopped = now_ms();
  engine.send("stop");
  const std::vector<std::string> lines = lines_until_bestmove(engine, wait_ms);
  EXPECT_LT(now_ms() - stopped, 3000);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 3]).kind, uci_line_kind::statistics);
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 2]).kind, uci_line_kind::hashfull);
  EXPECT_TRUE(followed_game().legal(best_of(lines)));
  EXPECT_GT(last_depth(engine.lines()), 2);
  expect_no_more_bestmove(engine);
}

TEST(GoProtocol, IsreadyAndUciAreAnsweredDuringASearch) {
  engine_process engine;
  make_ready(engine);
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_line("info depth 3", wait_ms));
  engine.send("isready");
  EXPECT_TRUE(wait_with_nothing_before(engine, "readyok"));
  engine.send("uci");
  EXPECT_TRUE(wait_with_nothing_before(engine, "uciok"));
  engine.send("stop");
  EXPECT_EQ(bestmove_of(lines_until_bestmove(engine)).kind, uci_line_kind::bestmove);
}

TEST(GoProtocol, CommandsThatChangeTheGameAreIgnoredDuringASearch) {
  engine_process engine;
  make_ready(engine);
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_line("info depth 2", wait_ms));
  engine.send("position fen " + mated);
  engine.send("setoption name MultiPV value 3");
  engine.send("go depth 1");
  engine.send("ucinewgame");
  engine.send("debug on");
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms));  // the lines above have been read
  engine.send("stop");
  EXPECT_TRUE(followed_game().legal(best_of(lines_until_bestmove(engine))));
  expect_no_more_bestmove(engine);  // the "go" found no idle engine
  // Still the start position, still one line per report.
  const std::vector<std::string> lines = search_lines(engine, "go depth 3");
  for (const uci_line& line : of_kind(lines, uci_line_kind::multipv)) EXPECT_EQ(line.multipv, 1);
  EXPECT_TRUE(followed_game().legal(best_of(lines)));
}

TEST(GoProtocol, QuitDuringASearchExitsWithoutAnswer) {
  engine_process engine;
  make_ready(engine);
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_line("info depth 3", wait_ms));
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(wait_ms), 0);
  for (const std::string& line : engine.lines()) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
  EXPECT_EQ(engine.error_text(), "");
}

TEST(GoProtocol, PonderAnswerWaitsForPonderhitOrStop) {
  // Bare kings: every iteration ends at once, so the search reaches its last
  // depth and finishes while the answer is still held.
  for (const char* release : {"ponderhit", "stop"}) {
    SCOPED_TRACE(release);
    engine_process engine;
    make_ready(engine);
    engine.send("position fen " + bare_kings);
    engine.send("go ponder");
    std::string last_iteration;
    ASSERT_TRUE(engine.wait_for_prefix("info depth 63 seldepth", wait_ms, &last_iteration));
    // While the answer is pending these are ignored; "isready" is answered.
    engine.send("position startpos");
    engine.send("go depth 1");
    engine.send("setoption name MultiPV value 2");
    engine.send("isready");
    ASSERT_TRUE(wait_with_nothing_before(engine, "readyok", {"bestmove", "info"}));
    EXPECT_EQ(engine.drain(300), std::vector<std::string>{}) << "nothing while the answer is held";
    const int64_t released = now_ms();
    engine.send(release);
    const std::vector<std::string> lines = lines_until_bestmove(engine);
    EXPECT_LT(now_ms() - released, 3000);
    ASSERT_EQ(lines.size(), 3u);
    const uci_line statistics = parse_uci_line(lines[0]);
    EXPECT_EQ(statistics.kind, uci_line_kind::statistics);
    // The figures are those the finished search left, not the time of release.
    EXPECT_LT(statistics.time, parse_uci_line(last_iteration).time + 150);
    EXPECT_EQ(parse_uci_line(lines[1]).kind, uci_line_kind::hashfull);
    EXPECT_TRUE(followed_game(bare_kings).line_is_legal(bestmove_of(lines).pv));
    expect_no_more_bestmove(engine);
    // The game position is still the bare kings, and MultiPV still 1.
    const std::vector<std::string> after = search_lines(engine, "go depth 2");
    EXPECT_TRUE(followed_game(bare_kings).legal(best_of(after)));
    for (const uci_line& line : of_kind(after, uci_line_kind::multipv)) EXPECT_EQ(line.multipv, 1);
  }
}

TEST(GoProtocol, PonderhitLetsThePonderSearchEndByItsLimits) {
  struct row {
    std::string go;
    std::string after;  // a line to wait for before the ponderhit
  } rows[] = {
      {"go ponder depth 2", "info depth 5"},  // past its depth: the next poll ends it
      {"go ponder wtime 2000 btime 2000", "info depth 4"},
      {"go infinite depth 2", "info depth 5"},  // "ponderhit" lets it end by its limits too
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.go);
    engine_process engine;
    make_ready(engine);
    engine.send(r.go);
    ASSERT_TRUE(wait_with_nothing_before(engine, r.after));
    const int64_t hit = now_ms();
    engine.send("ponderhit");
    const std::vector<std::string> lines = lines_until_bestmove(engine);
    EXPECT_LT(now_ms() - hit, 5000);
    EXPECT_TRUE(followed_game().line_is_legal(bestmove_of(lines).pv));
    expect_no_more_bestmove(engine);
  }
}

TEST(GoProtocol, PonderhitInANormalSearchAndStopWhenIdleChangeNothing) {
  const std::vector<std::string> plain = fresh_search("", middlegame, "go depth 7");
  engine_process engine;
  make_ready(engine);
  engine.send("stop");
  engine.send("ponderhit");
  engine.send("position fen " + middlegame);
  engine.send("go depth 7");
  engine.send("ponderhit");
  const std::vector<std::string> lines = lines_until_bestmove(engine);
  EXPECT_EQ(comparable(lines), comparable(plain));
  engine.send("stop");
  engine.send("ponderhit");
  engine.send("isready");
  std::string next;
  ASSERT_TRUE(engine.wait_for([](const std::string&) { return true; }, wait_ms, &next));
  EXPECT_EQ(next, "readyok");
}

TEST(GoProtocol, SingleLegalMoveStopsAfterDepthFour) {
  const followed_game game(one_move);
  ASSERT_EQ(game.legal_count(), 1);
  ASSERT_TRUE(game.legal("h1g2"));
  for (const char* go : {"go depth 10", "go depth 2", "go movetime 60000", "go wtime 600000 btime 600000"}) {
    SCOPED_TRACE(go);
    const std::vector<std::string> lines = fresh_search("", one_move, go);
    EXPECT_EQ(completed_depths(lines), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(best_of(lines), "h1g2");
  }
}

TEST(GoProtocol, NoLegalMoveAnswersA1A1) {
  for (const std::string& fen : {mated, stalemated}) {
    SCOPED_TRACE(fen);
    ASSERT_EQ(followed_game(fen).legal_count(), 0);
    engine_process engine;
    make_ready(engine);
    // An earlier search leaves a best move and a ponder move behind.
    search_lines(engine, "go depth 3");
    engine.send("position fen " + fen);
    std::vector<std::string> lines = search_lines(engine, "go depth 9");
    EXPECT_EQ(lines.back(), "bestmove a1a1");
    EXPECT_EQ(completed_depths(lines), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_TRUE(of_kind(lines, uci_line_kind::multipv).empty());
    // An infinite search runs its empty iterations, then holds the answer.
    engine.send("go infinite");
    ASSERT_TRUE(engine.wait_for_prefix("info depth 63 seldepth", wait_ms));
    engine.send("stop");
    lines = lines_until_bestmove(engine);
    EXPECT_EQ(lines.back(), "bestmove a1a1");
  }
}

TEST(GoProtocol, MateInOneAndTheFiftyMoveRule) {
  // Mate on the hundredth half-move is a mate; in the other position every
  // move reaches the hundredth half-move without mating.
  struct row {
    std::string fen;
    bool mate;
    long score;
  } rows[] = {
      {"7k/Q7/6K1/8/8/8/8/8 w - - 99 1", true, 1},
      {"8/8/8/3k4/8/8/8/Q3K3 w - - 99 1", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fen);
    const std::vector<std::string> lines = fresh_search("", r.fen, "go depth 6");
    const std::vector<uci_line> pv_lines = of_kind(lines, uci_line_kind::multipv);
    ASSERT_FALSE(pv_lines.empty());
    EXPECT_EQ(pv_lines.back().mate, r.mate);
    EXPECT_EQ(pv_lines.back().score, r.score);
    EXPECT_EQ(pv_lines.back().bound, "");
    followed_game game(r.fen);
    ASSERT_TRUE(game.play(best_of(lines)));
    if (r.mate) {
      EXPECT_EQ(game.legal_count(), 0);
      EXPECT_TRUE(game.in_check());
    }
  }
}

TEST(GoProtocol, KnownMatesReportTheirDistanceAndFirstMove) {
  struct row {
    std::string fen;
    int moves;  // to the mate
    std::string first;
  } rows[] = {
      {"6k1/5ppp/8/8/8/8/8/R6K w - - 0 1", 1, "a1a8"},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1, "h5f7"},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2, "d5f6"},
      {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2, "g3g6"},
      {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fen);
    // "mate N" searches 2N - 1 plies.
    const std::vector<std::string> lines = fresh_search("", r.fen, "go mate " + std::to_string(r.moves));
    EXPECT_EQ(last_depth(lines), 2 * r.moves - 1);
    const std::vector<uci_line> pv_lines = of_kind(lines, uci_line_kind::multipv);
    ASSERT_FALSE(pv_lines.empty());
    const uci_line& last = pv_lines.back();
    EXPECT_TRUE(last.mate);
    EXPECT_EQ(last.score, r.moves);
    ASSERT_FALSE(last.pv.empty());
    EXPECT_EQ(last.pv[0], r.first);
    EXPECT_EQ(best_of(lines), r.first);
    // A mate in one leaves no move to ponder on.
    EXPECT_EQ(bestmove_of(lines).pv.size(), r.moves == 1 ? 1u : 2u);
    // The line is the mate: the side to move has no reply at its end.
    followed_game game(r.fen);
    for (const std::string& text : last.pv) ASSERT_TRUE(game.play(text)) << text;
    EXPECT_EQ(static_cast<int>(last.pv.size()), 2 * r.moves - 1);
    EXPECT_EQ(game.legal_count(), 0);
    EXPECT_TRUE(game.in_check());
  }
}

TEST(GoProtocol, MultiPvBlocksHoldDistinctMovesBestFirst) {
  for (const std::string& fen : {startpos, middlegame, rook_ending}) {
    SCOPED_TRACE(fen);
    const std::vector<std::string> lines = fresh_search("setoption name MultiPV value 3", fen, "go depth 5");
    const std::vector<std::vector<uci_line>> blocks = multipv_blocks(lines, fen, 3);
    ASSERT_FALSE(blocks.empty());
    // The last block is the result of the last iteration, best first.
    const std::vector<uci_line>& last = blocks.back();
    ASSERT_EQ(last.size(), 3u);
    for (const uci_line& line : last) {
      EXPECT_EQ(line.depth, 5);
      EXPECT_EQ(line.bound, "");
    }
    EXPECT_EQ(best_of(lines), last[0].pv[0]);
  }
  // Every root move in the block: the whole table sorted best first.
  const std::vector<std::string> all = fresh_search("setoption name MultiPV value 256", startpos, "go depth 4");
  const std::vector<std::vector<uci_line>> all_blocks = multipv_blocks(all, startpos, 256);
  ASSERT_FALSE(all_blocks.empty());
  ASSERT_EQ(all_blocks.back().size(), 20u);
  for (const uci_line& line : all_blocks.back()) EXPECT_EQ(line.depth, 4);
  const followed_game two(two_moves);
  ASSERT_EQ(two.legal_count(), 2);
  const std::vector<std::string> lines = fresh_search("setoption name MultiPV value 3", two_moves, "go depth 5");
  const std::vector<std::vector<uci_line>> blocks = multipv_blocks(lines, two_moves, 2);
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back().size(), 2u);
}

TEST(GoProtocol, OptionsOutsideTheirRangesSearchAsTheNearestLimit) {
  struct row {
    const char* option;
    const char* outside;
    const char* limit;
  } rows[] = {
      {"MultiPV", "0", "1"},
      {"MultiPV", "-5", "1"},
      {"NullMove Reduction", "-3", "1"},
      {"NullMove Reduction", "12", "3"},
      {"Verification Reduction", "-1", "1"},
      {"History Threshold", "2000000000", "100"},
      {"History Threshold", "-40", "0"},
      {"Extended Futility Margin", "-2000000000", "0"},
      {"Extended Futility Margin", "2000000000", "1000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.option) + " " + r.outside);
    const std::string set = std::string("setoption name ") + r.option + " value ";
    const std::vector<std::string> outside = fresh_search(set + r.outside, middlegame, "go depth 6");
    const std::vector<std::string> limit = fresh_search(set + r.limit, middlegame, "go depth 6");
    EXPECT_EQ(comparable(outside), comparable(limit));
  }
}

TEST(GoProtocol, OptionChangedBetweenSearchesActsAsFromTheStart) {
  const std::vector<std::string> plain = comparable(fresh_search("", middlegame, "go depth 6"));
  for (const char* option : {"Pawn value 150", "Piece Activity value 200", "King Safety value 0",
                             "Passed Pawns value 300", "Bishop Pair value 0", "NullMove Pruning value Never",
                             "Verification Reduction value 1", "History Pruning value false",
                             "History Threshold value 20", "Extended Futility Margin value 50",
                             "MultiPV value 2"}) {
    SCOPED_TRACE(option);
    const std::string set = std::string("setoption name ") + option;
    const std::vector<std::string> from_start = comparable(fresh_search(set, middlegame, "go depth 6"));
    EXPECT_NE(from_start, plain) << "the option changes nothing here";
    engine_process engine;
    make_ready(engine);
    engine.send("position fen " + middlegame);
    EXPECT_EQ(comparable(search_lines(engine, "go depth 6")), plain);
    engine.send(set);
    engine.send("ucinewgame");
    EXPECT_EQ(comparable(search_lines(engine, "go depth 6")), from_start);
  }
}

TEST(GoProtocol, FixedDepthOutputRepeats) {
  const std::vector<std::string> first = comparable(fresh_search("", middlegame, "go depth 8"));
  const std::vector<std::string> second = comparable(fresh_search("", middlegame, "go depth 8"));
  EXPECT_EQ(first, second);
  // A search that fills the table, stopped, then a new game.
  engine_process engine;
  make_ready(engine);
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_line("info depth 7", wait_ms));
  engine.send("stop");
  lines_until_bestmove(engine);
  engine.send("ucinewgame");
  engine.send("position fen " + middlegame);
  EXPECT_EQ(comparable(search_lines(engine, "go depth 8")), first);
}

namespace {

// The engine with a fixture book as BookFile.
class BookFile : public testing::Test {
 protected:
  void write_book(const std::vector<book_fixture_record>& records) { ASSERT_TRUE(book_.write(records)); }
  // The engine with the book file named and `own_book` as OwnBook.
  void start(engine_process& engine, bool own_book) {
    engine.send("setoption name BookFile value " + book_.path());
    engine.send(std::string("setoption name OwnBook value ") + (own_book ? "true" : "false"));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms));
  }
  // 1. e4 in the start position, 1... e5 after it.
  const std::vector<book_fixture_record> e4_e5 = {{polyglot_start_key, book_fixture_move("e2e4"), 1},
                                                  {polyglot_e4_key, book_fixture_move("e7e5"), 1}};
  temp_book_file book_;
};

}  // namespace

TEST_F(BookFile, BookMoveAnswersWithTheBookReplyAsPonderMove) {
  write_book(e4_e5);
  engine_process engine;
  start(engine, true);
  for (const char* go : {"go depth 5", "go wtime 60000 btime 60000", "go movetime 10"}) {
    SCOPED_TRACE(go);
    engine.send("position startpos");
    const std::vector<std::string> lines = search_lines(engine, go);
    ASSERT_EQ(lines.size(), 4u);
    const uci_line book = parse_uci_line(lines[0]);
    ASSERT_EQ(book.kind, uci_line_kind::best_line) << lines[0];
    EXPECT_EQ(book.depth, 1);
    EXPECT_EQ(book.seldepth, 0);
    EXPECT_FALSE(book.mate);
    EXPECT_EQ(book.score, 1);
    EXPECT_EQ(book.bound, "");
    EXPECT_EQ(book.nodes, 0);
    EXPECT_EQ(book.pv, (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(parse_uci_line(lines[1]).kind, uci_line_kind::statistics);
    EXPECT_EQ(parse_uci_line(lines[2]).kind, uci_line_kind::hashfull);
    EXPECT_EQ(lines[3], "bestmove e2e4 ponder e7e5");
  }
  // After 1. e4 the book knows e7e5 and nothing after it.
  engine.send("position startpos moves e2e4");
  std::vector<std::string> lines = search_lines(engine, "go depth 5");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(parse_uci_line(lines[0]).pv, std::vector<std::string>{"e7e5"});
  EXPECT_EQ(lines[3], "bestmove e7e5");
  // A position the book does not know is searched.
  engine.send("position startpos moves d2d4");
  lines = search_lines(engine, "go depth 2");
  EXPECT_EQ(completed_depths(lines), (std::vector<long>{1, 2}));
}

TEST_F(BookFile, PonderUsesTheBookAndInfiniteDoesNot) {
  write_book(e4_e5);
  engine_process engine;
  start(engine, true);
  engine.send("go ponder");
  engine.send("isready");
  std::vector<std::string> held;
  ASSERT_TRUE(engine.wait_for(
      [&](const std::string& line) {
        held.push_back(line);
        return line == "readyok";
      },
      wait_ms));
  ASSERT_EQ(held.size(), 2u) << "the book line, then the answer to isready";
  EXPECT_EQ(parse_uci_line(held[0]).kind, uci_line_kind::best_line) << held[0];
  engine.send("ponderhit");
  EXPECT_EQ(lines_until_bestmove(engine).back(), "bestmove e2e4 ponder e7e5");

  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_line("info depth 2", wait_ms));
  engine.send("stop");
  const std::vector<std::string> lines = lines_until_bestmove(engine);
  EXPECT_TRUE(of_kind(lines, uci_line_kind::best_line).empty());
  EXPECT_TRUE(followed_game().legal(best_of(lines)));
}

TEST_F(BookFile, OwnBookOffSearches) {
  write_book(e4_e5);
  engine_process engine;
  start(engine, false);
  const std::vector<std::string> lines = search_lines(engine, "go depth 3");
  EXPECT_EQ(completed_depths(lines), (std::vector<long>{1, 2, 3}));
  EXPECT_TRUE(of_kind(lines, uci_line_kind::best_line).empty());
  expect_well_formed_search(lines, startpos, 3);
}
