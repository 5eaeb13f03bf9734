// The command loop as a GUI sees it, through the engine process.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"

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
