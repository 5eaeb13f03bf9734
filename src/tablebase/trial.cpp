#include "tablebase/trial.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "position/attack.h"
#include "position/evasion.h"
#include "position/make_move.h"
#include "position/tables.h"
#include "tablebase/catalogue.h"
#include "tablebase/tablebase.h"

namespace {

// The sample of a table: placements of its men are drawn until it holds
// this many positions of each sort, or the draws run out (materials that
// cannot mate have no position one move from mate). From each position that
// is won or lost the line of best moves is followed for a number of plies.
constexpr int sample_ordinary = 16;
constexpr int sample_mating = 2;
constexpr int sample_draws = 2000;
constexpr int line_plies = 16;

// A small generator of its own, seeded by the table number, so that every
// trial of a table tries the same positions.
struct trial_random {
  uint64_t state;
  uint32_t below(uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>((state >> 32) % bound);
  }
};

// The table's men with white as the catalogue's first colour: kings on a1
// and h8, white's other men on c2, d2, e2 and black's on c7, d7, e7. No man
// on these squares attacks the other king, so with white to move the
// position is legal whatever the men are.
void place_start(board& b, const tb_position& men) {
  constexpr int start_squares[2][tb_side_men_limit] = {{0x44, 0x56, 0x57, 0x58},
                                                       {0xbb, 0xa6, 0xa7, 0xa8}};
  board_reset(b);
  for (int colour = 0; colour < 2; ++colour) {
    for (int man = 0; man < tb_side_men_limit && men.types[colour][man] != 0; ++man) {
      const int type = men.types[colour][man];
      b.cells[start_squares[colour][man]] = piece_codes12[2 * (type - 1) + colour];
    }
  }
  b.side_to_move = colour_white;
  board_init_list(b);
}

// Moves one man to a random empty square (pawns off the first and last
// ranks).
void scatter_man(board& b, trial_random& random, int from) {
  const int piece = b.cells[from];
  const bool pawn = piece_is_pawn(piece);
  for (;;) {
    const int index = pawn ? 8 + static_cast<int>(random.below(48))
                           : static_cast<int>(random.below(64));
    const int to = index64_to_square[index];
    if (to == from) return;
    if (b.cells[to] != piece_empty) continue;
    board_relocate_piece(b, from, piece, to, true);
    return;
  }
}

// Scatters every man and draws the side to move; true, with the board set
// up anew, when the position is legal.
bool scatter(board& b, trial_random& random) {
  for (int colour = 0; colour < 2; ++colour) {
    for (int i = 0; i < b.piece_count[colour]; ++i) scatter_man(b, random, b.piece_list[colour][i]);
    for (int i = 0; i < b.pawn_count[colour]; ++i) scatter_man(b, random, b.pawn_list[colour][i]);
  }
  b.side_to_move = static_cast<int32_t>(random.below(2));
  b.ep_square = 0;
  if (!attack_opponent_king_safe(b) || attack_checker_count(b) > checker_capacity) return false;
  board_init_list(b);
  return true;
}

bool in_check(const board& b) { return attack_checker_count(b) > 0; }

bool has_mate_in_one(board& b) {
  move_list list;
  movegen_legal_list(b, list);
  for (int i = 0; i < list.count; ++i) {
    if (!move_gives_check(b, list.moves[i])) continue;
    take_back_record record;
    move_play(b, record, list.moves[i]);
    const bool mate = attack_is_checkmate(b);
    move_take_back(b, record, list.moves[i]);
    if (mate) return true;
  }
  return false;
}

// The score of a position seen from the position before its last move.
int32_t one_ply_back(int32_t score) {
  if (score > 0) return 1 - score;
  if (score < 0) return -1 - score;
  return 0;
}

struct trial_table {
  int32_t table;
  tb_trial_probe probe;
  const bool* usable;
};

// Where the score of the position after a move comes from: unknown when
// its table has not passed (or gives no answer), missing when the table on
// trial gives none.
enum class reply_source { unknown, missing, rules, this_table, other_table };

// The score of the position after a move: from the rules when it has no
// move or only the kings are left, else from the tables when its material is
// the table on trial or one that passed.
reply_source reply_score(board& b, const trial_table& trial, int32_t* score) {
  move_list list;
  movegen_legal_list(b, list);
  if (list.count == 0 || b.men_total == 2) {
    *score = list.count == 0 && in_check(b) ? -tb_trial_mate : 0;
    return reply_source::rules;
  }
  int32_t counts[10];
  tb_board_counts(b, counts);
  const int32_t table = std::abs(tb_catalogue_table_number(counts));
  const bool same = table == trial.table;
  if (!same && (table == 0 || !trial.usable[table])) return reply_source::unknown;
  if (!trial.probe(b, score)) return same ? reply_source::missing : reply_source::unknown;
  return same ? reply_source::this_table : reply_source::other_table;
}

// True when the table answers the position and the positions its moves
// lead to in the table, and the position's score is the best score its
// moves lead to (at least the best of those known, when some are not).
// *next is a move that keeps the score and stays in the table, for a won
// or lost position; move_none when there is none.
bool position_agrees(board& b, const trial_table& trial, move* next) {
  *next = move_none;
  int32_t score = 0;
  if (!trial.probe(b, &score)) return false;
  move_list list;
  movegen_legal_list(b, list);
  if (list.count == 0) return score == (in_check(b) ? -tb_trial_mate : 0);
  int32_t best = -tb_trial_mate;
  bool complete = true;
  for (int i = 0; i < list.count; ++i) {
    take_back_record record;
    move_play(b, record, list.moves[i]);
    int32_t reply = 0;
    const reply_source source = reply_score(b, trial, &reply);
    move_take_back(b, record, list.moves[i]);
    if (source == reply_source::missing) return false;
    if (source == reply_source::unknown) {
      complete = false;
      continue;
    }
    best = std::max(best, one_ply_back(reply));
    if (score != 0 && one_ply_back(reply) == score && source == reply_source::this_table &&
        *next == move_none) {
      *next = list.moves[i];
    }
  }
  return complete ? score == best : score >= best;
}

// Checks the position and the line of best moves from it, up to line_plies
// positions; the board is left at the line's last position.
bool line_agrees(board& b, const trial_table& trial) {
  for (int ply = 0; ply < line_plies; ++ply) {
    move next = move_none;
    if (!position_agrees(b, trial, &next)) return false;
    if (next == move_none) return true;
    take_back_record record;
    move_play(b, record, next);
  }
  return true;
}

// The child's streams go nowhere, and a crash leaves no core file.
void quiet_child() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const int null_device = open("/dev/null", O_RDWR);
  if (null_device < 0) _exit(1);
  for (int fd = 0; fd <= 2; ++fd) dup2(null_device, fd);
  if (null_device > 2) close(null_device);
}

// The child reports one byte when it is set up, then one verdict byte per
// table.
[[noreturn]] void child_trials(int out, const int32_t* tables, int count, tb_trial_prepare prepare,
                               tb_trial_check check, bool* sound) {
  quiet_child();
  if (!prepare()) _exit(1);
  const char ready = 1;
  if (write(out, &ready, 1) != 1) _exit(1);
  for (int i = 0; i < count; ++i) {
    sound[tables[i]] = check(tables[i], sound);
    const char verdict = sound[tables[i]] ? 1 : 0;
    if (write(out, &verdict, 1) != 1) _exit(1);
  }
  _exit(0);
}

// Reads one byte within `timeout_ms`: 1 when it came, 0 at the end of the
// stream, -1 when it did not come in time.
int read_byte(int fd, int timeout_ms, char* byte) {
  for (;;) {
    pollfd wait_for{fd, POLLIN, 0};
    const int ready = poll(&wait_for, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return -1;
    if (ready < 0) return 0;
    const ssize_t got = read(fd, byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? 1 : 0;
  }
}

// Runs the trials of the tables in one child and records the verdicts that
// arrive; returns their number, or -1 when no child could be started or set
// up.
int trials_in_child(const int32_t* tables, int count, tb_trial_prepare prepare,
                    tb_trial_check check, int timeout_ms, bool* sound) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return -1;
  }
  if (child == 0) {
    close(ends[0]);
    child_trials(ends[1], tables, count, prepare, check, sound);
  }
  close(ends[1]);
  int received = -1;  // until the child is set up
  while (received < count) {
    char byte = 0;
    const int got = read_byte(ends[0], timeout_ms, &byte);
    if (got < 0) kill(child, SIGKILL);
    if (got <= 0) break;
    if (received >= 0) sound[tables[received]] = byte == 1;
    ++received;
  }
  close(ends[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return received;
}

}  // namespace

bool tb_trial_table(int32_t table, tb_trial_probe probe, const bool* usable) {
  tb_position men;
  if (!tb_catalogue_unpack(table, 0, men)) return false;  // index 0: the men, squares aside
  static board b;
  place_start(b, men);
  trial_random random{0x9e3779b97f4a7c15ULL ^ static_cast<uint64_t>(table)};
  const trial_table trial{table, probe, usable};
  int ordinary = 0;
  int mating = 0;
  for (int draw = 0; draw < sample_draws && (ordinary < sample_ordinary || mating < sample_mating);
       ++draw) {
    if (!scatter(b, random)) continue;
    const bool mates = has_mate_in_one(b);
    int& taken = mates ? mating : ordinary;
    if (taken >= (mates ? sample_mating : sample_ordinary)) continue;
    ++taken;
    if (!line_agrees(b, trial)) return false;
  }
  return true;
}

void tb_trial_order(int32_t* tables, int count) {
  const auto key = [](int32_t table) {
    tb_position men;
    tb_catalogue_unpack(table, 0, men);
    int pawns = 0;
    for (const auto& colour : men.types) {
      pawns += static_cast<int>(std::count(colour, colour + tb_side_men_limit, tb_type_pawn));
    }
    return tb_catalogue_men(table) * 16 + pawns;
  };
  std::stable_sort(tables, tables + count, [&](int32_t a, int32_t b) { return key(a) < key(b); });
}

void tb_trial_in_children(const int32_t* tables, int count, tb_trial_prepare prepare,
                          tb_trial_check check, int timeout_ms, bool* sound) {
  for (int i = 0; i < count; ++i) sound[tables[i]] = false;
  int next = 0;
  while (next < count) {
    const int decided =
        trials_in_child(tables + next, count - next, prepare, check, timeout_ms, sound);
    if (decided < 0) return;  // the rest stay unsound
    next += decided + 1;      // the table the child ended on stays unsound
  }
}
