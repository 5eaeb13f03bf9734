// The position record and its set-up: board_reset, board_from_fen (which ends
// the process on a bad FEN or an illegal position), board_init_list, the
// from-scratch piece-square sums, and the bounding of the key stack for long
// game lines. The record holds no pointers: a copy is a plain copy.
#pragma once

#include <cstdint>

inline constexpr const char start_position_fen[] =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1";

constexpr int key_stack_size = 4096;
// Entries the game line leaves free for the search's moves and null moves.
constexpr int key_stack_search_reserve = 512;
// Entries kept when a long game line is cut: more than the 100 plies the
// repetition test can look back.
constexpr int key_stack_keep = 128;
// A FEN half-move clock above this reads as this: every clock of 100 or
// more means the same to the fifty-move and repetition rules.
constexpr int halfmove_clock_limit = 100;

// Castling rights bits and their castle_rook_square slots.
constexpr int castle_white_king_side = 1;
constexpr int castle_white_queen_side = 2;
constexpr int castle_black_king_side = 4;
constexpr int castle_black_queen_side = 8;
constexpr int castle_all = 15;

struct board {
  int32_t cells[256];          // piece code per cell; 16 off the board
  int32_t list_index[256];     // position in its colour's piece or pawn list; -1 elsewhere
  int32_t piece_list[2][32];   // king first, then non-increasing piece code; 0 after the last
  int32_t piece_count[2];
  int32_t pawn_list[2][16];    // 0 after the last
  int32_t pawn_count[2];
  int32_t men_total;
  int32_t kind_count[12];      // by 12-index
  int32_t pawn_ranks[2][16];   // per file column: bits of the relative rows holding a pawn
  int32_t castle_rook_square[4];  // white king side, white queen side, black king side, black queen side
  int32_t castle_keep_mask[256];  // rights surviving a move from or to the cell
  int32_t side_to_move;
  int32_t castle_rights;
  int32_t ep_square;           // set only when an en-passant capture is possible
  int32_t halfmove_clock;
  int32_t key_count;
  int32_t last_capture_square;
  int32_t pst_opening;
  int32_t pst_endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
  uint64_t key_stack[key_stack_size];  // keys before each move played, oldest first
};

// The game position: set by the "position" command, searched by "go".
extern board game_board;

void board_reset(board& b);
// Sets `b` from a FEN text or ends the process with
// "board_from_fen(): bad FEN (pos=%d)" or "board_init_list(): illegal position".
void board_from_fen(board& b, const char* fen);
// Rebuilds lists, counts, sums, keys and the key stack of a position whose
// cells and state fields are set, and checks it.
void board_init_list(board& b);

int board_pst_sum_opening(const board& b);
int board_pst_sum_endgame(const board& b);

// Drops the oldest keys once a game line leaves fewer than
// key_stack_search_reserve entries free, keeping the newest key_stack_keep.
void board_key_stack_trim(board& b);
