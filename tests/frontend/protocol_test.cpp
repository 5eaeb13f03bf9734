// The command loop as a GUI sees it, through the engine process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"
#include "uci_lines.h"

namespace {

const char* const banner = "Kolvar 2.2.1 UCI by Selvane";

std::vector<std::string> read_golden(const std::string& name) {
  std::ifstream file(std::string(KOLVAR_TEST_DATA_DIR) + "/" + name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The "option" line of `name` in an answer to "uci", or the empty text.
std::string option_line(const std::vector<std::string>& lines, const std::string& name) {
  std::string prefix = "option name " + name + " type ";
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

TEST(Protocol, BannerComesFirstAndUciAnswersTheGoldenLines) {
  engine_run_result run = engine_run("uci\n");
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0], banner);
  std::vector<std::string> answer(run.lines.begin() + 1, run.lines.end());
  std::vector<std::string> golden = read_golden("uci_answer.golden");
  ASSERT_EQ(golden.size(), 35u);
  EXPECT_EQ(answer, golden);
  EXPECT_EQ(run.error_text, "");
}

TEST(Protocol, BannerPrecedesAnyCommand) {
  engine_process engine;
  EXPECT_TRUE(engine.wait_for_line(banner, 5000));
  EXPECT_TRUE(engine.running());
}

TEST(Protocol, SetoptionCases) {
  const std::string ten_kb(10240, 'v');
  struct row {
    const char* what;
    std::string input;    // lines sent before "uci"
    std::string option;   // option whose line is checked
    std::string expected; // its expected "option" line
  } rows[] = {
      {"stored before set-up", "setoption name Hash value 64\n", "Hash",
       "option name Hash type spin default 64 min 4 max 1024"},
      {"stored after set-up", "isready\nsetoption name Hash value 2\n", "Hash",
       "option name Hash type spin default 2 min 4 max 1024"},
      {"lower-case name", "setoption name hash value 32\n", "Hash",
       "option name Hash type spin default 32 min 4 max 1024"},
      {"upper-case name", "setoption name HASH value 48\n", "Hash",
       "option name Hash type spin default 48 min 4 max 1024"},
      {"two blanks name another option", "setoption name Hash  value 64\n", "Hash",
       "option name Hash type spin default 16 min 4 max 1024"},
      {"value without a blank is ignored", "setoption name NalimovPath value\n", "NalimovPath",
       "option name NalimovPath type string default <empty>"},
      {"value with a blank sets empty", "setoption name NalimovPath value \n", "NalimovPath",
       "option name NalimovPath type string default "},
      {"value before name is ignored", "setoption value 64 name Hash\n", "Hash",
       "option name Hash type spin default 16 min 4 max 1024"},
      {"no value keyword", "setoption name Hash 64\n", "Hash",
       "option name Hash type spin default 16 min 4 max 1024"},
      {"no blank after setoption", "setoptionname Hash value 64\n", "Hash",
       "option name Hash type spin default 16 min 4 max 1024"},
      {"value keeps its blanks", "setoption name BookFile value my  book.bin \n", "BookFile",
       "option name BookFile type string default my  book.bin "},
      {"combo value", "setoption name NullMove Pruning value Fail High\n", "NullMove Pruning",
       "option name NullMove Pruning type combo default Fail High var Always var Fail High var Never"},
      {"check value", "setoption name Ponder value true\n", "Ponder",
       "option name Ponder type check default true"},
      {"CR LF line end", "setoption name MultiPV value 3\r\n", "MultiPV",
       "option name MultiPV type spin default 3 min 1 max 256"},
      {"ten kilobyte value", "setoption name BookFile value " + ten_kb + "\n", "BookFile",
       "option name BookFile type string default " + ten_kb},
      {"last of two wins", "setoption name Hash value 8\nsetoption name Hash value 128\n", "Hash",
       "option name Hash type spin default 128 min 4 max 1024"},
  };
  for (const row& r : rows) {
    engine_run_result run = engine_run(r.input + "uci\n");
    EXPECT_EQ(run.exit_code, 0) << r.what;
    EXPECT_EQ(option_line(run.lines, r.option), r.expected) << r.what;
    EXPECT_EQ(run.error_text, "") << r.what;
  }
}

TEST(Protocol, UnknownOptionChangesNothingAndSaysNothing) {
  engine_run_result plain = engine_run("uci\n");
  engine_run_result run = engine_run("setoption name Threads value 4\nsetoption name  value x\nuci\n");
  EXPECT_EQ(run.lines, plain.lines);
  EXPECT_EQ(run.error_text, "");
}

TEST(Protocol, WhichLinesAreAnswered) {
  // Each input is followed by a final "isready"; the expected output lists
  // the answers to the input alone.
  struct row {
    const char* input;
    std::vector<std::string> answers;
  } rows[] = {
      {"isready\n", {"readyok"}},
      {"isready\r\n", {"readyok"}},
      {"is\rready\n", {"readyok"}},
      {"isready \n", {}},
      {" isready\n", {}},
      {"ISREADY\n", {}},
      {"uci \n", {}},
      {"debug on\n", {}},
      {"debug\n", {}},
      {"hello world\n", {}},
      {"\n", {}},
      {"stop\n", {}},
      {"ponderhit\n", {}},
      {"ucinewgame\n", {}},
      {"go\n", {}},
      {"position\n", {}},
      {"setoption\n", {}},
  };
  for (const row& r : rows) {
    engine_run_result run = engine_run(std::string(r.input) + "isready\n");
    std::vector<std::string> expected{banner};
    expected.insert(expected.end(), r.answers.begin(), r.answers.end());
    expected.push_back("readyok");
    EXPECT_EQ(run.lines, expected) << '"' << r.input << '"';
    EXPECT_EQ(run.exit_code, 0) << r.input;
    EXPECT_EQ(run.error_text, "") << r.input;
  }
}

namespace {

constexpr int wait_ms = 60000;  // generous: CI runs sanitized builds in parallel

// Positions with a single legal move each, h1g2 for white and h8g7 for black:
// a king takes the unguarded queen that checks it.
const std::string white_one_move = "7k/8/8/8/8/8/6q1/7K w - - 0 1";
const std::string black_one_move = "7k/6Q1/8/8/8/8/8/7K b - - 0 1";
// Black is mated: a search has no move to try and ends at once.
const std::string mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const std::string middlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";

// The engine with the book off and the set-up done.
void make_ready(engine_process& engine) {
  engine.send("setoption name OwnBook value false");
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", wait_ms)) << engine.error_text();
}

// A "go ponder" on the mated position: its search ends by itself and its
// answer is held until "stop" or "ponderhit".
void hold_an_answer(engine_process& engine) {
  engine.send("position fen " + mated);
  engine.send("go ponder");
  ASSERT_TRUE(engine.wait_for_prefix("info depth 63 seldepth", wait_ms));
}

// The node count of the final statistics line of a search's output.
long final_nodes(const std::vector<std::string>& lines) {
  if (lines.size() < 3) return -1;
  const uci_line statistics = parse_uci_line(lines[lines.size() - 3]);
  EXPECT_EQ(statistics.kind, uci_line_kind::statistics) << lines[lines.size() - 3];
  return statistics.nodes;
}

}  // namespace

TEST(Protocol, PositionNeedsTheBlankAfterItsWord) {
  struct row {
    std::string line;
    std::string answered_in;  // the position the next search answers in
  } rows[] = {
      {"positionfen " + black_one_move, white_one_move},
      {"positionstartpos", white_one_move},
      {"position fen " + black_one_move, black_one_move},
      {"position startpos", start_position_fen},
  };
  engine_process engine;
  make_ready(engine);
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    engine.send("position fen " + white_one_move);
    engine.send(r.line);
    const uci_line answer = parse_uci_line(search_lines(engine, "go depth 1", wait_ms).back());
    ASSERT_EQ(answer.kind, uci_line_kind::bestmove);
    EXPECT_TRUE(followed_game(r.answered_in).legal(answer.pv[0])) << answer.pv[0];
  }
}

TEST(Protocol, UciIsAnsweredWhileAnAnswerIsHeld) {
  engine_process engine;
  hold_an_answer(engine);
  engine.send("uci");
  engine.send("isready");
  std::vector<std::string> answer;
  ASSERT_TRUE(engine.collect_until([](const std::string& line) { return line == "readyok"; }, wait_ms, answer));
  std::vector<std::string> expected = read_golden("uci_answer.golden");
  expected.push_back("readyok");
  EXPECT_EQ(answer, expected);
  engine.send("stop");
  EXPECT_EQ(lines_until_bestmove(engine, wait_ms).back(), "bestmove a1a1");
}

namespace {

enum class new_game_at { nowhere, searching, held, idle };

// The node counts of two depth-6 searches of the middlegame in one engine,
// the second one helped by what the first left in the table, with a held
// answer between them; `at` says where a "ucinewgame" is sent: during the
// first search, while the answer is held, or after it is given. The lines
// sent are the same in every case but that one.
std::pair<long, long> two_searches(new_game_at at) {
  engine_process engine;
  make_ready(engine);
  engine.send("position fen " + middlegame);
  engine.send("go depth 6");
  // Both lines wait in the input until the search polls it.
  if (at == new_game_at::searching) engine.send("ucinewgame");
  engine.send("isready");
  const std::vector<std::string> first = lines_until_bestmove(engine, wait_ms);
  EXPECT_NE(std::find(first.begin(), first.end(), "readyok"), first.end()) << "not read during the search";
  hold_an_answer(engine);
  if (at == new_game_at::held) engine.send("ucinewgame");
  engine.send("stop");
  EXPECT_EQ(lines_until_bestmove(engine, wait_ms).back(), "bestmove a1a1");
  if (at == new_game_at::idle) engine.send("ucinewgame");
  engine.send("position fen " + middlegame);
  return {final_nodes(first), final_nodes(search_lines(engine, "go depth 6", wait_ms))};
}

}  // namespace

TEST(Protocol, UcinewgameIsIgnoredDuringASearchAndWhileAnAnswerIsHeld) {
  const std::pair<long, long> kept = two_searches(new_game_at::nowhere);
  ASSERT_GT(kept.first, 10000) << "the first search must poll its input";
  // The contrast: a wiped table costs the second search more nodes.
  const std::pair<long, long> wiped = two_searches(new_game_at::idle);
  EXPECT_EQ(wiped.first, kept.first);
  EXPECT_GT(wiped.second, kept.second);
  EXPECT_EQ(two_searches(new_game_at::searching), kept) << "during the search";
  EXPECT_EQ(two_searches(new_game_at::held), kept) << "while the answer is held";
}

TEST(Protocol, QuitEndsAtOnceWithCodeZero) {
  engine_process engine;
  engine.send("quit");
  engine.send("isready");
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(engine.lines(), std::vector<std::string>{banner});
}

TEST(Protocol, EndOfInputEndsWithCodeZero) {
  engine_process engine;
  engine.send("isready");
  EXPECT_TRUE(engine.wait_for_line("readyok", 5000));
  engine.close_input();
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(engine.error_text(), "");
}

TEST(Protocol, AnswersArriveWhileInputStaysOpen) {
  engine_process engine;
  engine.send("uci");
  EXPECT_TRUE(engine.wait_for_line("uciok", 5000));
  engine.send("isready");
  EXPECT_TRUE(engine.wait_for_line("readyok", 5000));
  engine.send("isready");
  EXPECT_TRUE(engine.wait_for_line("readyok", 5000));
  EXPECT_TRUE(engine.running());
}

TEST(Protocol, CommandLineArgumentsAreIgnored) {
  engine_process engine(KOLVAR_ENGINE_PATH, {"--help", "bench"});
  engine.send("isready");
  EXPECT_TRUE(engine.wait_for_line("readyok", 5000));
  engine.send("quit");
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(engine.lines(), (std::vector<std::string>{banner, "readyok"}));
}

// Some GUIs hand the engine a non-blocking standard output. While the GUI
// does not read, the engine's lines wait for room in the pipe: none is lost.
TEST(Protocol, NonBlockingOutputKeepsEveryLineWhileTheReaderPauses) {
  engine_pipes pipes;
  pipes.nonblocking_output = true;
  pipes.output_pipe_size = 4096;
  engine_process engine(KOLVAR_ENGINE_PATH, {}, pipes);
  const int answers = 200;
  std::string input;
  for (int i = 0; i < answers; ++i) input += "uci\n";
  engine.send_raw(input + "position startpos\ngo depth 3\nisready\n");
  engine.close_input();
  // Some 300 KB of answers against a 4 KB pipe: the pipe is full almost at
  // once and stays full until the pause ends.
  pause_ms(300);
  EXPECT_EQ(engine.wait_exit(10000), 0);

  const std::vector<std::string>& lines = engine.lines();
  std::vector<std::string> golden = read_golden("uci_answer.golden");
  ASSERT_EQ(golden.size(), 35u);
  ASSERT_GT(lines.size(), 1 + answers * golden.size());
  EXPECT_EQ(lines[0], banner);
  for (int i = 0; i < answers; ++i) {
    auto block = lines.begin() + 1 + i * static_cast<long>(golden.size());
    ASSERT_EQ(std::vector<std::string>(block, block + static_cast<long>(golden.size())), golden)
        << "answer " << i;
  }
  std::vector<std::string> search(lines.begin() + 1 + answers * static_cast<long>(golden.size()),
                                  lines.end());
  ASSERT_GE(search.size(), 2u);
  EXPECT_EQ(search[search.size() - 2].rfind("bestmove ", 0), 0u) << search[search.size() - 2];
  EXPECT_EQ(search.back(), "readyok");
  EXPECT_EQ(engine.error_text(), "");
}

// A non-blocking standard input that has no byte yet is not a failed read:
// the engine waits for the line, before a command, inside a line and while
// searching, and ends normally at the end of its input.
TEST(Protocol, NonBlockingInputWaitsForLinesThatComeLater) {
  engine_pipes pipes;
  pipes.nonblocking_input = true;
  engine_process engine(KOLVAR_ENGINE_PATH, {}, pipes);
  ASSERT_TRUE(engine.wait_for_line(banner, 5000));
  pause_ms(50);  // the first read meets an empty pipe
  engine.send("isready");
  ASSERT_TRUE(engine.wait_for_line("readyok", 5000)) << engine.error_text();
  engine.send_raw("uc");
  pause_ms(50);
  engine.send_raw("i\n");
  ASSERT_TRUE(engine.wait_for_line("uciok", 5000)) << engine.error_text();
  engine.send("position startpos");
  engine.send("go infinite");
  ASSERT_TRUE(engine.wait_for_prefix("info ", 5000)) << engine.error_text();
  pause_ms(50);
  engine.send_raw("st");  // the search's poll sees input and reads half a line
  pause_ms(50);
  engine.send_raw("op\n");
  EXPECT_TRUE(engine.wait_for_prefix("bestmove ", 5000)) << engine.error_text();
  engine.close_input();
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(engine.error_text(), "");
}
