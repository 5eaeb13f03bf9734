// What the go tests need beside the engine process: the documented shapes
// of the search's output lines, the lines of one search up to its
// "bestmove", and a board that follows a game in this process so that every
// move the engine names can be checked against the engine's own legal list.
#pragma once

#include <string>
#include <vector>

#include "position/board.h"
#include "support/engine_process.h"

// One move in UCI text.
extern const char* const uci_move_pattern;

// The documented kinds of search output line; unknown for anything else.
enum class uci_line_kind {
  unknown,
  depth_start,      // "info depth D"
  depth_end,        // "info depth D seldepth S time T nodes N nps R tbhits H"
  currmove,         // "info currmove M currmovenumber K"
  multipv,          // "info multipv K depth D seldepth S score ... pv ..."
  best_line,        // the same without "multipv K": the book's line
  statistics,       // "info time T nodes N nps R tbhits H cpuload L"
  hashfull,         // "info hashfull F"
  bestmove,         // "bestmove M" or "bestmove M ponder P"
};

// The figures of a line, as far as its kind has them; -1 when absent.
struct uci_line {
  uci_line_kind kind = uci_line_kind::unknown;
  long multipv = -1, depth = -1, seldepth = -1, time = -1, nodes = -1, nps = -1, tbhits = -1;
  long cpuload = -1, hashfull = -1, currmovenumber = -1;
  bool mate = false;  // the score is "mate N" (else "cp N")
  long score = 0;
  std::string bound;              // "", "lowerbound" or "upperbound"
  std::vector<std::string> pv;    // the PV, or the currmove, or best and ponder move
};

uci_line parse_uci_line(const std::string& text);

// Output lines of a search up to and including the first "bestmove" line;
// the test fails when none arrives within `timeout_ms`.
std::vector<std::string> lines_until_bestmove(engine_process& engine, int timeout_ms = 60000);

// Sends "go ..." and collects its lines as above.
std::vector<std::string> search_lines(engine_process& engine, const std::string& go,
                                      int timeout_ms = 60000);

// The line with time, nps and cpuload figures removed, for comparing the
// output of two runs.
std::string strip_timing(const std::string& line);

// A board in this process that follows a game through UCI move texts.
class followed_game {
 public:
  explicit followed_game(const std::string& fen = start_position_fen);
  // True when `text` names a legal move of the position.
  bool legal(const std::string& text) const;
  // Plays a legal move; false (and nothing played) when it is not legal.
  bool play(const std::string& text);
  // True when every move of `line` is legal in turn from this position.
  bool line_is_legal(const std::vector<std::string>& line) const;
  int legal_count() const;
  bool in_check() const;
  int halfmove_clock() const { return b_.halfmove_clock; }
  const std::string& start_fen() const { return fen_; }
  // "position startpos ..." or "position fen <start> ...", with the moves
  // played so far.
  std::string position_command() const;

 private:
  std::string fen_;
  std::vector<std::string> moves_;
  board b_;
};
