// Shared pieces of the search tests: the engine set-up the searches need,
// boards from FEN text, move text in both directions, and the reference
// legal moves as a set.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "position/board.h"
#include "position/movegen.h"
#include "position/types.h"

// Start-up and the one-time set-up once; then default options, the
// per-search refreshes, cleared search records, a wiped table and fresh
// ordering tables.
void search_test_reset();

board board_from(const std::string& fen);
// The move code for UCI text on `b`; fails the test when it is unreadable.
move parse_move(const board& b, const std::string& text);
std::string move_text(move m);
std::string line_text(const move* pv);
std::string list_text(const move_list& list);

// Every legal move of the side to move, from the engine's legal list.
std::set<move> legal_set(board& b);
