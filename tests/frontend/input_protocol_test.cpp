// Input as users and scripts send it, through the engine process: lines too
// long for the command buffer, and the end of input while a search runs or
// its answer is held.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

const char* const banner = "Kolvar 2.2.1 UCI by Selvane";
constexpr int wait_ms = 60000;  // generous: CI runs sanitized builds in parallel
constexpr std::size_t longest_line = 65535;

const std::string no_book = "setoption name OwnBook value false\n";
// Positions with a single legal move each, h1g2 for white and h8g7 for black.
const std::string white_one_move = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
const std::string black_one_move = "7k/6Q1/8/8/8/8/8/7K b - - 0 1";
// Every iteration ends at once: a search reaches its last depth and finishes.
const std::string bare_kings = "8/8/8/4k3/8/8/8/4K3 w - - 0 1";
// Six queens a side: the first iteration alone takes some 250,000 nodes, so
// the search polls its input many times before that iteration completes.
const std::string many_queens = "1k6/1qqqqqq1/8/8/8/8/1QQQQQQ1/1K6 w - - 0 1";
// A FEN that ends the engine with a fatal error when it is read.
const std::string empty_board = "position fen 8/8/8/8/8/8/8/8 w - - 0 1";

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// `head` followed by blanks up to `length` characters.
std::string padded(const std::string& head, std::size_t length) {
  return head + std::string(length - head.size(), ' ');
}

// The lines of a search's answer that do not depend on timing: the ends of
// the iterations and the bestmove line, with the final node count (the last
// statistics line before it; the periodic ones come by the clock).
std::vector<std::string> answer_shape(const std::vector<std::string>& lines) {
  std::vector<std::string> shape;
  std::string statistics;
  for (const std::string& line : lines) {
    const uci_line_kind kind = parse_uci_line(line).kind;
    if (kind == uci_line_kind::statistics) statistics = strip_timing(line);
    if (kind == uci_line_kind::bestmove) shape.push_back(statistics);
    if (kind == uci_line_kind::depth_end || kind == uci_line_kind::bestmove) shape.push_back(strip_timing(line));
  }
  return shape;
}

int bestmove_count(const std::vector<std::string>& lines) {
  int count = 0;
  for (const std::string& line : lines) count += parse_uci_line(line).kind == uci_line_kind::bestmove;
  return count;
}

// The answer closes the output: statistics, hash fill and one legal
// "bestmove" whose ponder move, when given, is legal after it.
void expect_answer_last(const engine_run_result& run, const followed_game& game) {
  const std::vector<std::string>& lines = run.lines;
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(bestmove_count(lines), 1);
  const uci_line best = parse_uci_line(lines.back());
  ASSERT_EQ(best.kind, uci_line_kind::bestmove) << lines.back();
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 3]).kind, uci_line_kind::statistics);
  EXPECT_EQ(parse_uci_line(lines[lines.size() - 2]).kind, uci_line_kind::hashfull);
  EXPECT_TRUE(game.line_is_legal(best.pv)) << lines.back();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error_text, "");
}

// The answer of a search whose input has ended, whenever the end came: one
// "bestmove", with its ponder move, after a complete first iteration.
void expect_answer_at_the_end(const engine_run_result& run, const followed_game& game) {
  expect_answer_last(run, game);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(parse_uci_line(run.lines.back()).pv.size(), 2u) << "a ponder move";
  bool first_iteration = false;
  for (const std::string& line : run.lines) {
    const uci_line parsed = parse_uci_line(line);
    first_iteration |= parsed.kind == uci_line_kind::depth_end && parsed.depth == 1;
  }
  EXPECT_TRUE(first_iteration);
}

}  // namespace

TEST(InputProtocol, OverlongLinesAreDroppedWhole) {
  const std::string about = "setoption name UCI_EngineAbout value ";
  struct row {
    const char* what;
    std::string line;
  } rows[] = {
      {"a command after the longest line", std::string(longest_line, 'x') + "quit"},
      {"a fatal command after the longest line",
       about + std::string(longest_line - about.size(), 'x') + empty_board},
      {"far longer than the command buffer", std::string(1 << 20, 'x') + empty_board},
  };
  for (const row& r : rows) {
    const engine_run_result run = engine_run(r.line + "\nuci\nisready\n");
    ASSERT_FALSE(run.lines.empty()) << r.what;
    // The answer to "uci" shows that the setoption line was dropped too.
    EXPECT_EQ(run.lines.back(), "readyok") << r.what;
    EXPECT_EQ(run.lines.size(), 1 + 35 + 1u) << r.what;
    for (const std::string& line : run.lines) {
      if (line.rfind("option name UCI_EngineAbout ", 0) == 0) {
        EXPECT_EQ(line, "option name UCI_EngineAbout type string default Kolvar by Selvane, see "
                        "https://kolvar.example.org/") << r.what;
      }
    }
    EXPECT_EQ(run.exit_code, 0) << r.what;
    EXPECT_EQ(run.error_text, "") << r.what;
  }
}

TEST(InputProtocol, ALineOf65535CharactersIsReadAndOneMoreIsDropped) {
  // The position line names the black position, padded with blanks; when it
  // is dropped, the white position set before it stays.
  const std::string line = "position fen " + black_one_move + " moves ";
  for (const std::size_t length : {longest_line, longest_line + 1}) {
    const engine_run_result run = engine_run(no_book + "position fen " + white_one_move + "\n" +
                                             padded(line, length) + "\ngo depth 1\n");
    ASSERT_FALSE(run.lines.empty()) << length;
    EXPECT_EQ(run.lines.back(), length == longest_line ? "bestmove h8g7" : "bestmove h1g2") << length;
    EXPECT_EQ(run.exit_code, 0) << length;
    EXPECT_EQ(run.error_text, "") << length;
  }
}

// An overlong line sent in pieces while the engine searches: the poll reads
// it to its end and the tail "quit" does not end the engine. The same with a
// non-blocking standard input, where a piece may not have come yet.
TEST(InputProtocol, OverlongLineDuringASearchIsDroppedWhole) {
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "non-blocking input" : "blocking input");
    engine_pipes pipes;
    pipes.nonblocking_input = nonblocking;
    engine_process engine(KOLVAR_ENGINE_PATH, {}, pipes);
    engine.send_raw(no_book + "position startpos\ngo infinite\n");
    ASSERT_TRUE(engine.wait_for_line("info depth 3", wait_ms)) << engine.error_text();
    engine.send_raw(std::string(40000, 'x'));
    pause_ms(50);
    engine.send_raw(std::string(longest_line - 40000, 'x') + "qu");
    pause_ms(50);
    engine.send("it");
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms)) << engine.error_text();
    EXPECT_TRUE(engine.running());
    engine.send("stop");
    const std::vector<std::string> answer = lines_until_bestmove(engine, wait_ms);
    EXPECT_TRUE(followed_game().line_is_legal(parse_uci_line(answer.back()).pv)) << answer.back();
    engine.send("quit");
    EXPECT_EQ(engine.wait_exit(wait_ms), 0);
    EXPECT_EQ(engine.error_text(), "");
  }
}

TEST(InputProtocol, OverlongLineCutByTheEndOfInputIsDropped) {
  // A reader that cut the line after its longest length would run the tail.
  const std::string tail = std::string(longest_line, 'x');
  // Idle: the tail would end the engine with a fatal error.
  const engine_run_result idle = engine_run(tail + empty_board);
  EXPECT_EQ(idle.lines, std::vector<std::string>{banner});
  EXPECT_EQ(idle.exit_code, 0);
  EXPECT_EQ(idle.error_text, "");
  // Searching: the tail would end the engine before its answer.
  const engine_run_result searching = engine_run(no_book + "position startpos\ngo infinite\n" + tail + "quit");
  expect_answer_last(searching, followed_game());
}

// At the end of its input a search stops as on "stop" and answers, held
// answer or not. Wherever the end comes, the answer is one legal bestmove
// with its ponder move after a complete first iteration, and the engine
// ends with code 0. When the end and a "stop" come at the same point, with
// the whole input written and closed before the engine starts, the search
// is told to stop at its first poll in both cases: the same iterations and
// the same answer, node for node.
TEST(InputProtocol, EndOfInputDuringASearchStopsItAndAnswers) {
  struct row {
    const char* fen;  // nullptr: the start position
    const char* go;
    bool nonblocking;  // the engine's standard input has O_NONBLOCK
  } rows[] = {
      {nullptr, "go depth 8", false},
      {nullptr, "go infinite", false},
      {nullptr, "go ponder", false},
      {nullptr, "go wtime 600000 btime 600000", false},
      {nullptr, "go infinite", true},
      {many_queens.c_str(), "go infinite", false},
  };
  for (const row& r : rows) {
    const followed_game game(r.fen != nullptr ? r.fen : start_position_fen);
    SCOPED_TRACE(game.position_command() + ", " + r.go + (r.nonblocking ? ", non-blocking input" : ""));
    engine_pipes pipes;
    pipes.nonblocking_input = r.nonblocking;
    const std::string search = no_book + game.position_command() + "\n" + r.go + "\n";

    const engine_run_result ended = engine_run_closed_input(search, pipes, wait_ms);
    expect_answer_at_the_end(ended, game);
    const engine_run_result stopped = engine_run_closed_input(search + "stop\n", pipes, wait_ms);
    EXPECT_EQ(answer_shape(ended.lines), answer_shape(stopped.lines));

    // The end of input right after the search is written, whenever the
    // engine sees it, and after the search has polled its input once: the
    // answer to "isready" shows that poll.
    for (const bool after_a_poll : {false, true}) {
      SCOPED_TRACE(after_a_poll ? "the end after a poll" : "the end right after the search");
      engine_process engine(KOLVAR_ENGINE_PATH, {}, pipes);
      engine.send_raw(search);
      if (after_a_poll) {
        engine.send("isready");
        ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms)) << engine.error_text();
      }
      engine.close_input();
      const int exit_code = engine.wait_exit(wait_ms);
      expect_answer_at_the_end({engine.lines(), engine.error_text(), exit_code}, game);
    }
  }
}

// A search that has finished holds its answer until "stop" or "ponderhit";
// the end of input releases it as well.
TEST(InputProtocol, EndOfInputReleasesAHeldAnswer) {
  for (const char* go : {"go infinite", "go ponder"}) {
    SCOPED_TRACE(go);
    engine_process engine;
    engine.send_raw(no_book + "position fen " + bare_kings + "\n" + go + "\n");
    ASSERT_TRUE(engine.wait_for_prefix("info depth 63 seldepth", wait_ms));
    engine.send("isready");
    ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms));
    EXPECT_EQ(bestmove_count(engine.lines()), 0) << "held";
    engine.close_input();
    const int exit_code = engine.wait_exit(wait_ms);
    expect_answer_last({engine.lines(), engine.error_text(), exit_code}, followed_game(bare_kings));
  }
}
