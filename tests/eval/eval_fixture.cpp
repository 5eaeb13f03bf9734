/*
 * Builds the engine's tables once before the first test, then serves boards, option changes and
 * FEN text to the tests. Option changes are followed by run_loaders, which drops cache entries
 * computed under the old weights. The FEN writers share fen_of, which reads the board through an
 * XOR mask on the square number. The random games are built on first use and kept, and the corpus
 * comes from replaying them.
 */
#include "eval_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "eval/eval.h"
#include "frontend/options.h"
#include "position/attack.h"
#include "position/keys.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/see.h"
#include "position/tables.h"

namespace {

void run_loaders() {
  material_cache_release();
  pawn_cache_release();
  eval_setup();
  see_init_values();
}

class eval_environment : public testing::Environment {
 public:
  void SetUp() override {
    option_load_defaults();
    board_square_tables_build();
    board_piece_tables_build();
    board_pawn_bit_tables_build();
    board_distance_table_build();
    attack_tables_build();
    board_castle_keys_build();
    // Must precede run_loaders: the loaders read game_board, whose side to move decides the sign
    // of the contempt.
    board_from_fen(game_board, start_position_fen);
    run_loaders();
  }
};

// Initialised before main, so the set-up is registered before the tests run; googletest owns the
// object and deletes it.
const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new eval_environment);

constexpr char piece_letter_of(int code) {
  for (int i = 0; i < 12; ++i) {
    if (piece_codes12[i] == code) return piece_letters[i];
  }
  return '?';
}

// FEN text of the board's men seen through a cell transformation, colours
// swapped when asked.
std::string placement(const board& b, int cell_xor, bool swap_colours) {
  std::string text;
  for (int row = 11; row >= 4; --row) {
    int empty = 0;
    for (int file = 4; file <= 11; ++file) {
      // Real squares fill rows and files 4 to 11, so XOR with 0xf0 turns row r into 15 - r: a1
      // (0x44) reads a8 (0xb4). XOR with 0x0f does the same to files.
      int code = b.cells[square_make(file, row) ^ cell_xor];
      if (code == piece_empty) {
        ++empty;
        continue;
      }
      // Pawn codes of the two colours differ in the kind_pawns bits too, so flipping the colour
      // bits alone would not give the other side's pawn.
      if (swap_colours) code = code ^ colour_bits ^ (piece_is_pawn(code) ? kind_pawns : 0);
      if (empty) text += static_cast<char>('0' + empty);
      empty = 0;
      text += piece_letter_of(code);
    }
    if (empty) text += static_cast<char>('0' + empty);
    if (row > 4) text += '/';
  }
  return text;
}

std::string square_text(int square) {
  return {static_cast<char>('a' + square_file(square) - 4),
          static_cast<char>('1' + square_row(square) - 4)};
}

// Rook-file castling letters, white first; `swap` exchanges the colours.
std::string castling(const board& b, bool swap) {
  std::string text;
  // When swapped, black's slots come first because they become white's rights, in capitals. The
  // files need no change, since a colour flip mirrors ranks only.
  for (int colour : {swap ? 1 : 0, swap ? 0 : 1}) {
    for (int side = 0; side < 2; ++side) {
      const int slot = 2 * colour + side;
      if (!(b.castle_rights & (1 << slot))) continue;
      const char file = static_cast<char>('a' + square_file(b.castle_rook_square[slot]) - 4);
      text += (colour == 0) != swap ? static_cast<char>(file - 'a' + 'A') : file;
    }
  }
  return text.empty() ? "-" : text;
}

std::string fen_of(const board& b, int cell_xor, bool swap) {
  const int side = b.side_to_move ^ (swap ? 1 : 0);
  std::string fen = placement(b, cell_xor, swap) + (side == colour_white ? " w " : " b ") +
                    castling(b, swap) + " " +
                    (b.ep_square ? square_text(b.ep_square ^ cell_xor) : std::string("-"));
  return fen + " " + std::to_string(b.halfmove_clock) + " 1";
}

}  // namespace

void eval_reset_options() {
  option_load_defaults();
  run_loaders();
}

// Options not named keep their current values, so an empty list just reruns the loaders, which
// picks up a changed game_board. A refused option ends the function at the ASSERT, before the
// loaders run.
void eval_set_options(const std::vector<std::pair<const char*, const char*>>& options) {
  for (const auto& [name, value] : options) ASSERT_TRUE(option_assign(name, value)) << name;
  run_loaders();
}

board eval_board(const std::string& fen, bool game) {
  board b;
  board_from_fen(b, fen.c_str());
  if (game) game_board = b;
  return b;
}

int eval_fen(const std::string& fen) {
  const board b = eval_board(fen);
  return eval_position(b);
}

std::string eval_fen_of(const board& b) { return fen_of(b, 0, false); }
std::string eval_colour_flipped_fen(const board& b) { return fen_of(b, 0xf0, true); }
std::string eval_file_mirrored_fen(const board& b) { return fen_of(b, 0x0f, false); }

std::vector<move> eval_legal_moves(const board& b) {
  move_list list;
  movegen_legal_list(b, list);
  return {list.moves, list.moves + list.count};
}

bool eval_in_check(const board& b) {
  return attack_square_by_colour(b, b.side_to_move ^ 1, b.piece_list[b.side_to_move][0]);
}

const std::vector<eval_walk>& eval_walks() {
  static const std::vector<eval_walk> walks = [] {
    std::vector<eval_walk> out;
    std::ifstream file(KOLVAR_TEST_DATA_DIR "/perft.epd");
    std::mt19937 random(20261227);
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line[0] == '#') continue;
      const std::string fen = line.substr(0, line.find(" ;"));
      for (int game = 0; game < 3; ++game) {
        board b = eval_board(fen);
        eval_walk walk{fen, {}};
        for (int ply = 0; ply < 30; ++ply) {
          const std::vector<move> moves = eval_legal_moves(b);
          if (moves.empty()) break;
          // The generator's sequence is fixed by the standard, and a plain modulo avoids
          // library-specific distributions, so the games repeat exactly.
          const move m = moves[random() % moves.size()];
          walk.moves.push_back(m);
          take_back_record record;
          move_play(b, record, m);
        }
        out.push_back(walk);
      }
    }
    return out;
  }();
  return walks;
}

const std::vector<std::string>& eval_corpus() {
  static const std::vector<std::string> corpus = [] {
    std::vector<std::string> out;
    for (const eval_walk& walk : eval_walks()) {
      board b = eval_board(walk.start);
      // Each start has three walks, so it enters the corpus three times unless its side to move is
      // in check.
      if (!eval_in_check(b)) out.push_back(walk.start);
      for (move m : walk.moves) {
        take_back_record record;
        move_play(b, record, m);
        if (!eval_in_check(b)) out.push_back(eval_fen_of(b));
      }
    }
    return out;
  }();
  return corpus;
}
