// The access layer over the Gaviota probing library. The library reads and
// decodes the tables itself; this layer finds which tables the directories
// hold, picks the compression scheme to read, registers the tables that
// pass their checks, and turns a catalogue index back into the men the
// library is asked about.
//
// The library crashes on a file whose length or header is damaged (and, in
// scheme 1, on a block whose start has moved), and answers wrongly from a
// file of another material; other damage inside a file's blocks gives it no
// value or a wrong one, but no crash. So a file is registered only when its
// structure is sound (tablebase/file_check.h) and a few of its answers are
// those of its material (tablebase/material_check.h), and the library is
// asked only about registered tables. A file left out is named once per
// check on standard error, with the reason; the layer never writes to
// standard output (the library runs with verbosity 0) and never ends the
// process.
#include <dirent.h>
#include <sys/stat.h>

#include <gtb-probe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tablebase/access.h"
#include "tablebase/catalogue.h"
#include "tablebase/file_check.h"
#include "tablebase/material_check.h"
#include "tablebase/tablebase.h"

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
// The cache the checks' probes use before the binding sizes it.
constexpr std::size_t check_cache_bytes = std::size_t{1} << 20;

// A table file found in the directories: the first of its table and
// scheme in the order of the list, which is the one the library reads.
struct found_file {
  int32_t table;
  int scheme;
  std::string path;
};

struct gaviota_state {
  uint8_t found[tb_table_count + 1];  // per table, a bit per scheme with a file
  bool registered[tb_table_count + 1];
  const char** paths;  // the directory list the library was started with
  std::vector<found_file> files;
  uint64_t probes;  // calls of the library's probe functions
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
  const std::string path = directory + "/" + name;
  if (!path_is(path.c_str(), S_IFREG)) return;
  const uint8_t bit = static_cast<uint8_t>(1 << scheme);
  if (gaviota.found[std::abs(table)] & bit) return;
  gaviota.found[std::abs(table)] |= bit;
  gaviota.files.push_back({std::abs(table), scheme, path});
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

// What the library says of a position: a draw, or a mate for the side to
// move or against it at a distance in plies; nothing when it does not know.
struct library_answer {
  bool known;
  bool draw;
  bool mover_wins;
  unsigned plies;
};

// Asks the library about the position behind `index` of `table`, `side` to
// move. Every probe of the library goes through here, so that the probes of
// the set-up's checks can be counted.
library_answer library_ask(int32_t table, int32_t side, uint64_t index) {
  tb_position men;
  if (!tb_catalogue_unpack(table, index, men)) return {};
  unsigned info = tb_UNKNOWN;
  unsigned plies = 0;
  ++gaviota.probes;
  if (!tb_probe_hard(static_cast<unsigned>(side), men.ep_square, tb_NOCASTLE, men.squares[0],
                     men.squares[1], men.types[0], men.types[1], &info, &plies)) {
    return {};
  }
  if (info == tb_DRAW) return {true, true, false, 0};
  if (info != tb_WMATE && info != tb_BMATE) return {};
  return {true, false, (info == tb_WMATE) == (side == tb_WHITE_TO_MOVE), plies};
}

// The result code of an answer: mates counted in moves.
int32_t result_code(const library_answer& answer) {
  if (!answer.known) return tb_result_unknown;
  if (answer.draw) return 0;
  if (answer.mover_wins) {
    const uint64_t moves = (uint64_t{answer.plies} + 1) / 2;
    if (moves < 1 || moves > 32766) return tb_result_unknown;
    return static_cast<int32_t>(32767 - moves);
  }
  const uint64_t moves = answer.plies / 2;
  if (moves > 32765) return tb_result_unknown;
  return static_cast<int32_t>(moves) + 1 - 32767;
}

// The library's score of a board for the material check, in plies.
bool check_probe(const board& b, int32_t* score) {
  tb_lookup lookup;
  if (!tb_board_lookup(b, lookup)) return false;
  const tb_index_function index_of = tb_access_index(lookup.table, lookup.side);
  if (index_of == nullptr) return false;
  const library_answer answer =
      library_ask(lookup.table, lookup.side, tb_board_index(b, lookup, index_of));
  if (!answer.known) return false;
  const int32_t distance = static_cast<int32_t>(std::min<unsigned>(answer.plies, tb_check_mate));
  if (answer.draw) {
    *score = 0;
  } else {
    *score = answer.mover_wins ? tb_check_mate - distance : distance - tb_check_mate;
  }
  return true;
}

// Names a file that is left out, and why, on standard error.
void say_left_out(const std::string& path, const char* reason) {
  std::fprintf(stderr, "tb_check(): %s: left out: %s\n", path.c_str(), reason);
  std::fflush(stderr);
}

// Registers the files of the scheme whose structure is sound; true when
// there is any.
bool register_sound_files(int scheme) {
  bool any = false;
  for (const found_file& file : gaviota.files) {
    if (file.scheme != scheme) continue;
    const tb_file_verdict verdict =
        tb_file_check(file.path.c_str(), scheme, tb_file_entries_per_side(file.table));
    if (verdict != tb_file_verdict::sound) {
      say_left_out(file.path, tb_file_verdict_text(verdict));
      continue;
    }
    gaviota.registered[file.table] = true;
    any = true;
  }
  return any;
}

// Why a registered table is left out after its material check; null when
// it is kept.
const char* material_fault(int32_t table) {
  if (!library_has_men(tb_catalogue_men(table))) return "not found by the library";
  switch (tb_check_material(table, check_probe)) {
    case tb_check_verdict::sound:
      return nullptr;
    case tb_check_verdict::no_value:
      return "no values";
    case tb_check_verdict::wrong_value:
      break;
  }
  return "wrong values for its material";
}

// With the library started, keeps the registered tables whose answers are
// those of their material, and returns the largest number of men among
// them.
int32_t keep_tables_of_their_material(int scheme) {
  int32_t men_available = 0;
  for (const found_file& file : gaviota.files) {
    if (file.scheme != scheme || !gaviota.registered[file.table]) continue;
    const char* fault = material_fault(file.table);
    gaviota.registered[file.table] = fault == nullptr;
    if (fault != nullptr) {
      say_left_out(file.path, fault);
    } else {
      men_available = std::max(men_available, tb_catalogue_men(file.table));
    }
  }
  return men_available;
}

}  // namespace

int32_t tb_access_init(const char* directories) {
  std::memset(gaviota.found, 0, sizeof gaviota.found);
  std::memset(gaviota.registered, 0, sizeof gaviota.registered);
  gaviota.files.clear();
  const char** paths = collect_directories(directories);
  int tables = 0;
  const int scheme = choose_scheme(tables);
  if (paths == nullptr || tables == 0 || !register_sound_files(scheme)) {
    if (paths != nullptr) tbpaths_done(paths);
    library_stop();
    return 0;
  }
  library_start(scheme, paths);
  if (gaviota.paths != nullptr) tbpaths_done(gaviota.paths);
  gaviota.paths = paths;
  // The checks' probes need a cache; the binding sizes it afterwards.
  if (!tbcache_is_on()) FTbSetCacheSize(nullptr, check_cache_bytes);
  // Cached blocks may come from the tables of the previous directories.
  tbcache_flush();
  const int32_t men_available = keep_tables_of_their_material(scheme);
  if (men_available == 0) library_stop();
  return men_available;
}

uint64_t tb_access_probe_count() { return gaviota.probes; }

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
  if (!tb_access_side_registered(table, side)) return tb_result_unknown;
  return result_code(library_ask(table, side, index));
}
