#include "frontend/position_cmd.h"

#include <cstring>

#include "position/board.h"
#include "position/make_move.h"
#include "position/movegen.h"
#include "position/notation.h"

namespace {

// Plays the blank-separated moves of `text` on the game position. A token
// that is not 4 or 5 characters long, cannot be read or is not legal ends the
// list silently: the position reached so far stays, so one bad token does not
// lose the game that came before it.
void play_move_list(const char* text) {
  for (;;) {
    while (*text == ' ') ++text;
    if (!*text) return;
    const std::size_t length = std::strcspn(text, " ");
    if (length < 4 || length > 5) return;
    char token[6];
    std::memcpy(token, text, length);
    token[length] = 0;
    text += length;

    const move m = move_parse(token, game_board);
    if (m == move_none || !movegen_is_legal(game_board, m)) return;
    take_back_record record;
    move_play(game_board, record, m);
    board_key_stack_trim(game_board);
  }
}

}  // namespace

void uci_position(char* line) {
  char* fen = std::strstr(line, "fen ");
  char* moves = std::strstr(line, "moves ");
  if (!fen) {
    board_from_fen(game_board, start_position_fen);
  } else {
    if (moves) moves[-1] = 0;  // normally the blank between the FEN and "moves"
    board_from_fen(game_board, fen + 4);
  }
  if (moves) play_move_list(moves + 6);
}
