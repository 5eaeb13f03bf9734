// The access layer over the Gaviota probing library. The library reads and
// decodes the tables itself; this layer finds which tables the directories
// hold, picks the compression scheme to read, registers the tables that
// pass their trial (tablebase/trial.h), and turns a catalogue index back
// into the men the library is asked about.
//
// The layer never writes to standard output or standard error (the library
// runs with verbosity 0) and never ends the process: a position the library
// cannot answer, for instance from a damaged file, is a result of no value.
// The library crashes on some damaged files and answers wrongly from a file
// of another material, so a file is used only after its trial; the library
// is asked only about registered tables.
#include <dirent.h>
#include <sys/stat.h>

#include <gtb-probe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "position/tables.h"
#include "tablebase/access.h"
#include "tablebase/catalogue.h"
#include "tablebase/trial.h"

static_assert(tb_NOSQUARE == tb_no_square && tb_NOPIECE == 0);
static_assert(tb_PAWN == tb_type_pawn && tb_KNIGHT == tb_type_knight &&
              tb_BISHOP == tb_type_bishop && tb_ROOK == tb_type_rook &&
              tb_QUEEN == tb_type_queen && tb_KING == tb_type_king);
static_assert(tb_WHITE_TO_MOVE == 0 && tb_BLACK_TO_MOVE == 1);

namespace {

// File names are "<material>.gtb.cp<scheme>" for the compression schemes 1
// to 4; the library reads one scheme at a time.
constexpr char file_suffix[] = ".gtb.cp";
constexpr int scheme_lowest = tb_CP1;
constexpr int scheme_highest = tb_CP4;

// The trials' child gets a small cache of its own; a table that sends no
// verdict for this long is taken as hung.
constexpr std::size_t trial_cache_bytes = std::size_t{4} << 20;
constexpr int trial_timeout_ms = 10000;

struct gaviota_state {
  uint8_t found[tb_table_count + 1];  // per table, a bit per scheme with a file
  bool registered[tb_table_count + 1];
  const char** paths;  // the directory list the library was started with
  // What the trials' child starts the library with.
  int trial_scheme;
  const char** trial_paths;
};

gaviota_state gaviota{};

bool path_is(const char* path, unsigned type) {
  struct stat status;
  return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == type;
}

// Notes the table of a regular file named like a table of some scheme.
void note_file(const std::string& directory, const char* name) {
  const char* suffix = std::strstr(name, file_suffix);
  if (suffix == nullptr) return;
  const char* digit = suffix + sizeof file_suffix - 1;
  const int scheme = digit[0] - '0';
  if (scheme < scheme_lowest || scheme > scheme_highest || digit[1] != '\0') return;
  const int32_t table = tb_catalogue_table_of_name(name, static_cast<std::size_t>(suffix - name));
  if (table == 0) return;
  if (!path_is((directory + "/" + name).c_str(), S_IFREG)) return;
  gaviota.found[std::abs(table)] |= static_cast<uint8_t>(1 << scheme);
}

void scan_directory(const std::string& directory) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) note_file(directory, entry->d_name);
  closedir(dir);
}

// The scheme whose files cover the most tables; ties go to the higher
// scheme, 4 being the one the library's author recommends.
int choose_scheme(int& tables) {
  int best = scheme_highest;
  tables = 0;
  for (int scheme = scheme_highest; scheme >= scheme_lowest; --scheme) {
    int count = 0;
    for (int table = 1; table <= tb_table_count; ++table) count += (gaviota.found[table] >> scheme) & 1;
    if (count > tables) {
      best = scheme;
      tables = count;
    }
  }
  return best;
}

// The library reports, for 3 to 6 men, whether it found any such table.
bool library_has_men(int men) {
  if (men < 3 || men > 6) return false;
  return ((tb_availability() >> (2 * (men - 3))) & 1) != 0;
}

void library_start(int scheme, const char** paths) {
  if (tb_is_initialized()) {
    tb_restart(0, scheme, paths);
  } else {
    tb_init(0, scheme, paths);
  }
}

void library_stop() {
  if (tb_is_initialized()) tb_done();
  if (tbcache_is_on()) tbcache_done();
  if (gaviota.paths != nullptr) tbpaths_done(gaviota.paths);
  gaviota.paths = nullptr;
}

// The directories of the list, separated by "," or ";", empty parts
// skipped, handed to the library when they are directories (and scanned).
const char** collect_directories(const char* directories) {
  const char** paths = tbpaths_init();
  const char* part = directories;
  while (paths != nullptr && *part != '\0') {
    const std::size_t length = std::strcspn(part, ",;");
    if (length > 0) {
      const std::string directory(part, length);
      if (path_is(directory.c_str(), S_IFDIR)) {
        scan_directory(directory);
        paths = tbpaths_add(paths, directory.c_str());
      }
    }
    part += length;
    if (*part != '\0') ++part;
  }
  return paths;
}

// The result code for the library's answer, with `side` to move.
int32_t result_code(unsigned info, unsigned plies, int32_t side) {
  if (info == tb_DRAW) return 0;
  if (info != tb_WMATE && info != tb_BMATE) return tb_result_unknown;
  const bool mover_wins = (info == tb_WMATE) == (side == tb_WHITE_TO_MOVE);
  if (mover_wins) {
    const uint64_t moves = (uint64_t{plies} + 1) / 2;
    if (moves < 1 || moves > 32766) return tb_result_unknown;
    return static_cast<int32_t>(32767 - moves);
  }
  const uint64_t moves = plies / 2;
  if (moves > 32765) return tb_result_unknown;
  return static_cast<int32_t>(moves) + 1 - 32767;
}

// The library's score of a board for the trials, in plies.
bool trial_probe(const board& b, int32_t* score) {
  constexpr int men_limit = 2 * tb_side_men_limit;  // more than any table holds a side
  unsigned squares[2][men_limit + 1];
  unsigned char types[2][men_limit + 1];
  for (int colour = 0; colour < 2; ++colour) {
    int n = 0;
    const auto add = [&](int square) {
      squares[colour][n] = static_cast<unsigned>(square_to_index64[square]);
      types[colour][n++] = static_cast<unsigned char>(piece_index12[b.cells[square]] / 2 + 1);
    };
    for (int i = 0; i < b.piece_count[colour] && n < men_limit; ++i) add(b.piece_list[colour][i]);
    for (int i = 0; i < b.pawn_count[colour] && n < men_limit; ++i) add(b.pawn_list[colour][i]);
    squares[colour][n] = tb_NOSQUARE;
    types[colour][n] = tb_NOPIECE;
  }
  const unsigned ep = b.ep_square != 0 ? static_cast<unsigned>(square_to_index64[b.ep_square])
                                       : unsigned{tb_NOSQUARE};
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  if (!tb_probe_hard(static_cast<unsigned>(b.side_to_move), ep, tb_NOCASTLE, squares[0], squares[1],
                     types[0], types[1], &info, &plies)) {
    return false;
  }
  if (info == tb_DRAW) {
    *score = 0;
    return true;
  }
  if (info != tb_WMATE && info != tb_BMATE) return false;
  const int32_t distance = static_cast<int32_t>(std::min<unsigned>(plies, tb_trial_mate));
  const bool mover_wins = (info == tb_WMATE) == (b.side_to_move == colour_white);
  *score = mover_wins ? tb_trial_mate - distance : distance - tb_trial_mate;
  return true;
}

// The child starts the library on the new directories with a small cache.
bool trial_prepare() {
  library_start(gaviota.trial_scheme, gaviota.trial_paths);
  return FTbSetCacheSize(nullptr, trial_cache_bytes);
}

// A table passes when the library has found its class of men and its
// answers pass the trial.
bool trial_check(int32_t table, const bool* sound) {
  return library_has_men(tb_catalogue_men(table)) && tb_trial_table(table, trial_probe, sound);
}

// Registers the tables of the scheme that pass their trial, and returns the
// largest number of men among them. The trials run before the library is
// started here, so that no file of this process is shared with a child, and
// the library is started here only when a child has started it safely.
int32_t register_sound_tables(int scheme, const char** paths) {
  static int32_t candidates[tb_table_count];
  int count = 0;
  for (int table = 1; table <= tb_table_count; ++table) {
    if ((gaviota.found[table] >> scheme) & 1) candidates[count++] = table;
  }
  tb_trial_order(candidates, count);
  gaviota.trial_scheme = scheme;
  gaviota.trial_paths = paths;
  tb_trial_in_children(candidates, count, trial_prepare, trial_check, trial_timeout_ms,
                       gaviota.registered);
  gaviota.trial_paths = nullptr;
  int32_t men_available = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t men = tb_catalogue_men(candidates[i]);
    if (gaviota.registered[candidates[i]] && men > men_available) men_available = men;
  }
  return men_available;
}

}  // namespace

int32_t tb_access_init(const char* directories) {
  std::memset(gaviota.found, 0, sizeof gaviota.found);
  std::memset(gaviota.registered, 0, sizeof gaviota.registered);
  const char** paths = collect_directories(directories);
  int tables = 0;
  const int scheme = choose_scheme(tables);
  const int32_t men_available =
      paths != nullptr && tables > 0 ? register_sound_tables(scheme, paths) : 0;
  if (men_available == 0) {
    if (paths != nullptr) tbpaths_done(paths);
    library_stop();
    return 0;
  }
  library_start(scheme, paths);
  // Cached blocks may come from the tables of the previous directories.
  if (tbcache_is_on()) tbcache_flush();
  if (gaviota.paths != nullptr) tbpaths_done(gaviota.paths);
  gaviota.paths = paths;
  return men_available;
}

// The library allocates and owns its cache: the binding hands it no buffer,
// only the size.
bool tb_access_cache_in_buffer() { return false; }

// The probes ask for distances to mate only, so no part of the cache is set
// aside for win-draw-loss answers. The library reports success even when it
// could not allocate the cache; it then leaves the cache off, and without a
// cache it answers no probe. So the cache must be on afterwards.
bool FTbSetCacheSize(void* buffer, std::size_t size) {
  (void)buffer;
  if (size == 0) return false;
  constexpr int wdl_fraction = 0;
  const int done =
      tbcache_is_on() ? tbcache_restart(size, wdl_fraction) : tbcache_init(size, wdl_fraction);
  return done != 0 && tbcache_is_on();
}

// One file of the library holds a table for both sides to move.
bool tb_access_side_registered(int32_t table, int32_t side) {
  if (table < 1 || table > tb_table_count) return false;
  return (side == tb_WHITE_TO_MOVE || side == tb_BLACK_TO_MOVE) && gaviota.registered[table];
}

int32_t tb_access_probe(int32_t table, int32_t side, uint64_t index) {
  tb_position position;
  if (!tb_access_side_registered(table, side) || !tb_catalogue_unpack(table, index, position)) {
    return tb_result_unknown;
  }
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  const int found = tb_probe_hard(static_cast<unsigned>(side), position.ep_square, tb_NOCASTLE,
                                  position.squares[0], position.squares[1], position.types[0],
                                  position.types[1], &info, &plies);
  return found ? result_code(info, plies, side) : tb_result_unknown;
}
