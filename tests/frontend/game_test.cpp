// Short games against Debian's stockfish played the way a GUI plays them:
// both engines on the clock with increments, the GUI keeping the clocks,
// pondering on the predicted reply, and every move checked against the
// engine's own legal move list before it is played.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

constexpr char stockfish_path[] = "/usr/games/stockfish";
constexpr int wait_ms = 60000;
constexpr int start_ms = 3000;     // each side's clock at the start
constexpr int increment_ms = 100;  // added after each move
constexpr int ply_cap = 60;        // a game ends undecided after this many plies

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct clocks {
  int64_t ms[2] = {start_ms, start_ms};  // white, black
  std::string go(const std::string& prefix = "go") const {
    return prefix + " wtime " + std::to_string(ms[0]) + " btime " + std::to_string(ms[1]) + " winc " +
           std::to_string(increment_ms) + " binc " + std::to_string(increment_ms);
  }
};

void handshake(engine_process& engine, const std::string& options) {
  engine.send("uci");
  ASSERT_TRUE(engine.wait_for_line("uciok", wait_ms));
  if (!options.empty()) engine.send(options);
  engine.send("ucinewgame");
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms));
}

// The move of a "bestmove" line from any engine, or the empty text.
std::string answer_move(const std::string& line) {
  const std::size_t start = line.find(' ');
  if (start == std::string::npos) return "";
  const std::size_t end = line.find(' ', start + 1);
  return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// The GUI: kolvar plays `kolvar_colour` (0 white), stockfish the other side;
// with `ponder` kolvar ponders on its predicted reply while stockfish thinks.
void play_game(int kolvar_colour, bool ponder) {
  SCOPED_TRACE(std::string("kolvar plays ") + (kolvar_colour == 0 ? "white" : "black") +
               (ponder ? ", pondering" : ""));
  engine_process kolvar;
  engine_process stockfish(stockfish_path);
  handshake(kolvar, std::string("setoption name OwnBook value false\nsetoption name Ponder value ") +
                        (ponder ? "true" : "false"));
  // The overhead keeps stockfish clear of its flag when a loaded machine
  // delays the pipes.
  handshake(stockfish,
            "setoption name Threads value 1\nsetoption name Hash value 16\nsetoption name Move Overhead value 150");

  followed_game game;
  clocks clock;
  std::string pondering_on;  // the reply kolvar is pondering on, if any
  for (int ply = 0; ply < ply_cap && game.legal_count() > 0 && game.halfmove_clock() < 100; ++ply) {
    const int mover = ply % 2;
    const bool kolvar_moves = mover == kolvar_colour;
    engine_process& engine = kolvar_moves ? kolvar : stockfish;
    const int64_t started = now_ms();
    std::string line;
    if (kolvar_moves && !pondering_on.empty()) {
      // The reply was predicted: the ponder search goes on under the clock.
      kolvar.send("ponderhit");
    } else {
      engine.send(game.position_command());
      engine.send(clock.go());
    }
    ASSERT_TRUE(engine.wait_for_prefix("bestmove", wait_ms, &line))
        << (kolvar_moves ? "kolvar" : "stockfish") << " gave no answer at ply " << ply << "; "
        << engine.error_text();
    pondering_on.clear();
    const int64_t used = now_ms() - started;
    clock.ms[mover] -= used;
    ASSERT_GT(clock.ms[mover], 0) << (kolvar_moves ? "kolvar" : "stockfish") << " ran out of time at ply "
                                  << ply;
    clock.ms[mover] += increment_ms;

    const std::string move = answer_move(line);
    ASSERT_TRUE(game.play(move)) << "illegal move " << line << " after " << game.position_command();
    if (!kolvar_moves) continue;
    const uci_line answer = parse_uci_line(line);
    ASSERT_EQ(answer.kind, uci_line_kind::bestmove) << line;
    if (answer.pv.size() < 2) continue;
    ASSERT_TRUE(game.legal(answer.pv[1])) << "illegal ponder move " << line;
    if (!ponder) continue;
    // Ponder on the predicted reply while stockfish thinks; a different
    // reply stops the ponder search, whose answer the GUI throws away.
    followed_game predicted = game;
    predicted.play(answer.pv[1]);
    if (predicted.legal_count() == 0) continue;
    kolvar.send(predicted.position_command());
    kolvar.send(clock.go("go ponder"));
    pondering_on = answer.pv[1];
    stockfish.send(game.position_command());
    stockfish.send(clock.go());
    std::string reply_line;
    const int64_t reply_start = now_ms();
    ASSERT_TRUE(stockfish.wait_for_prefix("bestmove", wait_ms, &reply_line));
    clock.ms[1 - mover] -= now_ms() - reply_start;
    ASSERT_GT(clock.ms[1 - mover], 0) << "stockfish ran out of time at ply " << ply + 1;
    clock.ms[1 - mover] += increment_ms;
    const std::string reply = answer_move(reply_line);
    ASSERT_TRUE(game.play(reply)) << "illegal move " << reply_line;
    ++ply;
    if (reply != pondering_on) {
      kolvar.send("stop");
      std::string dropped;
      ASSERT_TRUE(kolvar.wait_for_prefix("bestmove", wait_ms, &dropped));
      ASSERT_TRUE(predicted.legal(answer_move(dropped))) << "illegal ponder answer " << dropped;
      pondering_on.clear();
    }
  }
  if (!pondering_on.empty()) {
    kolvar.send("stop");
    EXPECT_TRUE(kolvar.wait_for_prefix("bestmove", wait_ms));
  }
  kolvar.send("quit");
  stockfish.send("quit");
  EXPECT_EQ(kolvar.wait_exit(wait_ms), 0);
  EXPECT_EQ(kolvar.error_text(), "");
  EXPECT_EQ(stockfish.wait_exit(wait_ms), 0);
}

}  // namespace

TEST(Game, ShortGamesAgainstStockfishOnTheClock) {
  if (access(stockfish_path, X_OK) != 0) GTEST_SKIP() << stockfish_path << " is not installed";
  play_game(0, false);
  play_game(1, true);
}
