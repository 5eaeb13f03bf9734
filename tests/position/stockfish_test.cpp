// Differential test against Debian's stockfish: random games from the start
// position and from random Chess960 arrays, comparing at every ply the legal
// move set with the moves stockfish's "go perft 1" lists. A mismatch prints
// the position line that reproduces it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position_helpers.h"
#include "support/engine_process.h"

namespace {

constexpr const char* stockfish_path = "/usr/games/stockfish";
constexpr int games_per_variant = 150;
constexpr int max_plies = 120;
constexpr int reply_timeout_ms = 10000;
constexpr const char* standard_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A Chess960 start array: bishops on squares of both colours, the king
// between the rooks; the castling field names the rook files.
std::string chess960_fen(std::mt19937& random) {
  char rank[8] = {};
  auto place = [&](char piece, const std::vector<int>& squares) {
    std::vector<int> free;
    for (int s : squares) {
      if (!rank[s]) free.push_back(s);
    }
    rank[free[random() % free.size()]] = piece;
  };
  place('B', {0, 2, 4, 6});
  place('B', {1, 3, 5, 7});
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
  place('Q', all);
  place('N', all);
  place('N', all);
  const char rest[] = {'R', 'K', 'R'};
  for (int s = 0, i = 0; s < 8; ++s) {
    if (!rank[s]) rank[s] = rest[i++];
  }
  std::string white(rank, 8);
  std::string black = white;
  std::string castling;
  for (int s = 7; s >= 0; --s) {
    if (white[s] == 'R') castling += static_cast<char>('A' + s);
  }
  for (int s = 7; s >= 0; --s) {
    if (white[s] == 'R') castling += static_cast<char>('a' + s);
  }
  std::transform(black.begin(), black.end(), black.begin(), [](char c) { return c + ('a' - 'A'); });
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w " + castling + " - 0 1";
}

class stockfish_reference {
 public:
  stockfish_reference() : process_(stockfish_path) {
    process_.send("uci");
    ready_ = process_.wait_for_line("uciok", reply_timeout_ms);
  }
  bool ready() const { return ready_; }

  void set_chess960(bool on) {
    process_.send(std::string("setoption name UCI_Chess960 value ") + (on ? "true" : "false"));
  }

  // The moves stockfish lists for the position line, or none when it does
  // not answer.
  std::set<std::string> legal_moves(const std::string& position_line) {
    process_.send(position_line);
    process_.send("go perft 1");
    const std::size_t first = process_.lines().size();
    std::set<std::string> moves;
    if (!process_.wait_for_prefix("Nodes searched:", reply_timeout_ms)) return moves;
    const std::vector<std::string>& lines = process_.lines();
    for (std::size_t i = first; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::size_t colon = line.find(": ");
      if (colon == 4 || colon == 5) moves.insert(line.substr(0, colon));
    }
    return moves;
  }

 private:
  engine_process process_;
  bool ready_ = false;
};

struct scoped_option {
  scoped_option(const char* name, const char* value) : name_(name), saved_(option_get(name)) {
    option_assign(name, value);
  }
  ~scoped_option() { option_assign(name_, saved_.c_str()); }
  const char* name_;
  std::string saved_;
};

std::string set_text(const std::set<std::string>& moves) {
  std::string text;
  for (const std::string& m : moves) {
    if (!text.empty()) text += ' ';
    text += m;
  }
  return text;
}

// Plays one random game and compares every ply; false after a mismatch.
bool compare_game(stockfish_reference& reference, const std::string& fen, std::mt19937& random) {
  auto b = std::make_unique<board>(board_from(fen));
  std::string line = "position fen " + fen + " moves";
  for (int ply = 0; ply < max_plies; ++ply) {
    move_list list;
    movegen_legal_list(*b, list);
    std::set<std::string> ours;
    for (int i = 0; i < list.count; ++i) ours.insert(moves_text(&list.moves[i], 1));
    EXPECT_EQ(ours.size(), static_cast<std::size_t>(list.count)) << line << ": a move listed twice";
    const std::set<std::string> theirs = reference.legal_moves(line);
    if (ours != theirs) {
      ADD_FAILURE() << "legal moves differ after\n" << line << "\nours:   " << set_text(ours)
                    << "\ntheirs: " << set_text(theirs);
      return false;
    }
    if (list.count == 0) return true;
    // Captures and promotions half of the time, so that games reach
    // endings with promotions and en passant.
    std::vector<move> noisy;
    for (int i = 0; i < list.count; ++i) {
      if (move_is_noisy(list.moves[i], *b)) noisy.push_back(list.moves[i]);
    }
    const move m = !noisy.empty() && random() % 2 ? noisy[random() % noisy.size()] : list.moves[random() % list.count];
    line += ' ';
    line += moves_text(&m, 1);
    take_back_record record;
    move_play(*b, record, m);
  }
  return true;
}

TEST(Stockfish, LegalMovesAgreeInRandomGames) {
  if (access(stockfish_path, X_OK) != 0) GTEST_SKIP() << "no " << stockfish_path;
  stockfish_reference reference;
  ASSERT_TRUE(reference.ready()) << "stockfish does not answer uci";
  std::mt19937 random(20240611);
  for (const bool chess960 : {false, true}) {
    scoped_option notation("UCI_Chess960", chess960 ? "true" : "false");
    reference.set_chess960(chess960);
    for (int game = 0; game < games_per_variant; ++game) {
      const std::string fen = chess960 ? chess960_fen(random) : std::string(standard_fen);
      if (!compare_game(reference, fen, random)) return;
    }
  }
}

}  // namespace
