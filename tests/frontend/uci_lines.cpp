/*
 * Turns the engine's output lines into records and follows a game on a board of its own, so tests
 * can check both the form of a line and the moves it names. Anchored regular expressions built
 * from shared fragments recognise a line, and parse_uci_line copies the captured figures into a
 * uci_line. The collecting helpers read from an engine process up to "bestmove". followed_game
 * keeps the start position, the moves played and the current board in step, and can produce the
 * "position" command that brings an engine to the same point.
 */
#include "uci_lines.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "frontend/engine.h"
#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/notation.h"

// The header's extern declaration gives this constant external linkage; a const object at
// namespace scope would otherwise be private to its source file. The pattern has no anchors or
// capturing groups, so it can be placed inside larger expressions.
const char* const uci_move_pattern = "[a-h][1-8][a-h][1-8][qrbn]?";

namespace {

// These fragments must stay above the expressions that use them: objects in one source file are
// initialised in the order of their definitions.
const std::string mv = uci_move_pattern;
// Accepts 0 or digits without a leading zero, and no sign, so "007" and "-1" make a line unknown.
// The parentheses capture, so one more use of it in a pattern shifts the number of every group
// after it.
const std::string num = "(0|[1-9][0-9]*)";
// "cp N" with any centipawn value, "mate N" with a distance other than 0.
const std::string score = "score (cp (-?" + num + ")|mate (-?[1-9][0-9]*))( lowerbound| upperbound)?";
// One group holds the whole variation; the repeated part does not capture, and words() splits the
// text later.
const std::string pv = "pv (" + mv + "(?: " + mv + ")*)";

const std::regex depth_start_re("^info depth " + num + "$");
const std::regex depth_end_re("^info depth " + num + " seldepth " + num + " time " + num + " nodes " + num +
                              " nps " + num + " tbhits " + num + "$");
const std::regex currmove_re("^info currmove (" + mv + ") currmovenumber ([1-9][0-9]*)$");
// The groups are 1 multipv, 2 depth, 3 seldepth, 4 to 8 the score, 9 time, 10 nodes and 11 the
// variation. The book's line lacks the first, so its numbers are one lower throughout.
const std::regex multipv_re("^info multipv ([1-9][0-9]*) depth " + num + " seldepth " + num + " " + score +
                            " time " + num + " nodes " + num + " " + pv + "$");
const std::regex best_line_re("^info depth " + num + " seldepth " + num + " " + score + " time " + num +
                              " nodes " + num + " " + pv + "$");
const std::regex statistics_re("^info time " + num + " nodes " + num + " nps " + num + " tbhits " + num +
                               " cpuload " + num + "$");
const std::regex hashfull_re("^info hashfull " + num + "$");
const std::regex bestmove_re("^bestmove (" + mv + ")(?: ponder (" + mv + "))?$");

// The patterns guarantee digits here, but std::stol throws std::out_of_range for a figure too
// large for a long.
long number(const std::ssub_match& m) { return std::stol(m.str()); }

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Score groups start at `at`: cp text, cp value, (number), mate value, bound.
void read_score(const std::smatch& m, std::size_t at, uci_line& line) {
  // For a MultiPV line `at` is 4: the centipawn value is group 5, the mate distance group 7 and
  // the bound group 8. Group 6 is the unsigned number inside the centipawn value and is skipped.
  line.mate = m[at + 3].matched;
  line.score = line.mate ? number(m[at + 3]) : number(m[at + 1]);
  // The bound group includes its leading space, so " lowerbound" loses one character.
  line.bound = m[at + 4].matched ? m[at + 4].str().substr(1) : "";
}

void tables_ready() {
  // A local static is initialised on the first call and not again, so any number of boards can ask
  // for the tables.
  static const bool ready = (engine_startup_init(), true);
  (void)ready;
}

}  // namespace

// A line matches at most one pattern, as each is anchored and has its own sequence of words, so
// the order of the tests does not affect the result. A line that matches none comes back with kind
// unknown and the figures at -1.
uci_line parse_uci_line(const std::string& text) {
  uci_line line;
  std::smatch m;
  if (std::regex_match(text, m, depth_start_re)) {
    line.kind = uci_line_kind::depth_start;
    line.depth = number(m[1]);
  } else if (std::regex_match(text, m, depth_end_re)) {
    line.kind = uci_line_kind::depth_end;
    line.depth = number(m[1]);
    line.seldepth = number(m[2]);
    line.time = number(m[3]);
    line.nodes = number(m[4]);
    line.nps = number(m[5]);
    line.tbhits = number(m[6]);
  } else if (std::regex_match(text, m, currmove_re)) {
    line.kind = uci_line_kind::currmove;
    line.pv = {m[1].str()};
    line.currmovenumber = number(m[2]);
  } else if (std::regex_match(text, m, multipv_re)) {
    line.kind = uci_line_kind::multipv;
    line.multipv = number(m[1]);
    line.depth = number(m[2]);
    line.seldepth = number(m[3]);
    read_score(m, 4, line);
    line.time = number(m[9]);
    line.nodes = number(m[10]);
    line.pv = words(m[11].str());
  } else if (std::regex_match(text, m, best_line_re)) {
    line.kind = uci_line_kind::best_line;
    line.depth = number(m[1]);
    line.seldepth = number(m[2]);
    read_score(m, 3, line);
    line.time = number(m[8]);
    line.nodes = number(m[9]);
    line.pv = words(m[10].str());
  } else if (std::regex_match(text, m, statistics_re)) {
    line.kind = uci_line_kind::statistics;
    line.time = number(m[1]);
    line.nodes = number(m[2]);
    line.nps = number(m[3]);
    line.tbhits = number(m[4]);
    line.cpuload = number(m[5]);
  } else if (std::regex_match(text, m, hashfull_re)) {
    line.kind = uci_line_kind::hashfull;
    line.hashfull = number(m[1]);
  } else if (std::regex_match(text, m, bestmove_re)) {
    line.kind = uci_line_kind::bestmove;
    line.pv = {m[1].str()};
    // The ponder move is optional, so callers must check the size of pv before reading a second
    // entry.
    if (m[2].matched) line.pv.push_back(m[2].str());
  }
  return line;
}

std::vector<std::string> lines_until_bestmove(engine_process& engine, int timeout_ms) {
  std::vector<std::string> lines;
  const bool found = engine.collect_until(
      [](const std::string& line) { return line.rfind("bestmove", 0) == 0; }, timeout_ms, lines);
  EXPECT_TRUE(found) << "no bestmove within " << timeout_ms << " ms, or the engine ended; stderr: " << engine.error_text();
  return lines;
}

std::vector<std::string> search_lines(engine_process& engine, const std::string& go, int timeout_ms) {
  engine.send(go);
  return lines_until_bestmove(engine, timeout_ms);
}

std::string strip_timing(const std::string& line) {
  // The space before the word is removed with the figure, so "info time 250 nodes 1234 nps 2000"
  // becomes "info nodes 1234" with single spaces. Node counts stay and are compared.
  static const std::regex timing(" (time|nps|cpuload) [0-9]+");
  return std::regex_replace(line, timing, "");
}

followed_game::followed_game(const std::string& fen) : fen_(fen) {
  // Comes before the position is read and any move is judged, so a followed_game also works in a
  // test that has not initialised the engine itself.
  tables_ready();
  board_from_fen(b_, fen.c_str());
}

bool followed_game::legal(const std::string& text) const {
  const move m = move_parse(text.c_str(), b_);
  // The first test keeps text that could not be read as a move away from the legality check.
  return m != move_none && movegen_is_legal(b_, m);
}

bool followed_game::play(const std::string& text) {
  if (!legal(text)) return false;
  take_back_record record;
  // The take-back record is required by move_play but dropped afterwards, since a followed game
  // goes forward only.
  move_play(b_, record, move_parse(text.c_str(), b_));
  moves_.push_back(text);
  return true;
}

bool followed_game::line_is_legal(const std::vector<std::string>& line) const {
  // The line is played out on a copy, so this board stays where it is and each move is judged in
  // the position after the ones before it. An empty line counts as legal.
  followed_game copy = *this;
  for (const std::string& text : line)
    if (!copy.play(text)) return false;
  return true;
}

int followed_game::legal_count() const {
  move_list list;
  movegen_legal_list(b_, list);
  return list.count;
}

bool followed_game::in_check() const { return attack_checker_count(b_) > 0; }

// Gives the start and the moves instead of the current position, so the engine also receives the
// game's history. After e2e4 and e7e5 from the usual start the result is "position startpos moves
// e2e4 e7e5"; with no moves played the word "moves" is left out.
std::string followed_game::position_command() const {
  std::string command = fen_ == start_position_fen ? "position startpos" : "position fen " + fen_;
  if (!moves_.empty()) command += " moves";
  for (const std::string& text : moves_) command += " " + text;
  return command;
}
